#pragma once

// The steps of taking a links file's lock, for tests that stop a writer
// between them. Nothing is called unless a hook is set.
enum class LinkFileLockStep {
    Created, // its own file made under a name of its own, not yet held
    Held, // that file flocked, still empty
    Written, // its owner written and synced
    Published, // the file is the lock now
};

using LinkFileLockStepHook = void (*)(LinkFileLockStep);

// Calls `hook` at each step from now on, in this process; nullptr for none.
void SetLinkFileLockStepHook(LinkFileLockStepHook hook);

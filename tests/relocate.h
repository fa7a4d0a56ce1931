#pragma once

// The links package keeps its file beside the running executable, which for a
// test is the build tree. A test that runs the package calls this first, in
// main() before any QApplication: it copies the test executable into a
// temporary folder, runs that copy with the same arguments and returns its
// exit status. In the copy it returns -1, and the test goes on there.
int RunFromTemporaryCopy(char *argv[]);

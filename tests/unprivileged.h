#pragma once

#include <QString>

#include <functional>
#include <sys/types.h>

// The user that root drops to: nobody.
uid_t UnprivilegedUser();
gid_t UnprivilegedGroup();

// Runs `body` in a forked child and brings back what it returns; a crash
// comes back as a text starting with "child:".
QString RunInChild(const std::function<QString()> &body);

// Runs `body` in a forked child that, when this process is root, first drops
// to nobody, so that permission checks apply as they do for any user. What
// `body` returns comes back as the result; a crash or a failure to drop comes
// back as a text starting with "child:". Files the child needs must be
// reachable by nobody (see GiveToUnprivilegedUser).
QString RunUnprivileged(const std::function<QString()> &body);

// Makes `path` (and, for a folder, what is in it) nobody's when this
// process is root; nothing otherwise.
bool GiveToUnprivilegedUser(const QString &path);

#pragma once

#include <QString>
#include <QUrl>

class QProcess;

// How every client hands a link to the desktop's opener, xdg-open: run
// directly (no shell, so nothing in a URL is ever a command), the URL fully
// encoded as its one argument, no input, its output dropped. What it says
// on stderr is the caller's to collect, and starting it too.
void SetUpDesktopOpener(QProcess *process, const QUrl &url);

// The words for an opener that is not installed.
QString OpenerMissingMessage(const QUrl &url);

// The words for a link the desktop found no program for, or whose program
// failed, with the last line of what the desktop said, when it said anything.
QString LinkNotOpenedMessage(const QUrl &url, const QString &desktopSaid);

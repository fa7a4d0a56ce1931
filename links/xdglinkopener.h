#pragma once

#include "linkopener.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QUrl>

// Opens a link with the desktop's opener, xdg-open, run directly (no shell),
// and answers when it exits. xdg-open may wait until a browser it started
// exits: an opener deleted while it still runs leaves it running (see the
// destructor).
class XdgLinkOpener : public LinkOpener
{
    Q_OBJECT

public:
    using LinkOpener::LinkOpener;
    ~XdgLinkOpener() override;

    void open(const QUrl &url) override;

private:
    void ended(int exitCode, QProcess::ExitStatus status);
    void failed(QProcess::ProcessError error);
    QString lastWordsSaid();

    QUrl m_url;
    QProcess *m_process = nullptr;
    // What xdg-open (and a browser it waits for) writes to stderr goes to a
    // file, not a pipe: nobody has to keep reading it, and nothing it starts
    // dies of a closed pipe when this opener is gone.
    QTemporaryFile m_said;
};

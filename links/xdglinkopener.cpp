#include "xdglinkopener.h"

#include "desktopopener.h"

#include <QCoreApplication>

#include <algorithm>

#include <unistd.h>

namespace {

// Only the last line of what the opener said is shown: this is plenty for
// it, and a browser it waits for may go on writing for as long as it runs.
constexpr qint64 KeptSaidBytes = 4096;

} // namespace

// The process must not die with the dialog: killing xdg-open could stop a
// link on its way. Yet this code may be unloaded soon after (a package, an
// editor plugin), so nothing of it may stay attached to the process: its
// connections go with this object, and the process is handed to the
// application with one connection made through Qt's meta-object alone, so
// that it deletes itself when xdg-open ends. An application that quits
// first deletes it with itself, which ends xdg-open: by then the dialog has
// given it its time to answer (or was cancelled), and a browser it started
// runs on, as a process of its own.
XdgLinkOpener::~XdgLinkOpener()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->disconnect(this);
    m_process->setParent(QCoreApplication::instance());
    QObject::connect(m_process, SIGNAL(finished(int, QProcess::ExitStatus)), m_process, SLOT(deleteLater()));
}

void XdgLinkOpener::open(const QUrl &url)
{
    m_url = url;
    m_process = new QProcess(this);
    SetUpDesktopOpener(m_process, url);
    m_process->setStandardErrorFile(m_said.open() ? m_said.fileName() : QProcess::nullDevice());
    connect(m_process, &QProcess::started, this, [this] {
        // xdg-open holds the file open; the name is no longer needed and
        // would be left behind if this process ended without tidying up.
        if (m_said.isOpen())
            ::unlink(QFile::encodeName(m_said.fileName()).constData());
    });
    // Qt 5 also has finished(int).
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &XdgLinkOpener::ended);
    connect(m_process, &QProcess::errorOccurred, this, &XdgLinkOpener::failed);
    m_process->start();
}

void XdgLinkOpener::ended(int exitCode, QProcess::ExitStatus status)
{
    if (status == QProcess::NormalExit && exitCode == 0)
        Q_EMIT finished(QString());
    else
        Q_EMIT finished(LinkNotOpenedMessage(m_url, lastWordsSaid()));
}

void XdgLinkOpener::failed(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    Q_EMIT finished(OpenerMissingMessage(m_url));
}

QString XdgLinkOpener::lastWordsSaid()
{
    if (!m_said.isOpen() || !m_said.seek(std::max<qint64>(0, m_said.size() - KeptSaidBytes)))
        return {};
    return QString::fromLocal8Bit(m_said.read(KeptSaidBytes));
}

#include "openlink.h"

#include "desktopopener.h"
#include "linkvalues.h"

#include <QProcess>

namespace {

// Long enough for xdg-open to find a handler and hand the link over; a
// browser it waits for is taken as started.
constexpr int OpenerAnswerMs = 3000;

} // namespace

bool OpenLink(std::string_view value, QString *error, LinkEncoding encoding)
{
    const QUrl url = UrlToOpen(value, error, encoding);
    if (url.isEmpty())
        return false;

    auto *process = new QProcess;
    SetUpDesktopOpener(process, url);
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        *error = OpenerMissingMessage(url);
        return false;
    }
    if (!process->waitForFinished(OpenerAnswerMs)) {
        // Still running: it holds the browser it started. Deleting the
        // process object would kill it, so it is left as it is: the command
        // ends, the opener runs on.
        return true;
    }
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    const QString said = QString::fromLocal8Bit(process->readAllStandardError());
    delete process;
    if (!opened)
        *error = LinkNotOpenedMessage(url, said);
    return opened;
}

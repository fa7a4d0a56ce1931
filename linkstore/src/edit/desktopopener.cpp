/*
 * Prepares a QProcess to hand a URL to xdg-open, the desktop's program for opening links, and
 * words the translated messages shown when that cannot be done. SetUpDesktopOpener only configures
 * the process. Starting it and judging its result belong to the caller.
 */
#include "desktopopener.h"

#include <QCoreApplication>
#include <QProcess>

void SetUpDesktopOpener(QProcess *process, const QUrl &url)
{
    // Not a QStringLiteral: the process may outlive a plugin that carries
    // this code, and such a string's characters stay in the plugin's memory.
    process->setProgram(QString::fromLatin1("xdg-open"));
    // The fully encoded URL goes as a single argument in QProcess's argument list, not through a
    // shell.
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    // Standard error is left as it is, so the caller can still read it.
    process->setStandardOutputFile(QProcess::nullDevice());
}

QString OpenerMissingMessage(const QUrl &url)
{
    return QCoreApplication::translate("LinkOpener",
                                       "\"%1\" could not be opened: the desktop's program for opening links, "
                                       "xdg-open, is not installed (package xdg-utils).")
        .arg(url.toDisplayString());
}

QString LinkNotOpenedMessage(const QUrl &url, const QString &desktopSaid)
{
    QString message = QCoreApplication::translate("LinkOpener",
                                                  "\"%1\" could not be opened: no program on this computer is set up "
                                                  "to open such links, or the one that is failed.")
                          .arg(url.toDisplayString());
    // Keeps only the last line of what the desktop printed. "warning\nno handler\n" trims to
    // "warning\nno handler" and yields "no handler".
    const QString said = desktopSaid.trimmed().section(QLatin1Char('\n'), -1).trimmed();
    if (!said.isEmpty())
        message += QLatin1Char('\n') + QCoreApplication::translate("LinkOpener", "The desktop said: %1").arg(said);
    return message;
}

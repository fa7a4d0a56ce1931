#include "pagetitlefetch.h"

#include "command.h"
#include "linkchecker.h"

#include <QEventLoop>
#include <QNetworkProxyFactory>

QCommandLineOption TimeoutOption(const QString &what)
{
    return QCommandLineOption(QStringLiteral("timeout"),
                              QStringLiteral("How long %1 may take, its redirects included (default 10; fractions "
                                             "allowed).")
                                  .arg(what),
                              QStringLiteral("SECONDS"), QStringLiteral("10"));
}

bool TimeoutMs(const QCommandLineParser &parser, const QCommandLineOption &option, int *ms, int *status)
{
    bool ok = false;
    const double seconds = parser.value(option).toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 3600) {
        *status = Fail(ExitFailed, QStringLiteral("--timeout takes a number of seconds, more than 0 and at most 3600."));
        return false;
    }
    *ms = int(seconds * 1000);
    return true;
}

QString FetchPageTitle(const QUrl &url, int timeoutMs, QString *why)
{
    LinkCheck link;
    link.row = 0;
    link.url = url;
    LinkChecker::Limits limits;
    limits.jobs = 1;
    limits.timeoutMs = timeoutMs;
    limits.readsTitle = true;
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    LinkChecker checker(limits);
    LinkCheck result;
    QObject::connect(&checker, &LinkChecker::checked, &checker, [&result](const LinkCheck &check) { result = check; });
    QEventLoop loop;
    QObject::connect(&checker, &LinkChecker::finished, &loop, &QEventLoop::quit);
    checker.check({link});
    loop.exec();
    if (result.state != LinkCheck::State::Ok && result.state != LinkCheck::State::Moved)
        *why = result.reason.isEmpty() ? LinkCheck::stateName(result.state) : result.reason;
    else if (result.title.isEmpty())
        *why = QStringLiteral("the page has no title");
    return result.title;
}

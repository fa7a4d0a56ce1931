// check: which web links are gone, moved or failing.
#include "command.h"
#include "linkchecker.h"
#include "linkfileaccess.h"
#include "linkrecords.h"
#include "linkvalues.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxyFactory>

#include <cstdio>
#include <map>
#include <set>

#include <unistd.h>

namespace {

QJsonObject jsonOf(const LinkCheck &check, const QString &url)
{
    QJsonObject object{{QStringLiteral("index"), check.row},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("state"), LinkCheck::stateName(check.state)}};
    if (check.httpStatus > 0)
        object.insert(QStringLiteral("status"), check.httpStatus);
    if (check.state == LinkCheck::State::Moved)
        object.insert(QStringLiteral("moved_to"), check.movedTo.toString(QUrl::FullyEncoded));
    if (!check.reason.isEmpty())
        object.insert(QStringLiteral("reason"), check.reason);
    return object;
}

QString detailOf(const LinkCheck &check)
{
    switch (check.state) {
    case LinkCheck::State::Ok:
        return QString::number(check.httpStatus);
    case LinkCheck::State::Moved:
        return check.movedTo.toString(QUrl::FullyEncoded);
    case LinkCheck::State::Gone:
    case LinkCheck::State::Error:
    case LinkCheck::State::Skipped:
        break;
    }
    return check.reason;
}

// What is checked of a value: the web address it opens as, when it is one.
LinkCheck linkAt(const LinkEntries &entries, int row)
{
    LinkCheck link;
    link.row = row;
    QString refused;
    link.url = UrlToOpen(entries.url(row), &refused, entries.encoding);
    if (link.url.isEmpty())
        link.reason = refused;
    return link;
}

// "checked 12 of 200" on a terminal, rewritten in place; nothing in a pipe.
class Progress
{
public:
    explicit Progress(size_t total) : m_total(total), m_shown(::isatty(STDERR_FILENO) == 1) {}
    ~Progress()
    {
        if (m_shown)
            std::fputs("\r\033[K", stderr);
    }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void step()
    {
        ++m_done;
        if (m_shown)
            std::fprintf(stderr, "\rchecked %zu of %zu", m_done, m_total);
    }

private:
    size_t m_total;
    size_t m_done = 0;
    bool m_shown;
};

} // namespace

int RunCheck(CommandCall call)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Tries the http and https links (all, or those named) and prints for each\n"
        "INDEX<TAB>STATE<TAB>URL<TAB>DETAIL, STATE being ok (DETAIL: the HTTP status), moved (a permanent "
        "redirect; DETAIL: where it leads), gone (404, 410), error (the status or the reason: DNS, refused, "
        "timeout, TLS) or skipped (not http or https). Exit status 1 when a link is gone or in error."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("An array of objects with index, url, "
                                                                         "state, status, moved_to and reason."));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("Links tried at once (default 8, at "
                                                                         "most 2 on one host)."),
                                  QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("How long to wait for an answer (default 10)."),
                                     QStringLiteral("SECONDS"), QStringLiteral("10"));
    const QCommandLineOption fixRedirects(QStringLiteral("fix-redirects"),
                                          QStringLiteral("Write the new URL of each moved link into the list."));
    parser.addOptions({json, jobs, timeout, fixRedirects});
    parser.addPositionalArgument(QStringLiteral("links"), QStringLiteral("Indexes of the links to try."),
                                 QStringLiteral("[INDEX...]"));
    int status = ExitDone;
    if (!ParseCommand(&parser, &call, &status))
        return status;
    LinkChecker::Limits limits;
    bool ok = false;
    limits.jobs = parser.value(jobs).toInt(&ok);
    if (!ok || limits.jobs < 1)
        return Fail(ExitFailed, QStringLiteral("--jobs takes a whole number from 1 up."));
    const double seconds = parser.value(timeout).toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 3600)
        return Fail(ExitFailed, QStringLiteral("--timeout takes a number of seconds, more than 0 and at most 3600."));
    limits.timeoutMs = int(seconds * 1000);

    LinkFileAccess file(call.fileName);
    LinkEntries entries;
    QString error;
    if (!file.load(&entries, &error))
        return Fail(ExitFailed, error);
    std::set<int> rows;
    for (const QString &index : parser.positionalArguments()) {
        const int row = ParseIndex(index);
        if (row < 0)
            return Fail(ExitFailed, QStringLiteral("\"%1\" is not an index; \"tolvane list\" shows them.").arg(index));
        if (row >= entries.count())
            return Fail(ExitNothing, QStringLiteral("There is no link %1: the list has %2.").arg(row).arg(entries.count()));
        rows.insert(row);
    }
    if (parser.positionalArguments().isEmpty()) {
        for (int row = 0; row < entries.count(); ++row)
            rows.insert(row);
    }
    std::vector<LinkCheck> links;
    for (const int row : rows)
        links.push_back(linkAt(entries, row));

    QNetworkProxyFactory::setUseSystemConfiguration(true);
    LinkChecker checker(limits);
    Progress progress(links.size());
    // Printed in the list's order as soon as the links before are done.
    std::map<int, LinkCheck> done;
    std::vector<LinkCheck> results;
    auto next = rows.begin();
    LinkRecordWriter::Format format = parser.isSet(json) ? LinkRecordWriter::Format::Json : LinkRecordWriter::Format::Text;
    QObject::connect(&checker, &LinkChecker::checked, &checker, [&](const LinkCheck &check) {
        progress.step();
        done.emplace(check.row, check);
        for (; next != rows.end() && done.count(*next); ++next) {
            const LinkCheck &ready = done.at(*next);
            results.push_back(ready);
            if (format == LinkRecordWriter::Format::Text) {
                const QByteArray line = QByteArray::number(ready.row) + '\t'
                                        + LinkCheck::stateName(ready.state).toUtf8() + '\t'
                                        + RecordField(entries.text(entries.url(ready.row))) + '\t'
                                        + RecordField(detailOf(ready)) + '\n';
                std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
                std::fflush(stdout);
            }
            done.erase(*next);
        }
    });
    QEventLoop loop;
    QObject::connect(&checker, &LinkChecker::finished, &loop, &QEventLoop::quit);
    checker.check(links);
    loop.exec();

    if (format == LinkRecordWriter::Format::Json) {
        QJsonArray array;
        for (const LinkCheck &check : results)
            array.append(jsonOf(check, entries.text(entries.url(check.row))));
        std::fputs(QJsonDocument(array).toJson().constData(), stdout);
    }
    bool failing = false;
    std::vector<LinkEdit> fixes;
    for (const LinkCheck &check : results) {
        failing = failing || check.state == LinkCheck::State::Gone || check.state == LinkCheck::State::Error;
        if (check.state != LinkCheck::State::Moved || !parser.isSet(fixRedirects))
            continue;
        LinkEdit fix{LinkEdit::Kind::Replace, check.row, entries.line(check.row), {}, false, entries.line(check.row), 0};
        QByteArray url;
        if (check.row == 0 || !EncodeLinkText(check.movedTo.toString(QUrl::FullyEncoded), entries.encoding, &url, &error))
            continue;
        fix.replacement.url = url.toStdString();
        fixes.push_back(std::move(fix));
    }
    if (!fixes.empty()) {
        switch (file.commit(fixes, &entries, &error)) {
        case LinkFileAccess::Saved::Yes:
            PrintNote(QStringLiteral("%1 moved links now point where they moved.").arg(fixes.size()));
            break;
        case LinkFileAccess::Saved::NotApplied:
            return Fail(ExitNothing, error);
        case LinkFileAccess::Saved::Failed:
            return Fail(ExitFailed, error);
        }
    }
    return failing ? ExitNothing : ExitDone;
}

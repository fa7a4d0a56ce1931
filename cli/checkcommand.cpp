// check: which web links are gone, moved or failing.
#include "checkfindings.h"
#include "checkreport.h"
#include "pagetitlefetch.h"
#include "command.h"
#include "linkchecker.h"
#include "linkvalues.h"
#include "siteiconfetch.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkProxyFactory>

#include <set>

namespace {

// Everything parseOptions takes from the command line, so that RunCheck loads the list only once
// the options are known to be good.
struct CheckOptions
{
    LinkChecker::Limits limits;
    CheckReport::Format format = CheckReport::Format::Text;
    bool fixRedirects = false;
    bool icons = false;
    // Kept as text; rowsToCheck turns each one into a row only after the list is loaded.
    QStringList indexes;
};

// False when the command must end at once with *status.
bool parseOptions(CommandCall *call, CheckOptions *options, int *status)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Tries the http and https links (all but the first, or those named) and prints for\n"
        "each INDEX<TAB>STATE<TAB>URL<TAB>DETAIL, STATE being\n"
        "  ok       DETAIL: the HTTP status\n"
        "  moved    a permanent redirect; DETAIL: where it leads, then, when it holds a\n"
        "           user name or password, \" (why it is not to be written)\"\n"
        "  gone     404, 410\n"
        "  error    the status or the reason: DNS, refused, timeout, TLS, a redirect loop,\n"
        "           a redirect to anything but http or https\n"
        "  skipped  not http or https, or not checked after 3 timeouts in a row from its\n"
        "           host\n"
        "The first link (0), which cannot be changed, is tried only when named. An answer\n"
        "is read up to its headers, never its body (but with --icons); no cookies are sent\n"
        "or kept.\n"
        "What is found gone, in error or moved is kept for the links dialog to mark, in\n"
        "$XDG_STATE_HOME/tolvane/ (~/.local/state/tolvane/).\n"
        "Exit status 1 when a link is gone or in error; skipped links do not count."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("An array of objects with index, url, "
                                                                         "state, status, moved_to and reason."));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("Links tried at once (default 8, at "
                                                                         "most 2 on one host)."),
                                  QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption timeout = TimeoutOption(QStringLiteral("one link, its retry"));
    const QCommandLineOption fixRedirects(
        QStringLiteral("fix-redirects"),
        QStringLiteral("Write the new URL of each moved link into the list, unless it holds a user name or "
                       "password (then said, and the line left as it is)."));
    const QCommandLineOption icons(
        QStringLiteral("icons"),
        QStringLiteral("Also fetch the icon of each site whose links answered (the one its page names, else "
                       "/favicon.ico) and keep it in the cache the links dialog draws icons from; an icon refused "
                       "is noted, not failed."));
    parser.addOptions({json, jobs, timeout, fixRedirects, icons});
    parser.addPositionalArgument(QStringLiteral("links"), QStringLiteral("Indexes of the links to try."),
                                 QStringLiteral("[INDEX...]"));
    if (!ParseCommand(&parser, call, status))
        return false;
    bool ok = false;
    // toInt fails on anything that is not a whole number, e.g. "4x"; 0 and negative numbers are
    // refused by the range test, and an unset --jobs gives the default "8".
    options->limits.jobs = parser.value(jobs).toInt(&ok);
    if (!ok || options->limits.jobs < 1) {
        *status = Fail(ExitFailed, QStringLiteral("--jobs takes a whole number from 1 up."));
        return false;
    }
    if (!TimeoutMs(parser, timeout, &options->limits.timeoutMs, status))
        return false;
    options->format = parser.isSet(json) ? CheckReport::Format::Json : CheckReport::Format::Text;
    options->fixRedirects = parser.isSet(fixRedirects);
    options->icons = parser.isSet(icons);
    options->indexes = parser.positionalArguments();
    return true;
}

// The rows named, or every row but the first: the first link cannot be
// changed whatever its answer, so that a check of the whole list leaves it
// out and its state is the state of the rest.
bool rowsToCheck(const LinkEntries &entries, const QStringList &indexes, std::set<int> *rows, int *status)
{
    // Repeated indexes collapse in the set, so "check 3 3" tries link 3 once; the first bad index
    // ends the whole command with EntryAt's status.
    for (const QString &index : indexes) {
        const int row = EntryAt(entries, index, status);
        if (row < 0)
            return false;
        rows->insert(row);
    }
    if (indexes.isEmpty()) {
        // Starting at 1 leaves out link 0, so for a list holding only that link, rows stays empty.
        for (int row = 1; row < entries.count(); ++row)
            rows->insert(row);
    }
    return true;
}

// What is checked of a value: the web address it opens as, when it is one.
LinkCheck linkAt(const LinkEntries &entries, int row)
{
    LinkCheck link;
    link.row = row;
    QString refused;
    // UrlToOpen returns an empty URL for a value that does not open as a web address and puts the
    // reason in refused, which the LinkCheck then carries.
    link.url = UrlToOpen(entries.url(row), &refused, entries.encoding);
    if (link.url.isEmpty())
        link.reason = refused;
    return link;
}

// Tries the links, printing each as soon as those before it are done.
void checkLinks(const LinkEntries &entries, const std::set<int> &rows, const LinkChecker::Limits &limits,
                CheckReport *report)
{
    // A std::set iterates in ascending order, so the links go out in list order whatever order the
    // indexes were named in.
    std::vector<LinkCheck> links;
    for (const int row : rows)
        links.push_back(linkAt(entries, row));
    // This setting is process-wide: every request made after it goes through the system's proxy
    // settings.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    LinkChecker checker(limits);
    // The connection uses the checker as its context, so it ends with the checker; the report
    // holds back any check that arrives ahead of an earlier row.
    QObject::connect(&checker, &LinkChecker::checked, &checker, [report](const LinkCheck &check) { report->add(check); });
    QEventLoop loop;
    QObject::connect(&checker, &LinkChecker::finished, &loop, &QEventLoop::quit);
    checker.check(links);
    // Blocks here, delivering the network replies, until finished quits the loop.
    loop.exec();
    // Called after the loop, by which point every checked signal has reached the report.
    report->finish();
}

// Where each permanently moved link now leads, as one change; the first
// link, which is never edited, stays as it is, and so does a link whose new
// URL must not or cannot be written (said in a note).
LinkChange redirectFixes(const std::vector<LinkCheck> &checks, const LinkEntries &entries)
{
    LinkChange fixes;
    for (const LinkCheck &check : checks) {
        // Only Moved links are fixed, and row 0 is never edited, even when it was named.
        if (check.state != LinkCheck::State::Moved || check.row == 0)
            continue;
        // An empty string means the target may be written; otherwise it holds the reason, which is
        // printed in the note.
        QString unwritable = UnwritableTarget(check.movedTo);
        const LinkLine line = entries.line(check.row);
        LinkLine fixed = line;
        if (unwritable.isEmpty()
            && TypedUrl(check.movedTo.toString(QUrl::FullyEncoded), entries.encoding, &fixed.url, &unwritable)) {
            fixes.push_back(LinkEdit::replace(check.row, line, fixed));
            continue;
        }
        PrintNote(QStringLiteral("Link %1 is left as it is: %2 (%3).")
                      .arg(check.row)
                      .arg(unwritable, ShownTarget(check.movedTo)));
    }
    return fixes;
}

// For the dialog to mark; what could not be kept is said, the check's own
// outcome left as it is.
void keepFindings(const QString &linkFileName, const LinkEntries &checked, const LinkEntries &now,
                  const std::vector<LinkCheck> &checks, const QDateTime &checkedAt)
{
    QString error;
    if (!KeepCheckFindings(linkFileName, checked, now, checks, checkedAt, &error))
        PrintNote(error);
}

} // namespace

// Runs in this order: options, list, rows, then the check. Redirect fixes are committed before the
// findings are kept, so the findings are pruned against the list as saved.
int RunCheck(CommandCall call)
{
    CheckOptions options;
    int status = ExitDone;
    if (!parseOptions(&call, &options, &status))
        return status;
    LinkStore store = call.store();
    LinkEntries entries;
    if (!LoadList(&store, &entries, &status))
        return status;
    std::set<int> rows;
    if (!rowsToCheck(entries, options.indexes, &rows, &status))
        return status;

    // The report keeps a reference to entries, which therefore has to outlive it; here both are
    // locals of this function.
    CheckReport report(entries, rows, options.format);
    // Taken before the check starts, so every finding of this run carries the same time.
    const QDateTime checkedAt = QDateTime::currentDateTimeUtc();
    checkLinks(entries, rows, options.limits, &report);
    // Icons are fetched only after every link has answered, from the report's checks.
    if (options.icons)
        FetchSiteIcons(report.checks(), options.limits);
    // now stays the list as read unless a fix is saved; keepFindings prunes the findings against
    // it.
    LinkEntries now = entries;
    if (options.fixRedirects) {
        const LinkChange fixes = redirectFixes(report.checks(), entries);
        const LinkCommit commit = store.commit(fixes, entries);
        status = CommitStatus(commit);
        // A commit can fail after the check itself succeeded; now then stays the list as read, and
        // the commit's status is kept for the end.
        if (commit.saved())
            now = commit.entries;
        // fixes.size() counts the edits made, not the links found moved; those left unchanged were
        // each given a note.
        if (status == ExitDone && !fixes.empty())
            PrintNote(QStringLiteral("%1 moved links now point where they moved.").arg(fixes.size()));
    }
    // The findings are kept even when the commit failed, before any status is returned.
    keepFindings(store.fileName(), entries, now, report.checks(), checkedAt);
    if (status != ExitDone)
        return status;
    // Gives ExitNothing when any link is gone or in error; moved and skipped links leave ExitDone.
    return report.failing() ? ExitNothing : ExitDone;
}

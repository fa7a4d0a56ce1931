/*
 * Turns a check's outcome into findings and merges them into those kept beside the links file.
 * KeepCheckFindings makes a line for each link that was not skipped and a finding for each that
 * was not ok. It then reads the stored findings, replaces those of the checked lines, drops lines
 * the list no longer holds, and writes the result. DeadLinkReason words the reason for a dead
 * link, putting the standard phrase after a bare "HTTP n" when reasonPhrase knows that status.
 */
#include "checkfindings.h"

#include "linkfindings.h"

#include <QFileInfo>

namespace {

// The reason phrases of RFC 9110 for the statuses a dead link answers with
// most.
QString reasonPhrase(int status)
{
    struct Phrase
    {
        int status;
        const char *text;
    };
    static constexpr Phrase phrases[] = {
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {408, "Request Timeout"},
        {410, "Gone"},
        {429, "Too Many Requests"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    // A linear search over 15 entries; a status not listed, e.g. 418, gives an empty string, and
    // the caller keeps the bare status.
    for (const Phrase &phrase : phrases) {
        if (phrase.status == status)
            return QString::fromLatin1(phrase.text);
    }
    return {};
}

} // namespace

QString DeadLinkReason(const LinkCheck &check)
{
    const QString status = QStringLiteral("HTTP %1").arg(check.httpStatus);
    // Only a reason that is exactly "HTTP <status>" is reworded: status 404 with reason "HTTP 404"
    // gives "HTTP 404 Not Found", and any other reason is passed on.
    if (check.httpStatus > 0 && check.reason == status) {
        const QString phrase = reasonPhrase(check.httpStatus);
        return phrase.isEmpty() ? status : status + QLatin1Char(' ') + phrase;
    }
    if (check.reason == QLatin1String("refused"))
        return QStringLiteral("connection refused");
    return check.reason;
}

bool KeepCheckFindings(const QString &linkFileName, const LinkEntries &checked, const LinkEntries &now,
                       const std::vector<LinkCheck> &checks, const QDateTime &checkedAt, QString *error)
{
    std::vector<LinkLine> lines;
    std::vector<LinkFinding> found;
    for (const LinkCheck &check : checks) {
        if (check.state == LinkCheck::State::Skipped)
            continue;
        // Ok links are listed as well, so that replace clears their earlier findings, but they get
        // no finding of their own.
        lines.push_back(checked.line(check.row));
        if (check.state == LinkCheck::State::Ok)
            continue;
        LinkFinding finding;
        finding.line = lines.back();
        finding.checked = checkedAt;
        if (check.state == LinkCheck::State::Moved) {
            finding.kind = LinkFinding::Kind::Moved;
            finding.detail = ShownTarget(check.movedTo);
        } else {
            finding.kind = LinkFinding::Kind::Dead;
            finding.detail = DeadLinkReason(check);
        }
        found.push_back(std::move(finding));
    }
    // Read just before it is written, so that what another check that ended
    // meanwhile found of other links stays.
    LinkFindings findings = LinkFindings::read(linkFileName);
    findings.replace(lines, found);
    findings.keepOnlyLinesOf(now);
    // Nothing to keep, and nothing kept before: no file, no state folder.
    if (findings.isEmpty() && !QFileInfo::exists(LinkFindingsFileName(linkFileName))
        && !QFileInfo(LinkFindingsFileName(linkFileName)).isSymLink())
        return true;
    return findings.write(linkFileName, error);
}

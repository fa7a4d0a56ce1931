/*
 * Checks the lines a merge brings in. Each line of the merged list whose bytes ours does not hold
 * is tested against the URL rule, then the description rule, in the merged list's encoding. The
 * first one refused becomes a translated message naming the other copy, with the line's number
 * there when its bytes can be found.
 */
#include "incominglines.h"

#include "linkentrieslines.h"
#include "linkvalues.h"

#include <QCoreApplication>
#include <QDir>

#include <string_view>
#include <unordered_set>

namespace {

// The line's number in the file, counting from 1, or 0 when it is not there
// as bytes (it was brought into another encoding).
qsizetype lineNumberIn(const LinkEntries &entries, std::string_view line)
{
    // A linear scan by exact bytes, so a line converted into the merged encoding matches no row
    // and yields 0.
    for (qsizetype row = 0; row < entries.count(); ++row) {
        if (LinkEntriesLines::of(entries).at(row) == line)
            return row + 1;
    }
    return 0;
}

QString refusalOf(const LinkEntries &merged, qsizetype row)
{
    const QString url = merged.text(merged.url(row));
    const QString description = merged.text(merged.description(row));
    // The description is checked only when the URL passes, so at most one reason comes back.
    QString refusal = UrlRefusal(url, merged.encoding);
    if (refusal.isEmpty())
        refusal = DescriptionRefusal(description, merged.encoding);
    return refusal;
}

} // namespace

QString IncomingLineRefusal(const LinkEntries &ours, const LinkEntries &merged, const LinkEntries &theirs,
                            const QString &theirsName)
{
    // The set holds views into ours' lines, so ours must outlive it.
    std::unordered_set<std::string_view> known;
    known.reserve(size_t(ours.count()));
    for (qsizetype row = 0; row < ours.count(); ++row)
        known.insert(LinkEntriesLines::of(ours).at(row));
    for (qsizetype row = 0; row < merged.count(); ++row) {
        const std::string_view line = LinkEntriesLines::of(merged).at(row);
        if (known.count(line))
            continue;
        const QString refusal = refusalOf(merged, row);
        if (refusal.isEmpty())
            continue;
        const qsizetype number = lineNumberIn(theirs, line);
        const QString name = QDir::toNativeSeparators(theirsName);
        return number > 0
            ? QCoreApplication::translate("LinkMerge", "Could not merge \"%1\": its line %2 is no link the list could "
                                                       "hold. %3")
                  .arg(name)
                  .arg(number)
                  .arg(refusal)
            : QCoreApplication::translate("LinkMerge", "Could not merge \"%1\": a line of it is no link the list could "
                                                       "hold. %2")
                  .arg(name, refusal);
    }
    return {};
}

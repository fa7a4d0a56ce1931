// open: a link in the desktop's browser, with Jump's guards.
#include "command.h"
#include "linkmatch.h"
#include "linkrecords.h"
#include "openlink.h"

#include <vector>

int RunOpen(CommandCall call)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Opens a link in the desktop's browser: the link INDEX, or the one link whose description or URL holds "
        "every word. When several do, they are listed and none is opened. javascript: and data: links, and "
        "values starting with \"-\", are refused, as Jump refuses them."));
    parser.addPositionalArgument(QStringLiteral("link"), QStringLiteral("An index, or words to find it by."),
                                 QStringLiteral("INDEX|WORD..."));
    int status = ExitDone;
    if (!ParseCommand(&parser, &call, &status))
        return status;
    // A picker closed without a choice hands over an empty word.
    QStringList words = parser.positionalArguments();
    words.removeAll(QString());
    if (words.isEmpty())
        return Fail(ExitFailed, QStringLiteral("open needs an index or words to find the link by."));

    LinkStore store = call.store();
    LinkEntries entries;
    if (!LoadList(&store, &entries, &status))
        return status;
    std::vector<int> found;
    if (words.size() == 1 && ParseIndex(words.first()) >= 0) {
        const int row = EntryAt(entries, words.first(), &status);
        if (row < 0)
            return status;
        found.push_back(row);
    } else {
        std::vector<LinkMatcher> matchers(words.cbegin(), words.cend());
        for (int row = 0; row < entries.count(); ++row) {
            bool all = true;
            for (const LinkMatcher &matcher : matchers)
                all = all && matcher.matches(entries.description(row), entries.url(row), entries.encoding);
            if (all)
                found.push_back(row);
        }
    }
    if (found.empty())
        return Fail(ExitNothing, QStringLiteral("No link holds \"%1\".").arg(words.join(QLatin1Char(' '))));
    if (found.size() > 1) {
        {
            LinkRecordWriter records(LinkRecordWriter::Format::Text);
            for (const int row : found)
                records.write(row, entries.description(row), entries.url(row), entries.encoding);
        }
        return Fail(ExitNothing,
                    QStringLiteral("%1 links match; nothing was opened. Name one by its index.").arg(found.size()));
    }
    QString error;
    if (!OpenLink(entries.url(found.front()), &error, entries.encoding))
        return Fail(ExitNothing, error);
    return ExitDone;
}

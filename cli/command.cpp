/*
 * Holds what every command shares: option parsing with the common --help and --file, the store for
 * the chosen file, and the printing of lines, notes and errors through one path that shows control
 * characters in a harmless form. Fail and PrintNote write "tolvane: " and the message to stderr,
 * CommitStatus turns a commit's outcome into an exit status, and ParseIndex and EntryAt turn typed
 * indexes into rows. Commands lists each command with its usage, summary and function.
 */
#include "command.h"

#include "controlcharacters.h"
#include "standardoutput.h"

#include <QCoreApplication>

#include <cstdio>

LinkStore CommandCall::store() const
{
    // A new store is built on each call from fileName, which ParseCommand may have set from
    // --file, together with the application's folder.
    return LinkStore(fileName, QCoreApplication::applicationDirPath());
}

bool ParseCommand(QCommandLineParser *parser, CommandCall *call, int *status)
{
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this command's options."));
    const QCommandLineOption file(QStringLiteral("file"), QStringLiteral("The links file."), QStringLiteral("PATH"));
    parser->addOption(help);
    parser->addOption(file);
    // parse, not process, so a bad option comes back here with its message instead of ending the
    // program.
    if (!parser->parse(call->arguments)) {
        *status = Fail(ExitFailed, parser->errorText());
        return false;
    }
    if (parser->isSet(help)) {
        // Returning false with ExitDone ends the command after the help, as a success.
        PrintHelp(*parser, call->arguments.first());
        *status = ExitDone;
        return false;
    }
    if (parser->isSet(file))
        call->fileName = parser->value(file);
    return true;
}

void PrintHelp(const QCommandLineParser &parser, const QString &command)
{
    // The parser names the program by the path it was started as.
    QString text = parser.helpText();
    const QString program = QCoreApplication::arguments().constFirst();
    const qsizetype at = text.indexOf(program);
    // Only a match on the first line, the usage line, is replaced, so the same path appearing
    // later in the text is kept.
    if (at >= 0 && at < text.indexOf(QLatin1Char('\n')))
        text.replace(at, program.size(), command);
    const QByteArray help = text.toUtf8();
    WriteStandardOutput({help.constData(), size_t(help.size())});
}

namespace {

// One line as printed: a value quoted in it (a description from the file, a
// typed URL, a file's name) cannot drive the terminal or break the line.
QByteArray shownLine(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    const std::string_view bytes(utf8.constData(), size_t(utf8.size()));
    // Rewritten only when a control character is present; plain text goes out as its UTF-8 bytes.
    if (HasControlCharacter(bytes))
        utf8 = ShownControlCharacters(bytes);
    return utf8.append('\n');
}

} // namespace

int Fail(int status, const QString &message)
{
    // A message may run over lines of its own ("The desktop said: ..."); a
    // value in it never makes one.
    QByteArray text = "tolvane: ";
    for (const QString &line : message.split(QLatin1Char('\n')))
        text += shownLine(line);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    return status;
}

void PrintNote(const QString &message)
{
    // A note is Fail's output on stderr, with the returned status ignored.
    Fail(ExitDone, message);
}

void PrintLine(const QString &text)
{
    const QByteArray line = shownLine(text);
    WriteStandardOutput({line.constData(), size_t(line.size())});
}

int CommitStatus(const LinkCommit &commit)
{
    switch (commit.outcome) {
    case LinkCommitOutcome::Saved:
        if (!commit.warning.isEmpty())
            PrintNote(commit.warning);
        return ExitDone;
    case LinkCommitOutcome::NotApplied:
        return Fail(ExitNothing, commit.message);
    case LinkCommitOutcome::ReadOnly:
    case LinkCommitOutcome::Failed:
        break;
    }
    return Fail(ExitFailed, commit.message);
}

int ParseIndex(const QString &text)
{
    // Digits only, so "+3" and "-1" are refused, although toInt would take them; an empty string
    // gets through this loop, and toInt then fails on it.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    bool ok = false;
    const int index = text.toInt(&ok);
    // A run of digits too big for an int, e.g. "99999999999", fails in toInt and gives -1.
    return ok ? index : -1;
}

int EntryAt(const LinkEntries &entries, const QString &text, int *status)
{
    const int row = ParseIndex(text);
    // Text that is not a number gives ExitFailed; a number past the end gives ExitNothing, e.g. 7
    // in a list of 5.
    if (row < 0) {
        *status = Fail(ExitFailed, QStringLiteral("\"%1\" is not an index; \"tolvane list\" shows them.").arg(text));
        return -1;
    }
    if (row >= entries.count()) {
        *status = Fail(ExitNothing, QStringLiteral("There is no link %1: the list has %2.").arg(row).arg(entries.count()));
        return -1;
    }
    return row;
}

bool LoadList(LinkStore *store, LinkEntries *entries, int *status)
{
    QString error;
    if (!store->loadForReading(entries, &error)) {
        *status = Fail(ExitFailed, error);
        return false;
    }
    return true;
}

const std::vector<Command> &Commands()
{
    // A function-local static, built on the first call and shared by every later one.
    static const std::vector<Command> commands = {
        {"list", "[--json]", "Every link: index, description and URL, tab-separated.", RunList},
        {"find", "WORD... [--json]", "The links whose description or URL holds every word.", RunFind},
        {"add", "URL [DESCRIPTION] [--after INDEX] [--allow-duplicate]", "Add a link, at the end or below INDEX.",
         RunAdd},
        {"rm", "INDEX|URL...", "Remove links.", RunRemove},
        {"edit", "INDEX [--description TEXT] [--url URL] [--allow-duplicate]", "Change a link's description or URL.", RunEdit},
        {"move", "INDEX TO", "Move a link to another place.", RunMove},
        {"open", "INDEX|WORD...", "Open a link in the desktop's browser.", RunOpen},
        {"import", "FILE [--dry-run] [--folders]", "Add the links of a browser's bookmark file.", RunImport},
        {"export", "[FILE]", "Write the links as a bookmark file browsers import.", RunExport},
        {"check", "[INDEX...] [--json] [--jobs N] [--timeout SECONDS] [--fix-redirects]",
         "Find the web links that are gone, moved or failing.", RunCheck},
        {"merge", "BASE OURS THEIRS [--no-base]", "Merge two links files against their base (git's merge driver).",
         RunMerge},
        {"conflicts", "[--merge]", "List the sync tools' conflict copies of the links file, or merge them in.",
         RunConflicts},
    };
    return commands;
}

#pragma once

#include "linkstore.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <vector>

// What the exit status says, as --help and the manual page state it.
enum ExitStatus : int {
    ExitDone = 0,
    // Nothing found, a refusal, or (for check) a dead link.
    ExitNothing = 1,
    // Bad usage, or a file that cannot be read or written.
    ExitFailed = 2,
};

// One run of a command: the links file and the command's own arguments,
// its name first, as a parser takes them.
struct CommandCall
{
    QString fileName;
    QStringList arguments;

    // The links file as the command opens it: a missing user's file starts
    // as the dialog's does.
    LinkStore store() const;
};

struct Command
{
    const char *name;
    const char *synopsis; // what follows the name
    const char *summary;
    int (*run)(CommandCall call);
};

// Every command, in the order --help lists them.
const std::vector<Command> &Commands();

// Parses the command's arguments, --file among them as before the command.
// False when the command must end at once with *status: after --help (0),
// or on bad usage, said on stderr (2).
bool ParseCommand(QCommandLineParser *parser, CommandCall *call, int *status);

// The parser's help, naming the program as `command` ("tolvane add").
void PrintHelp(const QCommandLineParser &parser, const QString &command);

// Message lines: "tolvane: " and the text on stderr; the status to exit with.
// Control characters in the text but its line breaks are shown as in
// records (linkrecords.h).
int Fail(int status, const QString &message);
// A note on stderr, "tolvane: " first, that is not a failure.
void PrintNote(const QString &message);
// A line of text on stdout, its control characters shown as in records.
void PrintLine(const QString &text);

// What a commit did, as an exit status: done (a warning said in a note), an
// entry gone (1), or a list that could not be written (2), the message said.
int CommitStatus(const LinkCommit &commit);

// An entry's number as typed: a whole number, or -1.
int ParseIndex(const QString &text);
// The entry `text` names by its index, or -1 once *status says why: not an
// index (2), or past the list's end (1).
int EntryAt(const LinkEntries &entries, const QString &text, int *status);

// Reads the list as it is, writing nothing (the first commit writes it);
// false once *status says why it cannot be read.
bool LoadList(LinkStore *store, LinkEntries *entries, int *status);

// The commands, one file each or by kind.
int RunList(CommandCall call);
int RunFind(CommandCall call);
int RunAdd(CommandCall call);
int RunRemove(CommandCall call);
int RunEdit(CommandCall call);
int RunMove(CommandCall call);
int RunOpen(CommandCall call);
int RunImport(CommandCall call);
int RunExport(CommandCall call);
int RunCheck(CommandCall call);
int RunMerge(CommandCall call);
int RunConflicts(CommandCall call);

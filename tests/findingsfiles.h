#pragma once

// The findings of link checks as the tests make them: written by the store
// for a links file, and the hostile files a user's state folder may hold
// instead, as a column of a test's table.

#include "filesetups.h"
#include "linkfindings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <functional>
#include <vector>

Q_DECLARE_METATYPE(LinkFinding)

// A moment of a check, in UTC.
inline QDateTime checkedAt(int hour, int minute = 5)
{
    return QDateTime(QDate(2025, 1, 31), QTime(hour, minute, 9), Qt::UTC);
}

inline LinkFinding finding(LinkFinding::Kind kind, const QByteArray &description, const QByteArray &url,
                           const QString &detail, const QDateTime &checked = checkedAt(16))
{
    LinkFinding made;
    made.kind = kind;
    made.line = {description.toStdString(), url.toStdString()};
    made.detail = detail;
    made.checked = checked;
    return made;
}

inline LinkFinding dead(const QByteArray &description, const QByteArray &url,
                        const QString &reason = QStringLiteral("HTTP 404 Not Found"))
{
    return finding(LinkFinding::Kind::Dead, description, url, reason);
}

inline LinkFinding moved(const QByteArray &description, const QByteArray &url, const char *to)
{
    return finding(LinkFinding::Kind::Moved, description, url, QString::fromUtf8(to));
}

// Keeps `found` as the findings of `linkFileName`, through the store.
inline bool writeFindings(const QString &linkFileName, const std::vector<LinkFinding> &found)
{
    LinkFindings findings;
    findings.replace({}, found);
    QString error;
    if (!findings.write(linkFileName, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

// Each finding as one line of text ("dead DESCRIPTION|URL DETAIL CHECKED",
// the line's bytes as Latin-1), for comparing lists.
inline QStringList describedFindings(const std::vector<LinkFinding> &findings)
{
    QStringList lines;
    for (const LinkFinding &found : findings) {
        const QByteArray line = QByteArray::fromStdString(found.line.description) + '|'
                                + QByteArray::fromStdString(found.line.url);
        lines.append(QStringLiteral("%1 %2 %3 %4")
                         .arg(found.kind == LinkFinding::Kind::Dead ? QStringLiteral("dead") : QStringLiteral("moved"),
                              QString::fromLatin1(line), found.detail, found.checked.toUTC().toString(Qt::ISODate)));
    }
    return lines;
}

// What stands where the findings of a links file are kept: made for the
// links file it is given.
using FindingsSetup = FileSetup;

// `setup` at the place of the findings of the links file, its folder made.
inline FindingsSetup atFindingsFile(const FileSetup &setup)
{
    return [setup](const QString &linkFileName) {
        const QString fileName = LinkFindingsFileName(linkFileName);
        return QDir().mkpath(QFileInfo(fileName).absolutePath()) && setup(fileName);
    };
}

// The findings of the links file as the store writes them, then changed by
// `change`.
inline FindingsSetup changedFindings(const std::vector<LinkFinding> &found,
                                     const std::function<QByteArray(QByteArray)> &change)
{
    return [found, change](const QString &linkFileName) {
        if (!writeFindings(linkFileName, found))
            return false;
        const QString fileName = LinkFindingsFileName(linkFileName);
        return writeAll(fileName, change(readAll(fileName)));
    };
}

// The findings of the links file as the store writes them, then grown to
// `size` with zeros, which take no room on the disk.
inline FindingsSetup grownFindings(const std::vector<LinkFinding> &found, off_t size)
{
    return [found, size](const QString &linkFileName) {
        return writeFindings(linkFileName, found)
               && ::truncate(QFile::encodeName(LinkFindingsFileName(linkFileName)).constData(), size) == 0;
    };
}

// A file where the state folder goes: nothing can be kept there.
inline FindingsSetup stateFolderTakenByAFile()
{
    return [](const QString &linkFileName) {
        const QString folder = QFileInfo(LinkFindingsFileName(linkFileName)).absolutePath();
        return QDir().mkpath(QFileInfo(folder).absolutePath()) && writeAll(folder, "not a folder\n");
    };
}

// The findings of another links file, put where this one's are kept.
inline FindingsSetup findingsOfAnotherFile(const std::vector<LinkFinding> &found)
{
    return [found](const QString &linkFileName) {
        const QString other = QFileInfo(linkFileName).dir().filePath(QStringLiteral("Other.dat"));
        return writeFindings(other, found)
               && QFile::rename(LinkFindingsFileName(other), LinkFindingsFileName(linkFileName));
    };
}

// Bytes no findings file holds: every byte value, NULs among them.
inline QByteArray binaryBytes()
{
    QByteArray bytes;
    for (int round = 0; round < 64; ++round) {
        for (int byte = 0; byte < 256; ++byte)
            bytes.append(char((byte * 7 + round) & 0xFF));
    }
    return bytes;
}

// The hostile findings files a reader of `found`'s links file must come
// through, as table rows: a name, the setup, how many of `found` it still
// reads (the whole records before a cut), and whether a check may put its
// own findings in its place (only a regular file is replaced).
struct HostileFindings
{
    const char *name;
    FindingsSetup setup;
    int kept;
    bool replaceable;
};

inline std::vector<HostileFindings> hostileFindingsFiles(const std::vector<LinkFinding> &found)
{
    const auto cutInLastRecord = [](QByteArray bytes) {
        bytes.chop(6); // the last record's URL, its line end with it
        return bytes;
    };
    const auto cutInHeader = [](QByteArray bytes) { return bytes.left(12); };
    const auto afterHeader = [](const QByteArray &tail) {
        return [tail](QByteArray bytes) {
            // The two first lines and what says what the file is, then `tail`.
            const qsizetype records = bytes.indexOf("\nlinks-file\t");
            return bytes.left(bytes.indexOf('\n', records + 1) + 1) + tail;
        };
    };
    const auto damagedRecords = [](QByteArray bytes) {
        return bytes + "gone\t2025-01-31T16:05:09Z\tHTTP 404\tA\thttp://a.example/\n"
                       "dead\t2025-02-30T16:05:09Z\tHTTP 404\tA\thttp://a.example/\n"
                       "dead\t2025-01-31 16:05:09\tHTTP 404\tA\thttp://a.example/\n"
                       "dead\t2025-01-31T16:05:09Z\tHTTP 404\tA\thttp://a.example/%G1\n"
                       "dead\t2025-01-31T16:05:09Z\tHTTP 404\tA\thttp://a.example/\textra\n"
                       "dead\t2025-01-31T16:05:09Z\tHTTP 404\thttp://a.example/\n"
                       "dead\t2025-01-31T16:05:09Z\tHTTP\x01 404\tA\thttp://a.example/\n";
    };
    const int all = int(found.size());
    return {
        {"garbage", atFindingsFile(fileHolding("These are not\nthe findings you are looking for.\n")), 0, true},
        {"empty", atFindingsFile(fileHolding({})), 0, true},
        {"binary", atFindingsFile(fileHolding(binaryBytes())), 0, true},
        {"binary records", changedFindings(found, afterHeader(binaryBytes())), 0, true},
        {"cut short in its first line", changedFindings(found, cutInHeader), 0, true},
        {"cut short in its last record", changedFindings(found, cutInLastRecord), all - 1, true},
        {"damaged records beside good ones", changedFindings(found, damagedRecords), all, true},
        {"huge: good findings, then a gigabyte of zeros", grownFindings(found, off_t(1) << 30), 0, true},
        {"another links file's", findingsOfAnotherFile(found), 0, true},
        {"a FIFO", atFindingsFile(fifoInItsPlace()), 0, false},
        {"a folder", atFindingsFile(folderInItsPlace()), 0, false},
        {"a symbolic link to /dev/zero", atFindingsFile(symlinkTo(QStringLiteral("/dev/zero"))), 0, false},
        {"a file where the state folder goes", stateFolderTakenByAFile(), 0, false},
    };
}

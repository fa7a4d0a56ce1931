// Times the three-way merge of two link lists of 10^5 links, each changed
// in 10^3 places apart from the other (edits, additions, removals, moves),
// against `diff3 -m` on the same three files. Both read the files and write
// the merged one; medians of 7. diff3 marks conflicts where this merge keeps
// both versions, so the figures compare the work, not the result.

#include "linkfile.h"
#include "linkmerge.h"
#include "linkmergelists.h"
#include "linkmergefile.h"
#include "safefileread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int Repeats = 7;

[[noreturn]] void fail(const QString &error)
{
    std::fprintf(stderr, "mergebench: FAILED: %s\n", qPrintable(error));
    std::exit(1);
}

QByteArray link(const QByteArray &name)
{
    return "Link " + name + " about Delphi components|http://www.example.com/" + name + ".html";
}

// The base list's lines changed in `changes` places: a quarter each edited,
// added, removed and moved.
std::vector<QByteArray> changed(std::vector<QByteArray> lines, int changes, const QByteArray &side, quint32 draw)
{
    QRandomGenerator random(draw);
    const auto row = [&] { return 1 + random.bounded(int(lines.size()) - 1); };
    for (int i = 0; i < changes; ++i) {
        const QByteArray name = side + QByteArray::number(i);
        switch (i % 4) {
        case 0:
            lines[size_t(row())] = link(name + "-edited");
            break;
        case 1:
            lines.insert(lines.begin() + row(), link(name));
            break;
        case 2:
            lines.erase(lines.begin() + row());
            break;
        case 3: {
            const int from = row();
            const QByteArray moved = lines[size_t(from)];
            lines.erase(lines.begin() + from);
            lines.insert(lines.begin() + row(), moved);
            break;
        }
        }
    }
    return lines;
}

void write(const QString &fileName, const std::vector<QByteArray> &lines)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write %1").arg(fileName));
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    file.write(bytes);
}

// `prepare` runs before each timed step, untimed.
double medianMs(const std::function<void()> &step, const std::function<void()> &prepare = [] {})
{
    std::vector<double> times;
    for (int i = 0; i < Repeats; ++i) {
        prepare();
        QElapsedTimer clock;
        clock.start();
        step();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int links = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int changes = argc > 2 ? std::atoi(argv[2]) : 1000;
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("base.dat"));
    const QString ours = dir.filePath(QStringLiteral("ours.dat"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.dat"));
    const QString merged = dir.filePath(QStringLiteral("merged.dat"));

    std::vector<QByteArray> baseLines{QByteArray(AnchorLink().data(), qsizetype(AnchorLink().size()))};
    for (int i = 1; i < links; ++i)
        baseLines.push_back(link(QByteArray::number(i)));
    const std::vector<QByteArray> oursLines = changed(baseLines, changes, "ours ", 1);
    write(base, baseLines);
    write(ours, oursLines);
    write(theirs, changed(baseLines, changes, "theirs ", 2));

    LinkMerge merge;
    QString error;
    const double fileMs = medianMs(
        [&] {
            if (!MergeLinkFiles(base, merged, theirs, &merge, &error))
                fail(error);
        },
        [&] { write(merged, oursLines); });
    // The same, ours written a while before, as a list at rest is: the read
    // need not wait out the time tick of a write made just now, which the
    // settled read waits for (git writes ours just before it runs a driver).
    const double restedMs = medianMs(
        [&] {
            if (!MergeLinkFiles(base, merged, theirs, &merge, &error))
                fail(error);
        },
        [&] {
            write(merged, oursLines);
            QThread::msleep(50);
        });
    // Read as the store reads them.
    const auto parsed = [](const QString &fileName) {
        QByteArray bytes;
        FileStamp stamp;
        QString reason;
        if (ReadRegularFile(fileName, &bytes, &stamp, &reason) != ReadOutcome::Read)
            fail(reason);
        LinkEntries entries;
        ParseLinks(std::move(bytes), &entries);
        return entries;
    };
    const LinkEntries baseList = parsed(base);
    const LinkEntries oursList = parsed(ours);
    const LinkEntries theirsList = parsed(theirs);
    const double listMs = medianMs([&] {
        if (!MergeLinkLists(baseList, oursList, theirsList, &merge, &error))
            fail(error);
    });
    const double diff3Ms = medianMs([&] {
        QProcess diff3;
        diff3.setStandardOutputFile(merged);
        diff3.start(QStringLiteral("diff3"), {QStringLiteral("-m"), ours, base, theirs});
        // 1 is diff3's status when it marked conflicts.
        if (!diff3.waitForFinished(-1) || diff3.exitStatus() != QProcess::NormalExit || diff3.exitCode() > 1)
            fail(QStringLiteral("diff3 -m did not run: %1").arg(diff3.errorString()));
    });

    std::printf("%d links, %d changes on each side, %.1f MB a file\n", links, changes, double(QFile(base).size()) / 1e6);
    std::printf("%s\n", qPrintable(LinkMergeSummary(merge)));
    std::printf("MergeLinkFiles   %8.1f ms   (read, merge, locked and synced save; ours written just before)\n",
                fileMs);
    std::printf("MergeLinkFiles   %8.1f ms   (the same, ours written 50 ms before)\n", restedMs);
    std::printf("diff3 -m         %8.1f ms   (read, merge, write)\n", diff3Ms);
    std::printf("MergeLinkLists   %8.1f ms   (the merge alone, lists in memory)\n", listMs);
    return 0;
}

// Times the link store alone at 10^6 links: a load; an Insert or a Delete
// saved as the dialog has always saved them (the lists edited, then written
// whole over the file); and, where the store has it, the same edits through
// the save that locks and checks the file first, plus one that finds the file
// changed and re-applies the edit. Medians of 9, alternating Insert and
// Delete. Builds against older trees too, to give the figures before.

#include "linkfile.h"
#if __has_include("linkstore.h")
#include "linkstore.h"
#define HAVE_CHECKED_SAVE 1
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int Repeats = 9;

void writeLinksFile(const QString &fileName, int count)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::exit(1);
    QByteArray chunk;
    chunk.append(AnchorLink().data(), qsizetype(AnchorLink().size())).append("\r\n");
    for (int i = 1; i < count; ++i) {
        const QByteArray number = QByteArray::number(i);
        chunk.append("Link ").append(number).append(" about Delphi components|http://www.example.com/");
        chunk.append(number).append(".html\r\n");
        if (chunk.size() > (1 << 20) || i == count - 1) {
            file.write(chunk);
            chunk.clear();
        }
    }
}

double medianMs(const std::function<void()> &step)
{
    std::vector<double> times;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        step();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

[[noreturn]] void fail(const QString &error)
{
    std::fprintf(stderr, "storebench: FAILED: %s\n", qPrintable(error));
    std::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int links = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("VdTolvane.dat"));
    writeLinksFile(fileName, links);
    QString error;

    LinkEntries entries;
    const double loadMs = medianMs([&] {
        if (!LoadLinks(fileName, &entries, &error))
            fail(error);
    });
    // As the dialog saves an Insert or a Delete: the lists edited, then
    // saved whole over whatever the file holds.
    bool edited = false;
    const double saveMs = medianMs([&] {
        if (edited) {
            entries.descriptions.removeAt(1);
            entries.urls.removeAt(1);
        } else {
            entries.descriptions.insert(1, "A new link");
            entries.urls.insert(1, "http://www.example.com/new.html");
        }
        edited = !edited;
        if (!SaveLinkEntries(fileName, entries.descriptions, entries.urls, entries.utf8Bom, &error))
            fail(error);
    });
    std::printf("%d links, %.1f MB\n", links, double(QFile(fileName).size()) / 1e6);
    std::printf("load                          %8.1f ms\n", loadMs);
    std::printf("save one edit, unchecked      %8.1f ms\n", saveMs);

#ifdef HAVE_CHECKED_SAVE
    LinkStore store(fileName);
    if (!store.load(&entries, &error))
        fail(error);
    const LinkLine anchor{std::string(DefaultLinks[0].description), std::string(DefaultLinks[0].url)};
    const LinkLine added{"A new link", "http://www.example.com/new.html"};
    LinkEdit insert;
    insert.kind = LinkEdit::Kind::Insert;
    insert.row = 1;
    insert.after = anchor;
    insert.line = added;
    const LinkEdit remove = insert.inverse();
    LinkCommit result;
    bool inserted = false;
    // Alternating, so that every save changes the file.
    const double checkedMs = medianMs([&] {
        if (!store.commit(inserted ? remove : insert, &entries, &result, &error) || result.rebased)
            fail(error.isEmpty() ? QStringLiteral("unexpected rebase") : error);
        inserted = !inserted;
    });
    const double changedMs = medianMs([&] {
        // Another writer appends a line first.
        QFile other(fileName);
        if (!other.open(QIODevice::Append) || other.write("Hand|http://hand/\r\n") < 0)
            fail(QStringLiteral("cannot append"));
        other.close();
        if (!store.commit(inserted ? remove : insert, &entries, &result, &error) || !result.rebased)
            fail(error.isEmpty() ? QStringLiteral("no rebase") : error);
        inserted = !inserted;
    });
    std::printf("save one edit, checked        %8.1f ms   (%+.1f%% against unchecked)\n", checkedMs,
                (checkedMs / saveMs - 1) * 100);
    std::printf("save one edit, file changed   %8.1f ms   (re-read and re-applied)\n", changedMs);
#endif
    return 0;
}

// The desktop search's query beside its goals: the service's answer to a
// typed word, the file read and every link matched, at 10^5 links within
// 20 ms (the desktop asks on every keystroke) and at 10^6 within 100 ms.
// The median of several queries of each kind: a rare word, a common one,
// two words, a word no link holds.
//
//   searchbench [--links N]

#include "benchlinks.h"
#include "linksearch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int Repeats = 9;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "searchbench: FAILED: %s\n", what);
    std::exit(1);
}

double medianMs(LinkStore *store, const QStringList &words, size_t *found)
{
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < Repeats; ++i) {
        std::vector<FoundLink> links;
        QString error;
        clock.start();
        if (!SearchLinks(store, words, 20, &links, &error))
            fail(qPrintable(error));
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        *found = links.size();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    const std::vector<int> sizes = BenchSizes(argc, argv, {100000, 1000000});
    QTemporaryDir dir;
    if (!dir.isValid())
        fail("temporary folder");
    const QString file = dir.filePath(QStringLiteral("VdTolvane.dat"));
    for (const int links : sizes) {
        if (!WriteBenchLinks(file, links))
            fail("write the links file");
        LinkStore store(file);
        const double goal = links <= 100000 ? 20 : 100;
        std::printf("Search at %d links (goal %.0f ms):\n", links, goal);
        const std::vector<std::pair<const char *, QStringList>> queries{
            {"a rare word", {QStringLiteral("number 4242")}},
            {"a word every link holds", {QStringLiteral("keeping")}},
            {"two words", {QStringLiteral("worth"), QStringLiteral("4242")}},
            {"a word no link holds", {QStringLiteral("kdevelop")}},
        };
        for (const auto &[what, words] : queries) {
            size_t found = 0;
            const double ms = medianMs(&store, words, &found);
            std::printf("  %-26s %8.1f ms  %2zu found  %s\n", what, ms, found, ms <= goal ? "(met)" : "(MISSED)");
        }
    }
    return 0;
}

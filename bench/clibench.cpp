// The terminal command's figures beside their floors:
//   list of 10^6 links to /dev/null      at most 3x `cat` of the file
//   find in 10^6 links                   at most 3x `grep -F -i` on the file
//   import of a 20,000-link export with icons (about 40 MB)
//                                        at most 3x `xmllint --html --noout`,
//                                        memory at most 3x the file
//   import of a 200 MB export of 1.35 million links, no icons
//                                        at most 3x `xmllint --html --noout`,
//                                        memory at most 6x the file
//   import --folders of 10,000 links, each in a folder inside the last
//                                        at most 2x the same links side by
//                                        side, in time and in memory
//   check of 200 links on a server here answering each after 200 ms
//                                        at most 2x (200 x 0.2 s / jobs)
// Each time is the median of several runs of the real binary, as a user
// starts it; the other tools run the same way on the same files.
//
//   clibench [--tolvane PATH] [list] [import] [check]
// runs those only (all without any), with another build's tolvane if given.

#include "localhttpserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int Repeats = 7;
QByteArray Tolvane = QByteArrayLiteral(TOLVANE_PATH);
const QByteArray Anchor = "Vandrell's Delphi Resources|http://www.vandrell.com/delphi.shtml\r\n";

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "clibench: FAILED: %s\n", what);
    std::exit(1);
}

struct Ran
{
    double ms = 0;
    long maxRssKb = 0;
};

// Runs the program with stdout to `output`, as a shell would.
Ran spawnAndWait(const std::vector<QByteArray> &command, const QByteArray &output)
{
    std::vector<char *> argv;
    for (const QByteArray &argument : command)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        fail(command.front().constData());
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    Ran ran{double(clock.nsecsElapsed()) / 1e6, usage.ru_maxrss};
    posix_spawn_file_actions_destroy(&actions);
    // find and grep say 1 when nothing matches; the benches always match.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(command.front().constData());
    return ran;
}

// The same, measured from a fresh copy of this program. A child started
// from here shares this process's memory until it runs the program, and the
// kernel counts this process's peak (the files the benches write) as the
// child's: a fresh copy's peak is next to nothing.
Ran runOnce(const std::vector<QByteArray> &command, const QByteArray &output)
{
    std::vector<QByteArray> measured{"/proc/self/exe", "--measure", output};
    measured.insert(measured.end(), command.begin(), command.end());
    QTemporaryFile figures;
    if (!figures.open())
        fail("a temporary file");
    spawnAndWait(measured, QFile::encodeName(figures.fileName()));
    Ran ran;
    if (std::sscanf(figures.readAll().constData(), "%lf %ld", &ran.ms, &ran.maxRssKb) != 2)
        fail(command.front().constData());
    return ran;
}

Ran median(const std::vector<QByteArray> &command, const QByteArray &output,
           const std::function<void()> &before = {}, int repeats = Repeats)
{
    std::vector<Ran> runs;
    for (int i = 0; i < repeats; ++i) {
        if (before)
            before();
        runs.push_back(runOnce(command, output));
    }
    std::sort(runs.begin(), runs.end(), [](const Ran &a, const Ran &b) { return a.ms < b.ms; });
    return runs[runs.size() / 2];
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("writing a file");
}

// As the store bench writes them.
QByteArray millionLinks()
{
    QByteArray bytes = Anchor;
    bytes.reserve(72 * 1000 * 1000);
    for (int i = 1; i < 1000000; ++i) {
        const QByteArray number = QByteArray::number(i);
        bytes.append("Link ").append(number).append(" about Delphi components|http://www.example.com/");
        bytes.append(number).append(".html\r\n");
    }
    return bytes;
}

// A Chromium-shaped export: CR LF, folders, every link with a 2 KB icon or
// none.
QByteArray browserExport(int links, bool icons = true)
{
    QByteArray icon = "data:image/png;base64,";
    while (icon.size() < 2000)
        icon.append("iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAA");
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<!-- This is an automatically generated file.\r\n"
                      "     It will be read and overwritten.\r\n     DO NOT EDIT! -->\r\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                      "<TITLE>Bookmarks</TITLE>\r\n<H1>Bookmarks</H1>\r\n<DL><p>\r\n";
    for (int folder = 0; folder < links / 100; ++folder) {
        html.append("    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\">Folder ")
            .append(QByteArray::number(folder))
            .append("</H3>\r\n    <DL><p>\r\n");
        for (int i = 0; i < 100; ++i) {
            const QByteArray n = QByteArray::number(folder * 100 + i);
            html.append("        <DT><A HREF=\"https://site").append(n).append(".example.org/page?id=").append(n);
            html.append("&amp;lang=en\" ADD_DATE=\"1700000002\"");
            if (icons)
                html.append(" ICON=\"").append(icon).append('"');
            html.append(">Page ").append(n);
            html.append(" &amp; its &quot;title&quot;</A>\r\n");
        }
        html.append("    </DL><p>\r\n");
    }
    html.append("</DL><p>\r\n");
    return html;
}

void line(const char *what, double value, const char *unit, double floor, const char *floorSays)
{
    std::printf("%-34s %9.1f %-3s  floor %9.1f %-3s (%s)  %s\n", what, value, unit, floor, unit, floorSays,
                value <= floor ? "ok" : "ABOVE THE FLOOR");
}

void benchListAndFind(const QTemporaryDir &dir)
{
    const QString links = dir.filePath(QStringLiteral("VdTolvane.dat"));
    writeFile(links, millionLinks());
    const QByteArray file = QFile::encodeName(links);
    const QByteArray out = QFile::encodeName(dir.filePath(QStringLiteral("out.txt")));
    std::printf("10^6 links, %.1f MB\n", double(QFile(links).size()) / 1e6);

    const Ran cat = median({"cat", file}, "/dev/null");
    const Ran list = median({Tolvane, "--file", file, "list"}, "/dev/null");
    std::printf("  cat to /dev/null                 %9.1f ms\n", cat.ms);
    line("  tolvane list to /dev/null", list.ms, "ms", 3 * cat.ms, "3x cat");

    // Both write what they find to a file: grep stops at the first match
    // when its output is /dev/null.
    const Ran grep = median({"grep", "-F", "-i", "link 4242 about", file}, out);
    const Ran find = median({Tolvane, "--file", file, "find", "link 4242 about"}, out);
    std::printf("  grep -F -i                       %9.1f ms\n", grep.ms);
    line("  tolvane find", find.ms, "ms", 3 * grep.ms, "3x grep -F -i");
}

void benchImport(const QTemporaryDir &dir)
{
    const QString exported = dir.filePath(QStringLiteral("bookmarks.html"));
    writeFile(exported, browserExport(20000));
    const QString links = dir.filePath(QStringLiteral("imported.dat"));
    const double megabytes = double(QFile(exported).size()) / 1e6;
    std::printf("\nimport of 20,000 links with icons, %.1f MB\n", megabytes);
    const QByteArray html = QFile::encodeName(exported);
    const Ran xmllint = median({"xmllint", "--html", "--noout", html}, "/dev/null");
    // Into the default list each time, as a new user's first import.
    const Ran import = median({Tolvane, "--file", QFile::encodeName(links), "import", html}, "/dev/null",
                              [&] { QFile::remove(links); });
    std::printf("  xmllint --html --noout           %9.1f ms\n", xmllint.ms);
    line("  tolvane import", import.ms, "ms", 3 * xmllint.ms, "3x xmllint");
    line("  tolvane import, memory", double(import.maxRssKb) / 1024, "MB", 3 * megabytes * 1e6 / (1024 * 1024),
         "3x the file");
}

void benchLargeImport(const QTemporaryDir &dir)
{
    constexpr int Links = 1346000;
    const QString exported = dir.filePath(QStringLiteral("large.html"));
    writeFile(exported, browserExport(Links, false));
    const QString links = dir.filePath(QStringLiteral("imported.dat"));
    const double megabytes = double(QFile(exported).size()) / 1e6;
    std::printf("\nimport of %d links without icons, %.1f MB\n", Links, megabytes);
    const QByteArray html = QFile::encodeName(exported);
    const Ran xmllint = median({"xmllint", "--html", "--noout", html}, "/dev/null", {}, 3);
    const Ran import = median({Tolvane, "--file", QFile::encodeName(links), "import", html}, "/dev/null",
                              [&] { QFile::remove(links); }, 3);
    QFile::remove(exported);
    QFile::remove(links);
    std::printf("  xmllint --html --noout           %9.1f ms\n", xmllint.ms);
    line("  tolvane import", import.ms, "ms", 3 * xmllint.ms, "3x xmllint");
    line("  tolvane import, memory", double(import.maxRssKb) / 1024, "MB", 6 * megabytes * 1e6 / (1024 * 1024),
         "6x the file");
    std::printf("  (memory / file: %.2fx)\n", double(import.maxRssKb) * 1024 / (megabytes * 1e6));
}

// `levels` folders, a link in each: one inside the other, never closed, or
// side by side.
QByteArray foldersExport(int levels, bool nested)
{
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int level = 0; level < levels; ++level) {
        const QByteArray n = QByteArray::number(level);
        html.append("<DT><H3>Folder ").append(n).append("</H3>\n<DL><p>\n<DT><A HREF=\"https://example.org/");
        html.append(n).append("\">Page ").append(n).append("</A>\n");
        if (!nested)
            html.append("</DL><p>\n");
    }
    return html;
}

void benchDeepImport(const QTemporaryDir &dir)
{
    constexpr int Levels = 10000;
    const QString deep = dir.filePath(QStringLiteral("deep.html"));
    const QString flat = dir.filePath(QStringLiteral("flat.html"));
    writeFile(deep, foldersExport(Levels, true));
    writeFile(flat, foldersExport(Levels, false));
    const QString links = dir.filePath(QStringLiteral("imported.dat"));
    std::printf("\nimport --folders of %d links, %.1f MB, each in a folder in the last one\n", Levels,
                double(QFile(deep).size()) / 1e6);
    const auto import = [&](const QString &fileName) {
        return median({Tolvane, "--file", QFile::encodeName(links), "import", "--folders", QFile::encodeName(fileName)},
                      "/dev/null", [&] { QFile::remove(links); });
    };
    const Ran side = import(flat);
    const Ran nested = import(deep);
    std::printf("  the same links side by side      %9.1f ms %9.1f MB\n", side.ms, double(side.maxRssKb) / 1024);
    line("  tolvane import, nested", nested.ms, "ms", 2 * side.ms, "2x side by side");
    line("  tolvane import, nested, memory", double(nested.maxRssKb) / 1024, "MB", 2 * double(side.maxRssKb) / 1024,
         "2x side by side");
}

void benchCheck(const QTemporaryDir &dir)
{
    constexpr int Links = 200;
    constexpr int DelayMs = 200;
    constexpr int Jobs = 8;
    LocalHttpServer server;
    if (!server.listen())
        fail("listening");
    server.route("/page", LocalHttpServer::Route{200, {}, 0, false, DelayMs});
    // Spread over eight hosts (all this machine), so that the two per host
    // leave the eight jobs busy.
    QByteArray links = Anchor;
    for (int i = 0; i < Links; ++i) {
        const QString host = QStringLiteral("127.0.0.%1").arg(1 + i % Jobs);
        links.append("Page ").append(QByteArray::number(i)).append('|');
        links.append(server.url(QStringLiteral("/page"), host).toUtf8()).append("?n=").append(QByteArray::number(i));
        links.append("\r\n");
    }
    const QString fileName = dir.filePath(QStringLiteral("check.dat"));
    writeFile(fileName, links);
    QStringList indexes;
    for (int i = 1; i <= Links; ++i)
        indexes.append(QString::number(i));

    std::vector<double> times;
    for (int run = 0; run < 3; ++run) {
        QProcess check;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            environment.remove(QString::fromLatin1(proxy));
        check.setProcessEnvironment(environment);
        check.setStandardOutputFile(QProcess::nullDevice());
        QSignalSpy finished(&check, &QProcess::finished);
        QElapsedTimer clock;
        clock.start();
        check.start(QString::fromUtf8(Tolvane),
                    QStringList{QStringLiteral("--file"), fileName, QStringLiteral("check"), QStringLiteral("--jobs"),
                                QString::number(Jobs)}
                        + indexes);
        if (!finished.wait(120000) || check.exitCode() != 0)
            fail("check");
        times.push_back(double(clock.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    std::printf("\ncheck of %d links, each answered after %d ms, %d jobs\n", Links, DelayMs, Jobs);
    const double ideal = Links * (DelayMs / 1000.0) / Jobs;
    line("  tolvane check", times[times.size() / 2], "s", 2 * ideal, "2x 200 x 0.2 s / jobs");
}

} // namespace

int main(int argc, char *argv[])
{
    // clibench --measure OUTPUT COMMAND...: runOnce()'s fresh copy.
    if (argc > 3 && std::strcmp(argv[1], "--measure") == 0) {
        const Ran ran = spawnAndWait(std::vector<QByteArray>(argv + 3, argv + argc), argv[2]);
        std::printf("%f %ld\n", ran.ms, ran.maxRssKb);
        return 0;
    }
    QCoreApplication app(argc, argv);
    QStringList wanted = app.arguments().mid(1);
    if (const qsizetype at = wanted.indexOf(QStringLiteral("--tolvane")); at >= 0 && at + 1 < wanted.size()) {
        Tolvane = QFile::encodeName(wanted.at(at + 1));
        wanted.remove(at, 2);
    }
    const auto runs = [&](const char *name) { return wanted.isEmpty() || wanted.contains(QLatin1String(name)); };
    QTemporaryDir dir;
    if (!dir.isValid())
        fail("a temporary folder");
    if (runs("list"))
        benchListAndFind(dir);
    if (runs("import")) {
        benchImport(dir);
        benchLargeImport(dir);
        benchDeepImport(dir);
    }
    if (runs("check"))
        benchCheck(dir);
    return 0;
}

#include "startup.h"

#include "linkfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

constexpr double GoalRatio = 1.10;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A copy of the host with its package, so that its links file, beside it,
// is the benchmark's own and not the build tree's.
bool copyHost(const QTemporaryDir &dir, QString *host, QString *error)
{
    *host = dir.filePath(QStringLiteral("tolvane-host"));
    const QString package = dir.filePath(QStringLiteral("packages/VdLinksExpert.so"));
    if (!QDir(dir.path()).mkdir(QStringLiteral("packages")) || !QFile::copy(QStringLiteral(HOST_PATH), *host)
        || !QFile::copy(QStringLiteral(PACKAGE_PATH), package)) {
        *error = QStringLiteral("cannot copy the host and its package into %1").arg(dir.path());
        return false;
    }
    return true;
}

// The same text as the host's dialog lists, so that both draw the same glyphs.
QStringList defaultDescriptions()
{
    QStringList descriptions;
    for (const DefaultLink &link : DefaultLinks)
        descriptions.append(QString::fromLatin1(link.description.data(), qsizetype(link.description.size())));
    return descriptions;
}

// Starts the program with firstpaint preloaded and returns what it reports:
// the clock at its dialog's first paint and the CPU time used until then.
// Nothing, with the reason, when it showed no dialog.
std::optional<StartupSample> runToFirstPaint(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FIRSTPAINT_PATH));
    process.setProcessEnvironment(environment);
    const qint64 startNs = monotonicNs();
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    const QList<QByteArray> reported = process.readAllStandardOutput().simplified().split(' ');
    bool paintedOk = false, cpuOk = false;
    const qint64 paintedNs = reported.value(0).toLongLong(&paintedOk);
    const qint64 cpuNs = reported.value(1).toLongLong(&cpuOk);
    if (!finished || !paintedOk || !cpuOk || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *error = QStringLiteral("%1 showed no dialog: %2")
                     .arg(program, QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return std::nullopt;
    }
    return StartupSample{double(paintedNs - startNs) / 1e6, double(cpuNs) / 1e6};
}

struct Spread
{
    double median, fastest, slowest;
};

Spread spread(const std::vector<StartupSample> &samples, double StartupSample::*field)
{
    std::vector<double> values;
    for (const StartupSample &sample : samples)
        values.push_back(sample.*field);
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    const double median = values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
    return {median, values.front(), values.back()};
}

void printRow(const char *what, const std::vector<StartupSample> &samples)
{
    const Spread wall = spread(samples, &StartupSample::ms);
    const Spread cpu = spread(samples, &StartupSample::cpuMs);
    std::printf("%-20s %8.1f %8.1f %8.1f   %8.1f %8.1f %8.1f\n", what, wall.median, wall.fastest, wall.slowest,
                cpu.median, cpu.fastest, cpu.slowest);
}

} // namespace

bool MeasureStartup(int rounds, StartupFigures *figures, QString *error)
{
    QTemporaryDir dir;
    QString host;
    if (!dir.isValid() || !copyHost(dir, &host, error))
        return false;
    struct Contender
    {
        QString program;
        QStringList arguments;
        std::vector<StartupSample> *samples;
    };
    const Contender contenders[] = {
        {QStringLiteral(BAREDIALOG_PATH), defaultDescriptions(), &figures->bare},
        {host, {QStringLiteral("--execute"), QStringLiteral("VandrellTolvane.Expert")}, &figures->host},
    };
    // Once each to warm the caches; the host's first run writes its six
    // default links.
    for (const Contender &c : contenders) {
        if (!runToFirstPaint(c.program, c.arguments, error))
            return false;
    }
    QFile links(dir.filePath(QStringLiteral("VdTolvane.dat")));
    if (!links.open(QIODevice::ReadOnly) || links.readAll().count('\n') != qsizetype(DefaultLinks.size())) {
        *error = QStringLiteral("the host did not list the six default links in %1").arg(links.fileName());
        return false;
    }
    for (int i = 0; i < rounds; ++i) {
        // Each goes first every other round, so that neither always finds
        // the caches as the other left them.
        for (int turn = 0; turn < 2; ++turn) {
            const Contender &c = contenders[(i + turn) % 2];
            const std::optional<StartupSample> sample = runToFirstPaint(c.program, c.arguments, error);
            if (!sample)
                return false;
            c.samples->push_back(*sample);
        }
    }
    return true;
}

void PrintStartup(const StartupFigures &figures)
{
    const Spread bare = spread(figures.bare, &StartupSample::ms);
    const Spread host = spread(figures.host, &StartupSample::ms);
    const double cpuRatio =
        spread(figures.host, &StartupSample::cpuMs).median / spread(figures.bare, &StartupSample::cpuMs).median;
    std::printf("\nStart-up with 6 links: process start until the dialog's first paint (ms), %zu runs each, "
                "alternating\n",
                figures.host.size());
    std::printf("%-20s %8s %8s %8s   %8s %8s %8s\n", "", "median", "fastest", "slowest", "CPU med", "fastest",
                "slowest");
    printRow("bare Qt dialog", figures.bare);
    printRow("host, links dialog", figures.host);
    const double ratio = host.median / bare.median;
    std::printf("%-20s %8.2f %8.2f %17.2f   goal <= %.2f (medians): %s\n", "host / bare", ratio,
                host.fastest / bare.fastest, cpuRatio, GoalRatio, ratio <= GoalRatio ? "ok" : "MISS");
    std::printf("The bare dialog lists the six default links' descriptions above OK and Cancel; the host runs\n"
                "--execute VandrellTolvane.Expert from a copy beside its own links file. CPU: the time the\n"
                "process used. On a busy machine the fastest runs and the CPU time say more than the medians.\n");
}

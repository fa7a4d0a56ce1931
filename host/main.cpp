// The host: loads packages and offers their experts, in a window or on the
// command line.

#include "expertintf.h"
#include "expertregistry.h"
#include "expertrunner.h"
#include "hostwindow.h"
#include "listing.h"
#include "packageloader.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLibrary>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>

namespace {

bool hasOption(int argc, char *argv[], std::initializer_list<const char *> options)
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : options) {
            const size_t length = std::strlen(option);
            if (std::strncmp(argv[i], option, length) == 0 && (argv[i][length] == 0 || argv[i][length] == '='))
                return true;
        }
    }
    return false;
}

bool displayAvailable()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
           || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// --list and --help must work without a display, so they get no GUI at all;
// nor does --execute without one, so that it can still say what is wrong.
bool needsNoDisplay(int argc, char *argv[])
{
    return hasOption(argc, argv, {"--list", "--help", "-h", "--help-all", "--version", "-v"})
           || (hasOption(argc, argv, {"--execute"}) && !displayAvailable());
}

void report(const QString &message)
{
    std::fprintf(stderr, "tolvane-host: %s\n", qPrintable(message));
}

void reportNoDisplay(const char *why)
{
    report(QStringLiteral("the host's window needs a display (X11 or Wayland): %1. Run it on the desktop, or use "
                          "--list, which works without one.")
               .arg(QLatin1String(why)));
}

QtMessageHandler qtMessages = nullptr;

// Qt ends the program when the display it was given cannot be reached;
// this says so in the host's words and exits with 1 instead.
void exitWhenDisplayFails(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        qtMessages(type, context, message);
        return;
    }
    reportNoDisplay("the display could not be reached");
    std::_Exit(1);
}

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char *argv[])
{
    if (needsNoDisplay(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
    qtMessages = qInstallMessageHandler(exitWhenDisplayFails);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(qtMessages);
    return app;
}

// packages/ beside the executable in a build tree; the installed packages
// folder, found from the executable so that any prefix works, otherwise.
QDir packagesFolder()
{
    const QDir beside(QCoreApplication::applicationDirPath() + QStringLiteral("/packages"));
    if (beside.exists())
        return beside;
    return QDir(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" TOLVANE_PACKAGES_FROM_BINDIR)));
}

QStringList packagesBesideExecutable(QStringList *messages)
{
    const QDir folder = packagesFolder();
    if (!folder.exists()) {
        messages->append(QStringLiteral("%1: no packages folder").arg(folder.path()));
        return {};
    }
    QStringList files;
    // No name filter: a wildcard is compiled into a regular expression, which
    // costs the start-up more than the names it would pass over.
    for (const QFileInfo &file : folder.entryInfoList(QStringList(), QDir::Files, QDir::Name)) {
        if (QLibrary::isLibrary(file.fileName()))
            files.append(file.filePath());
    }
    return files;
}

QString knownIds()
{
    QStringList ids;
    for (TIExpert *expert : ExpertRegistry::experts())
        ids.append(QString::fromUtf8(expert->GetIDString()));
    return ids.isEmpty() ? QStringLiteral("none") : ids.join(QLatin1String(", "));
}

struct Options
{
    // Named with --package; without any, the packages folder's load.
    QStringList packages;
    bool list = false;
    std::optional<QString> execute;
};

// Exits, as QCommandLineParser does, for --help, --version and bad options.
Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loads design-time packages and runs their experts."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption packageOption(
        QStringLiteral("package"),
        QStringLiteral("Load this package (repeatable). Without it, every package in the host's packages folder "
                       "loads."),
        QStringLiteral("FILE"));
    const QCommandLineOption executeOption(QStringLiteral("execute"),
                                           QStringLiteral("Run the expert with this ID once, then exit."),
                                           QStringLiteral("ID"));
    const QCommandLineOption listOption(QStringLiteral("list"),
                                        QStringLiteral("Print the loaded packages and experts, then exit."));
    parser.addOptions({packageOption, executeOption, listOption});
    parser.process(app);
    Options options;
    options.packages = parser.values(packageOption);
    options.list = parser.isSet(listOption);
    if (parser.isSet(executeOption))
        options.execute = parser.value(executeOption);
    return options;
}

// Loads every package, reporting each one that fails. The exit status a
// listing or a run ends with: 1 when a package named on the command line
// failed, else 0.
int loadPackages(PackageLoader *loader, const Options &options, QStringList *messages)
{
    const bool named = !options.packages.isEmpty();
    const QStringList files = named ? options.packages : packagesBesideExecutable(messages);
    bool namedFailed = false;
    for (const QString &file : files) {
        QString error;
        if (!loader->load(file, &error, messages)) {
            messages->append(error);
            namedFailed = named;
        }
    }
    for (const QString &message : std::as_const(*messages))
        report(message);
    return namedFailed ? 1 : 0;
}

int printListing(const PackageLoader &loader, int loadStatus)
{
    std::fputs(qPrintable(ListPackages(loader.packages())), stdout);
    std::fputs(qPrintable(ListExperts(ExpertRegistry::experts())), stdout);
    return loadStatus;
}

int executeOnce(const QCoreApplication &app, const QString &id, int loadStatus)
{
    TIExpert *expert = ExpertRegistry::find(id.toUtf8());
    if (!expert) {
        report(QStringLiteral("no expert with the ID \"%1\"; the registered IDs are: %2").arg(id, knownIds()));
        return 2;
    }
    if (!qobject_cast<const QApplication *>(&app)) {
        report(QStringLiteral("the expert \"%1\" needs a display to run; none is set (DISPLAY, "
                              "WAYLAND_DISPLAY or QT_QPA_PLATFORM)")
                   .arg(id));
        return 1;
    }
    // Run from a terminal or a script: the failure goes to stderr and the
    // exit status, not into a message box that someone must close.
    QString error;
    if (!ExecuteExpert(expert, &error)) {
        report(error);
        return 1;
    }
    return loadStatus;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!needsNoDisplay(argc, argv) && !displayAvailable()) {
        reportNoDisplay("none is set (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM)");
        return 1;
    }
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolvane-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    const Options options = parseOptions(*app);
    if (options.list && options.execute) {
        report(QStringLiteral("--list and --execute cannot be used together"));
        return 2;
    }

    // Declared after the application and before any window: packages unload
    // while Qt is still up, and after everything that uses their experts.
    PackageLoader loader;
    QStringList messages;
    const int loadStatus = loadPackages(&loader, options, &messages);
    if (options.list)
        return printListing(loader, loadStatus);
    if (options.execute)
        return executeOnce(*app, *options.execute, loadStatus);

    HostWindow window(loader);
    window.show();
    window.showMessages(messages);
    return app->exec();
}

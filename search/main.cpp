// tolvane-search: the links from the desktop's search. One small D-Bus
// service answers KRunner (Plasma) and GNOME Shell's Activities search, on
// the user's links file, read anew for every query so that a change made by
// any other client is seen at once. The session bus starts it when first
// asked (its activation file) and it ends when it has been idle a while.
#include "gnomesearchprovider.h"
#include "krunnerrunner.h"
#include "linkactivation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolvane-search"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Tolvane links for KRunner and GNOME Shell's search, on "
                                                    "the session bus as org.tolvane.Search."));
    parser.addHelpOption();
    const QCommandLineOption idle(QStringLiteral("idle-seconds"),
                                  QStringLiteral("End after this long without a question (default 60)."),
                                  QStringLiteral("SECONDS"), QStringLiteral("60"));
    parser.addOption(idle);
    parser.process(app);
    bool ok = false;
    const int idleSeconds = parser.value(idle).toInt(&ok);
    if (!ok || idleSeconds < 1) {
        std::fprintf(stderr, "tolvane-search: --idle-seconds takes a whole number from 1 up.\n");
        return 2;
    }

    LinkStore store = LinkStore::forUser(QString());
    LinkActivation activation(&store);
    KRunnerRunner::registerTypes();
    KRunnerRunner runner(&store, &activation);
    GnomeSearchProvider provider(&store, &activation);

    QTimer idleTimer;
    idleTimer.setSingleShot(true);
    idleTimer.setInterval(idleSeconds * 1000);
    QObject::connect(&idleTimer, &QTimer::timeout, &app, &QCoreApplication::quit);
    QObject::connect(&runner, &KRunnerRunner::used, &idleTimer, qOverload<>(&QTimer::start));
    QObject::connect(&provider, &GnomeSearchProvider::used, &idleTimer, qOverload<>(&QTimer::start));

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "tolvane-search: no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    const auto exported = QDBusConnection::ExportAllSlots;
    if (!bus.registerObject(QStringLiteral("/runner"), &runner, exported)
        || !bus.registerObject(QStringLiteral("/org/tolvane/Search/SearchProvider"), &provider, exported)) {
        std::fprintf(stderr, "tolvane-search: could not offer its objects on the session bus.\n");
        return 1;
    }
    if (!bus.registerService(QStringLiteral("org.tolvane.Search"))) {
        std::fprintf(stderr, "tolvane-search: org.tolvane.Search is taken: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    // A bus that goes (the session ends) takes the service with it.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                QStringLiteral("Disconnected"), &app, SLOT(quit()));
    idleTimer.start();
    return app.exec();
}

// The real host process on a virtual display, driven from outside with
// xdotool as a user drives it: a link opened from the links dialog, by each
// gesture, and then the host ending, with --execute or from its window's
// menu. The host must end as asked, with exit status 0: code of the package
// still called after the package is unloaded (a timer, a process's
// connection, a string) shows here as a crash at quit, and under
// AddressSanitizer as its report.
#include "linkdialog.h"
#include "linkfiles.h"
#include "linkform.h"
#include "virtualdisplay.h"

#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QByteArray Links = anchor() + "\r\nTwo|http://two.example/\r\nThree|http://three.example/\r\n";

// Where things are in the dialog, in its own pixels: it has a fixed size and
// layout, so a dialog made here shows them where the host's does.
struct DialogMap
{
    QPoint jumpButton;
    QPoint row[3];
};

// What the user does in the host's dialog, and what the test does beside.
struct Scene
{
    const VirtualDisplay &display;
    QString dialog;
    QString linksFile;
    DialogMap map;
};
using Gesture = std::function<void(const Scene &)>;

Gesture keys(const QStringList &keys)
{
    return [keys](const Scene &scene) { scene.display.keys(scene.dialog, keys); };
}

} // namespace

Q_DECLARE_METATYPE(Gesture)

class TestHostJump : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void jumpThenTheHostEnds_data();
    void jumpThenTheHostEnds();

private:
    bool installHost();
    void installOpener(const QString &answerAfter);
    bool startHost(const QStringList &arguments);
    QString hostSaid();
    QStringList opened() const;

    VirtualDisplay m_display;
    DialogMap m_map;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bin;
    QProcess m_host;
};

void TestHostJump::initTestCase()
{
    const QString missing = VirtualDisplay::missingPrograms({QStringLiteral("Xvfb"), QStringLiteral("xdotool")});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY2(m_display.start(), "Xvfb did not start");

    LinkDialogInitialization();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VdTolvane.dat"));
    QVERIFY(writeAll(file, Links));
    TLinkForm form(file);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    m_map.jumpButton = form.findChild<QPushButton *>(QStringLiteral("btnJump"))->geometry().center();
    auto *list = form.findChild<QListView *>(QStringLiteral("lbLinks"));
    for (int row = 0; row < 3; ++row) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QVERIFY(rect.isValid());
        m_map.row[row] = list->viewport()->mapTo(&form, rect.center());
    }
}

void TestHostJump::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(installHost());
}

void TestHostJump::cleanup()
{
    EndProcess(&m_host);
    m_dir.reset();
}

// A copy of the host with its runtime and package, and the links file
// beside it, as a portable copy keeps it.
bool TestHostJump::installHost()
{
    m_bin = m_dir->filePath(QStringLiteral("bin"));
    if (!QDir().mkpath(m_bin + QStringLiteral("/packages")) || !QDir().mkpath(m_dir->filePath(QStringLiteral("opener"))))
        return false;
    const QDir buildBin = QFileInfo(QStringLiteral(HOST_PATH)).dir();
    QStringList files = buildBin.entryList({QStringLiteral("libhostrt.so*")}, QDir::Files);
    files.append(QStringLiteral("tolvane-host"));
    for (const QString &name : files) {
        if (!QFile::copy(buildBin.filePath(name), m_bin + QLatin1Char('/') + name))
            return false;
    }
    return QFile::copy(QStringLiteral(VDLINKSEXPERT_PATH), m_bin + QStringLiteral("/packages/VdLinksExpert.so"))
           && writeAll(m_bin + QStringLiteral("/VdTolvane.dat"), Links);
}

// The desktop's opener: notes each link, and answers after a while.
void TestHostJump::installOpener(const QString &answerAfter)
{
    const QString path = m_dir->filePath(QStringLiteral("opener/xdg-open"));
    QVERIFY(writeAll(path, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\nsleep "
                               + answerAfter.toLatin1() + "\necho 'words on stderr' >&2\n"));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

bool TestHostJump::startHost(const QStringList &arguments)
{
    QProcessEnvironment env = m_display.environment();
    env.insert(QStringLiteral("PATH"), m_dir->filePath(QStringLiteral("opener")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->path());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_host.setProcessEnvironment(env);
    m_host.setStandardOutputFile(QProcess::nullDevice());
    m_host.start(m_bin + QStringLiteral("/tolvane-host"),
                 QStringList{QStringLiteral("--package"), m_bin + QStringLiteral("/packages/VdLinksExpert.so")} + arguments);
    return m_host.waitForStarted();
}

QString TestHostJump::hostSaid()
{
    return QString::fromLocal8Bit(m_host.readAllStandardError());
}

QStringList TestHostJump::opened() const
{
    return QString::fromUtf8(readAll(m_dir->filePath(QStringLiteral("opener/opened"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestHostJump::jumpThenTheHostEnds_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<Gesture>("gesture");
    // How long the opener takes to answer: longer than the dialog waits
    // leaves it running when the dialog closes and when the host ends.
    QTest::addColumn<QString>("answerAfter");
    QTest::addColumn<QString>("url");

    const Gesture enter = keys({QStringLiteral("Down"), QStringLiteral("Return")});
    const Gesture button = [](const Scene &scene) {
        scene.display.keys(scene.dialog, {QStringLiteral("Down")});
        scene.display.click(scene.dialog, scene.map.jumpButton);
    };
    const Gesture doubleClick = [](const Scene &scene) { scene.display.click(scene.dialog, scene.map.row[2], 2); };
    const Gesture filtered = keys({QStringLiteral("t"), QStringLiteral("h"), QStringLiteral("r"), QStringLiteral("Return")});
    // A save leaves the old file to be let go on a thread of the store's.
    const Gesture afterInsert = [](const Scene &scene) {
        scene.display.keys(scene.dialog, {QStringLiteral("Insert")});
        const QString prompt = scene.display.waitForWindow(QStringLiteral("^New Delphi Link"), 20000);
        QVERIFY2(!prompt.isEmpty(), "no URL prompt");
        scene.display.type(prompt, QStringLiteral("http://new.example/"));
        scene.display.keys(prompt, {QStringLiteral("Return")});
        const QString description = scene.display.waitForWindow(QStringLiteral("^http://new\\.example/"), 20000);
        QVERIFY2(!description.isEmpty(), "no description prompt");
        scene.display.type(description, QStringLiteral("New"));
        scene.display.keys(description, {QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(readAll(scene.linksFile).contains("New|http://new.example/"), 20000);
        QVERIFY(scene.display.waitForNoWindow(QStringLiteral("^http://new\\.example/")));
        scene.display.keys(scene.dialog, {QStringLiteral("n"), QStringLiteral("e"), QStringLiteral("w"), QStringLiteral("Return")});
    };
    // The dialog's watcher is still settling a change on disk at the Jump.
    const Gesture afterChangeOnDisk = [](const Scene &scene) {
        QVERIFY(writeAll(scene.linksFile, Links + "Four|http://four.example/\r\n"));
        scene.display.keys(scene.dialog, {QStringLiteral("Down"), QStringLiteral("Return")});
    };

    const QString two = QStringLiteral("http://two.example/");
    for (const bool fromMenu : {false, true}) {
        const char *how = fromMenu ? "menu" : "--execute";
        QTest::addRow("%s, Enter", how) << fromMenu << enter << QStringLiteral("0") << two;
        QTest::addRow("%s, Enter, the opener still busy at the end", how) << fromMenu << enter << QStringLiteral("6") << two;
        QTest::addRow("%s, Jump button", how) << fromMenu << button << QStringLiteral("0") << two;
        QTest::addRow("%s, double click", how) << fromMenu << doubleClick << QStringLiteral("0")
                                              << QStringLiteral("http://three.example/");
    }
    QTest::newRow("--execute, Enter after a filter")
        << false << filtered << QStringLiteral("0") << QStringLiteral("http://three.example/");
    QTest::newRow("--execute, Enter after an Insert") << false << afterInsert << QStringLiteral("0")
                                                      << QStringLiteral("http://new.example/");
    QTest::newRow("--execute, Enter as the file changes on disk") << false << afterChangeOnDisk << QStringLiteral("0") << two;
}

void TestHostJump::jumpThenTheHostEnds()
{
    QFETCH(bool, fromMenu);
    QFETCH(Gesture, gesture);
    QFETCH(QString, answerAfter);
    QFETCH(QString, url);
    installOpener(answerAfter);

    const QStringList execute{QStringLiteral("--execute"), QStringLiteral("VandrellTolvane.Expert")};
    QVERIFY2(startHost(fromMenu ? QStringList() : execute), "the host did not start");
    QString hostWindow;
    if (fromMenu) {
        hostWindow = m_display.waitForWindow(QStringLiteral("^Tolvane Host$"));
        QVERIFY2(!hostWindow.isEmpty(), qPrintable(hostSaid()));
        QTest::qWait(500);
        m_display.keys(hostWindow, {QStringLiteral("alt+h"), QStringLiteral("t")});
    }
    const QString dialog = m_display.waitForWindow(QStringLiteral("^Tolvane$"));
    QVERIFY2(!dialog.isEmpty(), qPrintable(QStringLiteral("no links dialog: ") + hostSaid()));
    QTest::qWait(300);

    gesture({m_display, dialog, m_bin + QStringLiteral("/VdTolvane.dat"), m_map});
    QVERIFY2(m_display.waitForNoWindow(QStringLiteral("^Tolvane$")), "the dialog did not close");
    QTRY_COMPARE_WITH_TIMEOUT(opened(), QStringList{url}, 10000);
    if (fromMenu)
        m_display.keys(hostWindow, {QStringLiteral("ctrl+q")});

    QVERIFY2(m_host.state() == QProcess::NotRunning || m_host.waitForFinished(60000), "the host did not end");
    const QString said = hostSaid();
    QVERIFY2(m_host.exitStatus() == QProcess::NormalExit, qPrintable(QStringLiteral("the host crashed: ") + said));
    QVERIFY2(m_host.exitCode() == 0, qPrintable(QStringLiteral("exit status %1: %2").arg(m_host.exitCode()).arg(said)));
}

QTEST_MAIN(TestHostJump)
#include "tst_hostjump.moc"

// Kate with the plugin enabled, from the build folder, on a virtual display:
// a user's Tools > Tolvane opens the links dialog on the shared file, at
// normal and at double DPI, and a link opened from it leaves Kate to quit
// as it should. Driven from outside with xdotool, as a user would.
#include "linkdialog.h"
#include "linkfilename.h"
#include "linkfiles.h"
#include "linkform.h"
#include "virtualdisplay.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QByteArray SharedList = anchor() + "\r\nShared|http://shared.example/\r\nCustom|tolvanetest:jump\r\n";

} // namespace

class TestKatePlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void toolsMenuOpensTheDialogOnTheSharedFile_data();
    void toolsMenuOpensTheDialogOnTheSharedFile();
    void jumpThenQuit();

private:
    bool startKate();
    QString openDialog();
    QString kateWindow() const;
    QString transientFor(const QString &window) const;
    QString homeFile(const QString &name) const { return m_home->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_home;
    VirtualDisplay m_display;
    QProcess m_kate;
    QSize m_formSize;
};

void TestKatePlugin::initTestCase()
{
    const QString missing = VirtualDisplay::missingPrograms(
        {QStringLiteral("kate"), QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("xprop")});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // The dialog's own size, unscaled, as the form sets it.
    LinkDialogInitialization();
    QTemporaryDir dir;
    LinkFileName = dir.filePath(QStringLiteral("VdTolvane.dat"));
    TLinkForm form(LinkFileName);
    m_formSize = form.size();
    QVERIFY(!m_formSize.isEmpty());
}

void TestKatePlugin::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    for (const char *folder : {"data/kate/sessions", "data/tolvane", "data/applications", "config", "cache", "runtime"})
        QVERIFY(QDir(m_home->path()).mkpath(QLatin1String(folder)));
    QVERIFY(QFile::setPermissions(homeFile(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Kate enables plugins per session.
    QVERIFY(writeAll(homeFile(QStringLiteral("data/kate/sessions/tolvane.katesession")),
                     "[Kate Plugins]\ntolvaneplugin=true\n"));
    QVERIFY(writeAll(homeFile(QStringLiteral("data/tolvane/VdTolvane.dat")), SharedList));
    // The user's program for "tolvanetest:" links, which KIO starts for the
    // editor: it notes the link it is given.
    const QString handler = homeFile(QStringLiteral("handler"));
    QVERIFY(writeAll(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/handled\"\n"));
    QVERIFY(QFile::setPermissions(handler, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(writeAll(homeFile(QStringLiteral("data/applications/tolvanetest.desktop")),
                     "[Desktop Entry]\nType=Application\nName=Tolvane test links\nExec=" + QFile::encodeName(handler)
                         + " %u\nMimeType=x-scheme-handler/tolvanetest;\nNoDisplay=true\n"));
    QVERIFY(writeAll(homeFile(QStringLiteral("config/mimeapps.list")),
                     "[Default Applications]\nx-scheme-handler/tolvanetest=tolvanetest.desktop\n"));
}

void TestKatePlugin::cleanup()
{
    EndProcess(&m_kate);
    m_display.stop();
    m_home.reset();
}

bool TestKatePlugin::startKate()
{
    QProcessEnvironment env = m_display.environment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const QString home = m_home->path();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    // The plugin from the build folder, as bin/ktexteditor/tolvaneplugin.so.
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(PLUGINS_DIR));
    m_kate.setProcessEnvironment(env);
    m_kate.setWorkingDirectory(home);
    m_kate.setStandardOutputFile(QProcess::nullDevice());
    m_kate.start(QStringLiteral("kate"), {QStringLiteral("-s"), QStringLiteral("tolvane")});
    return m_kate.waitForStarted();
}

// Tools > Tolvane, as a user opens it; the dialog's window, or empty.
QString TestKatePlugin::openDialog()
{
    if (m_display.waitForWindow(QStringLiteral("^(.* — )?Kate$")).isEmpty())
        return {};
    QTest::qWait(500);
    const QString kate = kateWindow();
    QString dialog;
    for (int attempt = 0; attempt < 5 && dialog.isEmpty(); ++attempt) {
        m_display.keys(kate, {QStringLiteral("alt+t")});
        QTest::qWait(500);
        m_display.xdotool({QStringLiteral("key"), QStringLiteral("t")});
        dialog = m_display.waitForWindow(QStringLiteral("^Tolvane"), 10000);
    }
    return dialog;
}

// Kate's main window: the largest of its windows (Qt also makes a 1x1
// client leader, and menus are windows of their own).
QString TestKatePlugin::kateWindow() const
{
    QString largest;
    int largestArea = 0;
    const QString found = m_display.xdotool({QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("^kate$")});
    for (const QString &window : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QSize size = m_display.windowSize(window);
        if (size.width() * size.height() > largestArea) {
            largest = window;
            largestArea = size.width() * size.height();
        }
    }
    return largest;
}

// The window that owns a dialog, as X sees it; decimal like xdotool's IDs.
QString TestKatePlugin::transientFor(const QString &window) const
{
    QProcess xprop;
    xprop.setProcessEnvironment(m_display.environment());
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_TRANSIENT_FOR")});
    if (!xprop.waitForFinished(10000))
        return {};
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput()).trimmed();
    bool ok = false;
    const qulonglong id = out.section(QLatin1Char('#'), -1).trimmed().toULongLong(&ok, 16);
    return ok ? QString::number(id) : QString();
}

void TestKatePlugin::toolsMenuOpensTheDialogOnTheSharedFile_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 dpi") << 96;
    // Qt 5 without high-DPI scaling would draw the fixed-size dialog clipped.
    QTest::newRow("192 dpi") << 192;
}

void TestKatePlugin::toolsMenuOpensTheDialogOnTheSharedFile()
{
    QFETCH(int, dpi);
    QVERIFY2(m_display.start(dpi), "Xvfb did not start");
    QVERIFY2(startKate(), "Kate did not start");
    const QString dialog = openDialog();
    QVERIFY2(!dialog.isEmpty(), "Tools > Tolvane showed no dialog");
    // Scaled as a whole, not clipped, and owned by the editor's window.
    QCOMPARE(m_display.windowSize(dialog), m_formSize * dpi / 96);
    QCOMPARE(transientFor(dialog), kateWindow());

    // Its list is the shared file's: a link added here lands there, after the
    // links already in it.
    m_display.keys(dialog, {QStringLiteral("Insert")});
    const QString urlPrompt = m_display.waitForWindow(QStringLiteral("^New Delphi Link"), 20000);
    QVERIFY2(!urlPrompt.isEmpty(), "no URL prompt");
    m_display.type(urlPrompt, QStringLiteral("http://kate.example/"));
    m_display.keys(urlPrompt, {QStringLiteral("Return")});
    // The description prompt is captioned with the URL.
    const QString descriptionPrompt = m_display.waitForWindow(QStringLiteral("^http://kate\\.example/"), 20000);
    QVERIFY2(!descriptionPrompt.isEmpty(), "no description prompt");
    m_display.type(descriptionPrompt, QStringLiteral("From Kate"));
    m_display.keys(descriptionPrompt, {QStringLiteral("Return")});
    QTRY_COMPARE_WITH_TIMEOUT(readAll(homeFile(QStringLiteral("data/tolvane/VdTolvane.dat"))),
                              anchor() + "\r\nFrom Kate|http://kate.example/" + SharedList.mid(anchor().size()), 20000);

    m_display.keys(dialog, {QStringLiteral("Escape")});
    QVERIFY2(m_display.waitForNoWindow(QStringLiteral("^Tolvane")), "the dialog did not close");
}

void TestKatePlugin::jumpThenQuit()
{
    QVERIFY2(m_display.start(), "Xvfb did not start");
    QVERIFY2(startKate(), "Kate did not start");
    const QString dialog = openDialog();
    QVERIFY2(!dialog.isEmpty(), "Tools > Tolvane showed no dialog");
    m_display.keys(dialog, {QStringLiteral("End"), QStringLiteral("Return")});
    QVERIFY2(m_display.waitForNoWindow(QStringLiteral("^Tolvane")), "the dialog did not close");
    QTRY_COMPARE_WITH_TIMEOUT(readAll(homeFile(QStringLiteral("handled"))), QByteArray("tolvanetest:jump\n"), 20000);

    // Quit at once, while what the dialog left may still be pending.
    m_display.keys(kateWindow(), {QStringLiteral("ctrl+q")});
    QVERIFY2(m_kate.state() == QProcess::NotRunning || m_kate.waitForFinished(60000), "Kate did not quit");
    const QString said = QString::fromLocal8Bit(m_kate.readAllStandardError()).right(4000);
    QVERIFY2(m_kate.exitStatus() == QProcess::NormalExit, qPrintable(QStringLiteral("Kate crashed: ") + said));
    QVERIFY2(m_kate.exitCode() == 0, qPrintable(QStringLiteral("exit status %1: %2").arg(m_kate.exitCode()).arg(said)));
}

QTEST_MAIN(TestKatePlugin)
#include "tst_kateplugin.moc"

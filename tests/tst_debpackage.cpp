// The Debian package this build makes (CTest has CPack write it first): what
// it holds, what it depends on, that lintian finds no error, that the host
// extracted from its package runs from there with its package found, and
// that the menu entry, the manual and the README tell a user what they need.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Dist = QStringLiteral(DIST_DIR);
// The package this build makes; the other build checks the other.
const QString Tested = QStringLiteral(DEB_NAME);
const QString Host = QStringLiteral("tolvane");

bool tested(const QString &package)
{
    return package == Tested;
}

// Result of one finished program. exitCode stays -1 when the program did not start, timed out or
// crashed, so every check for exit code 0 fails then.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to 300000 ms (five minutes) and reads both outputs as UTF-8 only after the process has
// ended. On a timeout, a crash or a failure to start, it returns the default Run with empty out
// and err.
Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The browser extension's files, under `folder`.
QStringList extension(const QString &folder)
{
    QStringList files;
    // Each path is appended to folder as it stands, so folder must end with a slash:
    // "./usr/share/tolvane/browser/chromium/" gives
    // "./usr/share/tolvane/browser/chromium/manifest.json".
    for (const char *file : {"manifest.json", "popup.html", "popup.css", "popup.js", "nativelinks.js",
                             "icons/icon-16.png", "icons/icon-32.png", "icons/icon-48.png", "icons/icon-128.png"})
        files.append(folder + QLatin1String(file));
    return files;
}

// The one package of that name in dist/; empty when there is not exactly one.
QString debFile(const QString &name)
{
    // The pattern needs an underscore right after the name, so "tolvane" matches tolvane_….deb but
    // not tolvane-ktexteditor-plugin_….deb.
    const QStringList files = QDir(Dist).entryList({name + QStringLiteral("_*.deb")}, QDir::Files);
    // Zero matches and two or more matches both give an empty string. Callers treat that as a
    // failure.
    return files.size() == 1 ? QDir(Dist).filePath(files.first()) : QString();
}

} // namespace

// Host-only tests share one extraction of the host's package. Tests for the package this build
// does not make either skip or have no data rows.
class TestDebPackage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contents_data();
    void contents();
    void dependencies_data();
    void dependencies();
    void lintianFindsNoError_data();
    void lintianFindsNoError();
    void extractedHostListsItsPackage();
    void browserHostManifestsLetOnlyOurExtensionIn();
    void desktopSearchFilesNameTheInstalledService();
    void menuEntryOpensTheLinksDialog();
    void manualListsTheKeys();
    void readmeIsShipped();
    void extractedCommandListsTheLinksWithoutADisplay();

private:
    // The host's package unpacked into m_root, or false.
    bool extractHost();
    // Removed with the test object, so the extracted tree lasts for all of the host tests.
    QTemporaryDir m_root;
    // Set only after a successful extraction, so a failed attempt is tried again by the next test
    // that asks.
    bool m_extracted = false;
};

// Runs dpkg-deb -x at most once per test object. An empty package path or an invalid temporary
// folder ends the check before any program is run.
bool TestDebPackage::extractHost()
{
    if (m_extracted)
        return true;
    const QString deb = debFile(Host);
    m_extracted = !deb.isEmpty() && m_root.isValid()
                  && run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, m_root.path()}).exitCode == 0;
    return m_extracted;
}

void TestDebPackage::contents_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QStringList>("files");
    // Paths relative to the package's documentation folder. They are the README and the pictures
    // it refers to.
    const QStringList readme{QStringLiteral("README.md"), QStringLiteral("docs/context-menu.png"),
                             QStringLiteral("docs/dialog.png"), QStringLiteral("docs/filter.png"),
                             QStringLiteral("docs/kate-dialog.png"), QStringLiteral("docs/browser-popup-chromium.png"),
                             QStringLiteral("docs/browser-popup-firefox.png"),
                             QStringLiteral("docs/icons-and-findings.png")};
    const auto docs = [&readme](const QString &package) {
        QStringList files;
        for (const QString &file : readme)
            files.append(QStringLiteral("./usr/share/doc/%1/%2").arg(package, file));
        return files;
    };
    // Only the package built here gets a row. The other build checks the other package, so its
    // file missing from dist/ is not a failure.
    if (tested(Host))
    QTest::newRow("host") << QStringLiteral("tolvane")
                          << docs(Host) + QStringList{QStringLiteral("./usr/bin/tolvane-host"),
                                         QStringLiteral("./usr/bin/tolvane"),
                                         QStringLiteral("./usr/share/man/man1/tolvane.1.gz"),
                                         QStringLiteral("./usr/share/bash-completion/completions/tolvane"),
                                         QStringLiteral("./usr/lib/tolvane/libhostrt.so"),
                                         QStringLiteral("./usr/lib/tolvane/packages/VdLinksExpert.so"),
                                         QStringLiteral("./usr/share/applications/tolvane-host.desktop"),
                                         QStringLiteral("./usr/share/icons/hicolor/scalable/apps/tolvane-host.svg"),
                                         QStringLiteral("./usr/share/man/man1/tolvane-host.1.gz"),
                                         QStringLiteral("./usr/share/doc/tolvane/copyright"),
                                         QStringLiteral("./usr/share/doc/tolvane/changelog.gz"),
                                         QStringLiteral("./usr/lib/tolvane/tolvane-native-host"),
                                         QStringLiteral("./etc/chromium/native-messaging-hosts/tolvane.json"),
                                         QStringLiteral("./usr/lib/mozilla/native-messaging-hosts/tolvane.json"),
                                         QStringLiteral("./usr/share/tolvane/browser/tolvane.xpi"),
                                         QStringLiteral("./usr/lib/tolvane/tolvane-search"),
                                         QStringLiteral("./usr/share/dbus-1/services/org.tolvane.Search.service"),
                                         QStringLiteral("./usr/share/krunner/dbusplugins/tolvane.desktop"),
                                         QStringLiteral("./usr/share/gnome-shell/search-providers/tolvane-search-provider.ini")}
                                         + extension(QStringLiteral("./usr/share/tolvane/browser/chromium/"));
    if (tested(QStringLiteral("tolvane-ktexteditor-plugin")))
    QTest::newRow("editor plugin")
        << QStringLiteral("tolvane-ktexteditor-plugin")
        << docs(QStringLiteral("tolvane-ktexteditor-plugin")) + QStringList{QStringLiteral("./usr/lib/x86_64-linux-gnu/qt5/plugins/ktexteditor/tolvaneplugin.so"),
                       QStringLiteral("./usr/share/doc/tolvane-ktexteditor-plugin/copyright"),
                       QStringLiteral("./usr/share/doc/tolvane-ktexteditor-plugin/changelog.gz")};
}

void TestDebPackage::contents()
{
    QFETCH(QString, package);
    QFETCH(QStringList, files);
    const QString deb = debFile(package);
    QVERIFY2(!deb.isEmpty(), qPrintable(QStringLiteral("no %1 package in %2").arg(package, Dist)));

    // dpkg-deb -c prints a tar-style listing. The last space-separated field of each line is taken
    // as the path.
    const Run r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
    QCOMPARE(r.exitCode, 0);
    QStringList listed;
    // Lines ending in '/' are folders and are skipped, so only files are compared.
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.endsWith(QLatin1Char('/')))
            listed.append(line.section(QLatin1Char(' '), -1));
    }
    // Sorting both lists makes the comparison independent of order. It stays exact: an extra file
    // fails the test as much as a missing one.
    listed.sort();
    files.sort();
    QCOMPARE(listed, files);
}

void TestDebPackage::dependencies_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QStringList>("needed");
    // Computed from the binaries, and what they cannot show: Qt's platform
    // plugins and what opens the links (xdg-open, KIO's workers).
    if (tested(Host))
    QTest::newRow("host") << QStringLiteral("tolvane")
                          << QStringList{QStringLiteral("libqt6widgets6"), QStringLiteral("libc6"),
                                         QStringLiteral("libqt6network6"), QStringLiteral("libxml2"),
                                         QStringLiteral("qt6-qpa-plugins"), QStringLiteral("xdg-utils")};
    if (tested(QStringLiteral("tolvane-ktexteditor-plugin")))
    QTest::newRow("editor plugin") << QStringLiteral("tolvane-ktexteditor-plugin")
                                   << QStringList{QStringLiteral("libkf5texteditor5"), QStringLiteral("libqt5widgets5"),
                                                  QStringLiteral("libkf5kiogui5"), QStringLiteral("kio")};
}

void TestDebPackage::dependencies()
{
    QFETCH(QString, package);
    QFETCH(QStringList, needed);
    const QString deb = debFile(package);
    QVERIFY(!deb.isEmpty());
    // dpkg-deb -f prints only the value of the Depends field, with entries separated by commas,
    // each a name that may be followed by a space and a version constraint.
    const Run r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
    QCOMPARE(r.exitCode, 0);
    QStringList depends;
    for (const QString &entry : r.out.split(QLatin1Char(','), Qt::SkipEmptyParts))
        depends.append(entry.trimmed().section(QLatin1Char(' '), 0, 0));
    // A subset check: dependencies beyond the needed ones are allowed.
    for (const QString &name : needed)
        QVERIFY2(depends.contains(name), qPrintable(name + QStringLiteral(" missing from: ") + r.out));
}

void TestDebPackage::lintianFindsNoError_data()
{
    QTest::addColumn<QString>("package");
    // One row, named after the package this build made.
    QTest::newRow(qPrintable(Tested)) << Tested;
}

void TestDebPackage::lintianFindsNoError()
{
    QFETCH(QString, package);
    const QString deb = debFile(package);
    QVERIFY(!deb.isEmpty());
    // Both must hold: lintian exits with 0, and no line of its output carries an error tag "E: ".
    // On failure, the output is shown.
    const Run r = run(QStringLiteral("lintian"), {deb});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(!r.out.contains(QLatin1String("E: ")), qPrintable(r.out));
}

void TestDebPackage::extractedHostListsItsPackage()
{
    if (!tested(Host))
        QSKIP("the host's package is made by the Qt 6 build");
    QVERIFY(extractHost());
    const QTemporaryDir &root = m_root;

    // Stripped, and found from the executable: no build folder involved.
    const Run file = run(QStringLiteral("file"), {QStringLiteral("-b"), root.filePath(QStringLiteral("usr/bin/tolvane-host"))});
    QVERIFY2(file.out.contains(QLatin1String(", stripped")), qPrintable(file.out));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display, no library path and no plugin path, the host can only find its runtime and
    // Qt's plugins from where its executable lies. It also has to work without a screen.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "LD_LIBRARY_PATH", "QT_PLUGIN_PATH"})
        env.remove(QLatin1String(name));
    const Run r = run(root.filePath(QStringLiteral("usr/bin/tolvane-host")), {QStringLiteral("--list")}, env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The expected path of the package inside the extracted tree, passed through QDir so it has
    // the form the host prints.
    const QString package = QDir(root.filePath(QStringLiteral("usr/lib/tolvane/packages/VdLinksExpert.so"))).path();
    // The first line must name the package under m_root, not under /usr. This shows the host found
    // it next to itself.
    QVERIFY2(r.out.startsWith(QStringLiteral("Package %1\n").arg(package)), qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QLatin1String("Expert VandrellTolvane.Expert\n")), qPrintable(r.out));
    // Any warning on stderr fails the test, even when the listing is right.
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
}

void TestDebPackage::browserHostManifestsLetOnlyOurExtensionIn()
{
    if (!tested(Host))
        QSKIP("the host's package is made by the Qt 6 build");
    QVERIFY(extractHost());
    const QTemporaryDir &root = m_root;
    // Gives an empty object when the file is missing or is not a JSON object. The comparisons
    // below then fail instead of crashing.
    const auto json = [&](const QString &file) {
        QFile f(root.filePath(file));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    };
    const QJsonObject chromium = json(QStringLiteral("etc/chromium/native-messaging-hosts/tolvane.json"));
    const QJsonObject firefox = json(QStringLiteral("usr/lib/mozilla/native-messaging-hosts/tolvane.json"));
    const QString hostPath = QStringLiteral("/usr/lib/tolvane/tolvane-native-host");
    // Both browsers must reach the same host: the same name, stdio, and the absolute path it is
    // installed at.
    for (const QJsonObject &manifest : {chromium, firefox}) {
        QCOMPARE(manifest.value(QStringLiteral("name")).toString(), QStringLiteral("tolvane"));
        QCOMPARE(manifest.value(QStringLiteral("type")).toString(), QStringLiteral("stdio"));
        QCOMPARE(manifest.value(QStringLiteral("path")).toString(), hostPath);
    }
    // mid(1) drops the leading slash, so the path is looked up inside the extracted tree rather
    // than on the test machine.
    QVERIFY(QFileInfo(root.filePath(hostPath.mid(1))).isExecutable());

    // Chromium's ID for an unpacked extension comes from the key in its
    // manifest: the first 16 bytes of its SHA-256, each nibble a letter a-p.
    const QJsonObject extension = json(QStringLiteral("usr/share/tolvane/browser/chromium/manifest.json"));
    const QByteArray key = QByteArray::fromBase64(extension.value(QStringLiteral("key")).toString().toLatin1());
    QVERIFY(!key.isEmpty());
    QString id;
    // 16 bytes give 32 hex characters, and each becomes a letter: '0' gives 'a', '9' gives 'j',
    // 'a' (10) gives 'k' and 'f' (15) gives 'p'. The ID is therefore 32 letters a-p.
    for (const char nibble : QCryptographicHash::hash(key, QCryptographicHash::Sha256).left(16).toHex())
        id += QChar(u'a' + QByteArray(1, nibble).toInt(nullptr, 16));
    // Exactly one origin, written with the trailing slash.
    QCOMPARE(chromium.value(QStringLiteral("allowed_origins")).toArray(),
             QJsonArray{QStringLiteral("chrome-extension://%1/").arg(id)});

    // Firefox takes the .xpi's own ID.
    const Run xpi = run(QStringLiteral("unzip"), {QStringLiteral("-p"),
                                                  root.filePath(QStringLiteral("usr/share/tolvane/browser/tolvane.xpi")),
                                                  QStringLiteral("manifest.json")});
    QCOMPARE(xpi.exitCode, 0);
    const QJsonObject packed = QJsonDocument::fromJson(xpi.out.toUtf8()).object();
    // The packed manifest must equal the unpacked Chromium one, so both browsers get the same
    // extension.
    QCOMPARE(packed, extension);
    // Each missing level yields an undefined value, so a missing ID becomes an empty string and
    // the next check fails.
    const QString geckoId = packed[QStringLiteral("browser_specific_settings")][QStringLiteral("gecko")][QStringLiteral("id")].toString();
    QVERIFY(!geckoId.isEmpty());
    QCOMPARE(firefox.value(QStringLiteral("allowed_extensions")).toArray(), QJsonArray{geckoId});
    // Only the tab the user asks about, and the host.
    QCOMPARE(extension.value(QStringLiteral("permissions")).toArray(),
             (QJsonArray{QStringLiteral("activeTab"), QStringLiteral("nativeMessaging")}));
    // Besides the permission list, the extension must ask for no host permissions at all.
    QVERIFY(!extension.contains(QStringLiteral("host_permissions")));
}

void TestDebPackage::desktopSearchFilesNameTheInstalledService()
{
    if (!tested(Host))
        QSKIP("the host's package is made by the Qt 6 build");
    QVERIFY(extractHost());
    const QTemporaryDir &root = m_root;
    // Empty text when the file cannot be read, so every contains() check below fails.
    const auto text = [&](const QString &file) {
        QFile f(root.filePath(file));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // The bus starts the installed service by the name both desktops ask for.
    const QString activation = text(QStringLiteral("usr/share/dbus-1/services/org.tolvane.Search.service"));
    // The trailing "\n" makes each check match a whole value. "Name=org.tolvane.SearchX" would not
    // pass, and a key on the last line needs a final newline.
    QVERIFY2(activation.contains(QLatin1String("Name=org.tolvane.Search\n")), qPrintable(activation));
    QVERIFY2(activation.contains(QLatin1String("Exec=/usr/lib/tolvane/tolvane-search\n")), qPrintable(activation));
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("usr/lib/tolvane/tolvane-search"))).isExecutable());
    const QString runner = text(QStringLiteral("usr/share/krunner/dbusplugins/tolvane.desktop"));
    QVERIFY(runner.contains(QLatin1String("X-Plasma-DBusRunner-Service=org.tolvane.Search\n")));
    QVERIFY(runner.contains(QLatin1String("X-Plasma-DBusRunner-Path=/runner\n")));
    const QString provider = text(QStringLiteral("usr/share/gnome-shell/search-providers/tolvane-search-provider.ini"));
    QVERIFY(provider.contains(QLatin1String("BusName=org.tolvane.Search\n")));
    QVERIFY(provider.contains(QLatin1String("ObjectPath=/org/tolvane/Search/SearchProvider\n")));
    // GNOME shows the provider under the desktop file it names.
    QVERIFY(provider.contains(QLatin1String("DesktopId=tolvane-host.desktop\n")));
    // The DesktopId must point to a file that the package really installs.
    QVERIFY(QFileInfo::exists(root.filePath(QStringLiteral("usr/share/applications/tolvane-host.desktop"))));
}

void TestDebPackage::menuEntryOpensTheLinksDialog()
{
    if (!tested(Host))
        QSKIP("the host's package is made by the Qt 6 build");
    QVERIFY(extractHost());
    QFile entry(m_root.filePath(QStringLiteral("usr/share/applications/tolvane-host.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    // Lines are compared whole, so leading or trailing spaces make a line count as missing.
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    // The links dialog itself; the host's window as the entry's action.
    const qsizetype action = lines.indexOf(QStringLiteral("[Desktop Action host]"));
    const qsizetype dialog = lines.indexOf(QStringLiteral("Exec=tolvane-host --execute VandrellTolvane.Expert"));
    QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
    // indexOf gives -1 for a missing line. dialog > 0 fails when the dialog's Exec line is missing
    // or is the first line, and action > dialog fails when the action section is missing or comes
    // first.
    QVERIFY(dialog > 0 && action > dialog);
    QVERIFY(lines.indexOf(QStringLiteral("Name=Tolvane")) < action);
    QVERIFY(lines.contains(QStringLiteral("Actions=host;")));
    // The exact "Exec=tolvane-host" line must come after the action header, so it is the action's
    // command and not the entry's.
    QVERIFY(lines.indexOf(QStringLiteral("Exec=tolvane-host")) > action);
}

void TestDebPackage::manualListsTheKeys()
{
    if (!tested(Host))
        QSKIP("the host's package is made by the Qt 6 build");
    QVERIFY(extractHost());
    // -l reads the given file rather than searching the manual path. -P cat keeps a pager from
    // waiting for input.
    const Run man = run(QStringLiteral("man"), {QStringLiteral("-l"), QStringLiteral("-P"), QStringLiteral("cat"),
                                                m_root.filePath(QStringLiteral("usr/share/man/man1/tolvane-host.1.gz"))});
    QCOMPARE(man.exitCode, 0);
    const qsizetype keys = man.out.indexOf(QLatin1String("\nKEYS\n"));
    QVERIFY2(keys > 0, qPrintable(man.out));
    // The text from "\nKEYS\n" up to "\nEXIT STATUS\n". If that heading is missing, the length is
    // negative and mid() takes the rest of the page.
    const QString section = man.out.mid(keys, man.out.indexOf(QLatin1String("\nEXIT STATUS\n")) - keys);
    // Each key name only has to appear somewhere in that section.
    for (const char *name : {"Enter", "Shift+Enter", "Escape", "Insert", "Ctrl+V", "Delete", "F2", "F3", "Alt+Up",
                             "Ctrl+Z", "Ctrl+Y", "Ctrl+C", "Ctrl+F", "Ctrl+D", "Home", "Shift+F10", "F1"})
        QVERIFY2(section.contains(QLatin1String(name)), name);
}

void TestDebPackage::readmeIsShipped()
{
    // Runs for either package. It extracts into its own temporary folder instead of using
    // extractHost, which only handles the host.
    const QString deb = debFile(Tested);
    QVERIFY(!deb.isEmpty());
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root.path()}).exitCode, 0);
    QFile readme(root.filePath(QStringLiteral("usr/share/doc/%1/README.md").arg(Tested)));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The README must have a Keys heading of its own, at level two.
    QVERIFY(text.contains(QLatin1String("\n## Keys\n")));
    // Its pictures are there, where it points.
    QVERIFY(text.contains(QLatin1String("](docs/dialog.png)")));
    QVERIFY(QFile::exists(root.filePath(QStringLiteral("usr/share/doc/%1/docs/dialog.png").arg(Tested))));
}

void TestDebPackage::extractedCommandListsTheLinksWithoutADisplay()
{
    if (!tested(Host))
        QSKIP("the host's package is made by the Qt 6 build");
    QVERIFY(extractHost());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "LD_LIBRARY_PATH", "QT_PLUGIN_PATH"})
        env.remove(QLatin1String(name));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Redirects where the list of links is written and where configuration is searched, so the
    // test neither reads nor changes the user's own files.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home.filePath(QStringLiteral("config")));
    const QString tolvane = m_root.filePath(QStringLiteral("usr/bin/tolvane"));
    // The link is added first and then looked up in the same temporary data folder; find depends
    // on add having written there.
    const Run added = run(tolvane, {QStringLiteral("add"), QStringLiteral("https://www.debian.org/"),
                                    QStringLiteral("Debian")}, env);
    QVERIFY2(added.exitCode == 0, qPrintable(added.err));
    const Run found = run(tolvane, {QStringLiteral("find"), QStringLiteral("debian")}, env);
    QCOMPARE(found.exitCode, 0);
    // The whole output is compared: one line of number, name and link separated by tabs, so any
    // extra line or warning on stdout fails.
    QCOMPARE(found.out, QStringLiteral("6\tDebian\thttps://www.debian.org/\n"));
    QVERIFY2(found.err.isEmpty(), qPrintable(found.err));
}

// Runs without a GUI application object, since every check here goes through files and external
// programs.
QTEST_GUILESS_MAIN(TestDebPackage)
#include "tst_debpackage.moc"

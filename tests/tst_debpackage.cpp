// The Debian packages that scripts/package writes into dist/: what they
// hold, what they depend on, that lintian finds no error, and that the host
// extracted from its package runs from there with its package found.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Dist = QStringLiteral(DIST_DIR);

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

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

// The one package of that name in dist/; empty when there is not exactly one.
QString debFile(const QString &name)
{
    const QStringList files = QDir(Dist).entryList({name + QStringLiteral("_*.deb")}, QDir::Files);
    return files.size() == 1 ? QDir(Dist).filePath(files.first()) : QString();
}

} // namespace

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
};

void TestDebPackage::contents_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("host") << QStringLiteral("tolvane")
                          << QStringList{QStringLiteral("./usr/bin/tolvane-host"),
                                         QStringLiteral("./usr/lib/tolvane/libhostrt.so"),
                                         QStringLiteral("./usr/lib/tolvane/packages/VdLinksExpert.so"),
                                         QStringLiteral("./usr/share/applications/tolvane-host.desktop"),
                                         QStringLiteral("./usr/share/icons/hicolor/scalable/apps/tolvane-host.svg"),
                                         QStringLiteral("./usr/share/man/man1/tolvane-host.1.gz"),
                                         QStringLiteral("./usr/share/doc/tolvane/copyright"),
                                         QStringLiteral("./usr/share/doc/tolvane/changelog.gz")};
    QTest::newRow("editor plugin")
        << QStringLiteral("tolvane-ktexteditor-plugin")
        << QStringList{QStringLiteral("./usr/lib/x86_64-linux-gnu/qt5/plugins/ktexteditor/tolvaneplugin.so"),
                       QStringLiteral("./usr/share/doc/tolvane-ktexteditor-plugin/copyright"),
                       QStringLiteral("./usr/share/doc/tolvane-ktexteditor-plugin/changelog.gz")};
}

void TestDebPackage::contents()
{
    QFETCH(QString, package);
    QFETCH(QStringList, files);
    const QString deb = debFile(package);
    QVERIFY2(!deb.isEmpty(), qPrintable(QStringLiteral("no %1 package in %2: run scripts/package").arg(package, Dist)));

    const Run r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
    QCOMPARE(r.exitCode, 0);
    QStringList listed;
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.endsWith(QLatin1Char('/')))
            listed.append(line.section(QLatin1Char(' '), -1));
    }
    listed.sort();
    files.sort();
    QCOMPARE(listed, files);
}

void TestDebPackage::dependencies_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QStringList>("needed");
    // Computed from the binaries, and what they cannot show: Qt's platform
    // plugins and xdg-open, which opens the links.
    QTest::newRow("host") << QStringLiteral("tolvane")
                          << QStringList{QStringLiteral("libqt6widgets6"), QStringLiteral("libc6"),
                                         QStringLiteral("qt6-qpa-plugins"), QStringLiteral("xdg-utils")};
    QTest::newRow("editor plugin") << QStringLiteral("tolvane-ktexteditor-plugin")
                                   << QStringList{QStringLiteral("libkf5texteditor5"), QStringLiteral("libqt5widgets5"),
                                                  QStringLiteral("xdg-utils")};
}

void TestDebPackage::dependencies()
{
    QFETCH(QString, package);
    QFETCH(QStringList, needed);
    const QString deb = debFile(package);
    QVERIFY(!deb.isEmpty());
    const Run r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
    QCOMPARE(r.exitCode, 0);
    QStringList depends;
    for (const QString &entry : r.out.split(QLatin1Char(','), Qt::SkipEmptyParts))
        depends.append(entry.trimmed().section(QLatin1Char(' '), 0, 0));
    for (const QString &name : needed)
        QVERIFY2(depends.contains(name), qPrintable(name + QStringLiteral(" missing from: ") + r.out));
}

void TestDebPackage::lintianFindsNoError_data()
{
    QTest::addColumn<QString>("package");
    QTest::newRow("host") << QStringLiteral("tolvane");
    QTest::newRow("editor plugin") << QStringLiteral("tolvane-ktexteditor-plugin");
}

void TestDebPackage::lintianFindsNoError()
{
    QFETCH(QString, package);
    const QString deb = debFile(package);
    QVERIFY(!deb.isEmpty());
    const Run r = run(QStringLiteral("lintian"), {deb});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(!r.out.contains(QLatin1String("E: ")), qPrintable(r.out));
}

void TestDebPackage::extractedHostListsItsPackage()
{
    const QString deb = debFile(QStringLiteral("tolvane"));
    QVERIFY(!deb.isEmpty());
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root.path()}).exitCode, 0);

    // Stripped, and found from the executable: no build folder involved.
    const Run file = run(QStringLiteral("file"), {QStringLiteral("-b"), root.filePath(QStringLiteral("usr/bin/tolvane-host"))});
    QVERIFY2(file.out.contains(QLatin1String(", stripped")), qPrintable(file.out));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "LD_LIBRARY_PATH", "QT_PLUGIN_PATH"})
        env.remove(QLatin1String(name));
    const Run r = run(root.filePath(QStringLiteral("usr/bin/tolvane-host")), {QStringLiteral("--list")}, env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString package = QDir(root.filePath(QStringLiteral("usr/lib/tolvane/packages/VdLinksExpert.so"))).path();
    QVERIFY2(r.out.startsWith(QStringLiteral("Package %1\n").arg(package)), qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QLatin1String("Expert VandrellTolvane.Expert\n")), qPrintable(r.out));
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestDebPackage)
#include "tst_debpackage.moc"

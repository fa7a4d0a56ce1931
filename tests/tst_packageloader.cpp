// The package loader with packages built for the tests: order of unit
// initialisation, registration, release and finalisation, and every kind of
// package it must refuse.

#include "expertintf.h"
#include "expertregistry.h"
#include "packageloader.h"
#include "testsupport.h"

#include <QFile>
#include <utility>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList registeredIds()
{
    QStringList ids;
    for (TIExpert *expert : ExpertRegistry::experts())
        ids.append(QString::fromUtf8(expert->GetIDString()));
    return ids;
}

QStringList prefixed(const char *package, const QStringList &lines)
{
    QStringList result;
    for (const QString &line : lines)
        result.append(QLatin1String(package) + QLatin1String(": ") + line);
    return result;
}

const QStringList StartLines = {QStringLiteral("init alpha"), QStringLiteral("init beta"),
                                QStringLiteral("init gamma"), QStringLiteral("register beta"),
                                QStringLiteral("register gamma")};
const QStringList FinalLines = {QStringLiteral("final gamma"), QStringLiteral("final beta"),
                                QStringLiteral("final alpha")};

} // namespace

class TestPackageLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void loadInitialisesUnitsInOrderThenRegisters();
    void unloadReleasesExpertsThenFinalisesInReverse();
    void loaderUnloadsNewestPackageFirst();
    void reloadStartsThePackageAgain();
    void refusesBadPackages_data();
    void refusesBadPackages();
    void refusesTheSameFileTwice_data();
    void refusesTheSameFileTwice();
    void refusesDuplicateExpertId();
    void unloadOfUnknownPackageFails();

private:
    QStringList log() const { return ReadLines(m_logFile); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_logFile;
};

void TestPackageLoader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_logFile = m_dir->filePath(QStringLiteral("log.txt"));
    qputenv("TOLVANE_TEST_LOG", QFile::encodeName(m_logFile));
}

void TestPackageLoader::cleanup()
{
    QVERIFY(ExpertRegistry::experts().isEmpty());
    qunsetenv("TOLVANE_TEST_LOG");
    m_dir.reset();
}

void TestPackageLoader::loadInitialisesUnitsInOrderThenRegisters()
{
    PackageLoader loader;
    QString error;
    QStringList notes;
    QVERIFY2(loader.load(TestPackage("tp_probe"), &error, &notes), qPrintable(error));
    QVERIFY(notes.isEmpty());

    QCOMPARE(log(), prefixed("tp_probe", StartLines));
    QCOMPARE(registeredIds(), QStringList({QStringLiteral("Test.Plain"), QStringLiteral("Test.Throws"),
                                           QStringLiteral("Test.Unknown"), QStringLiteral("Test.Checked"),
                                           QStringLiteral("Test.Form")}));
    QCOMPARE(ExpertRegistry::packageOf(ExpertRegistry::find("Test.Plain")), TestPackage("tp_probe"));

    const QList<PackageInfo> packages = loader.packages();
    QCOMPARE(packages.size(), 1);
    QCOMPARE(packages[0].fileName, TestPackage("tp_probe"));
    QCOMPARE(packages[0].units, QStringList({QStringLiteral("alpha"), QStringLiteral("beta"),
                                             QStringLiteral("gamma")}));
    QCOMPARE(packages[0].requiredRuntime, QStringLiteral("hostrt"));
    QVERIFY(packages[0].designOnly);
    // It embeds no metadata and loads all the same.
    QVERIFY(packages[0].description.isEmpty());
}

void TestPackageLoader::unloadReleasesExpertsThenFinalisesInReverse()
{
    PackageLoader loader;
    QString error;
    QVERIFY2(loader.load(TestPackage("tp_probe"), &error), qPrintable(error));
    QVERIFY(IsMapped(TestPackage("tp_probe")));

    QVERIFY2(loader.unload(TestPackage("tp_probe"), &error), qPrintable(error));
    const QStringList releases = {QStringLiteral("release Test.Form"), QStringLiteral("release Test.Checked"),
                                  QStringLiteral("release Test.Unknown"), QStringLiteral("release Test.Throws"),
                                  QStringLiteral("release Test.Plain")};
    QCOMPARE(log(), prefixed("tp_probe", StartLines + releases + FinalLines));
    QVERIFY(ExpertRegistry::experts().isEmpty());
    QVERIFY(loader.packages().isEmpty());
    QVERIFY(!IsMapped(TestPackage("tp_probe")));
}

void TestPackageLoader::loaderUnloadsNewestPackageFirst()
{
    {
        PackageLoader loader;
        QString error;
        QVERIFY2(loader.load(TestPackage("tp_duplicate"), &error), qPrintable(error));
        QVERIFY2(loader.load(TestPackage("tp_probe"), &error), qPrintable(error));
    }
    const QStringList lines = log();
    const qsizetype probeFinal = lines.indexOf(QStringLiteral("tp_probe: final alpha"));
    const qsizetype duplicateRelease = lines.indexOf(QStringLiteral("tp_duplicate: release Test.Extra"));
    QVERIFY(probeFinal >= 0);
    QVERIFY(duplicateRelease > probeFinal);
    QCOMPARE(lines.last(), QStringLiteral("tp_duplicate: final alpha"));
    QVERIFY(!IsMapped(TestPackage("tp_probe")));
    QVERIFY(!IsMapped(TestPackage("tp_duplicate")));
}

void TestPackageLoader::reloadStartsThePackageAgain()
{
    PackageLoader loader;
    QString error;
    QVERIFY2(loader.load(TestPackage("tp_probe"), &error), qPrintable(error));
    QVERIFY2(loader.unload(TestPackage("tp_probe"), &error), qPrintable(error));
    QVERIFY(!IsMapped(TestPackage("tp_probe")));
    QFile::remove(m_logFile);

    QVERIFY2(loader.load(TestPackage("tp_probe"), &error), qPrintable(error));
    QCOMPARE(log(), prefixed("tp_probe", StartLines));
    QCOMPARE(ExpertRegistry::experts().size(), 5);
    loader.unloadAll();
    QVERIFY(!IsMapped(TestPackage("tp_probe")));
}

void TestPackageLoader::refusesBadPackages_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("missing file") << QStringLiteral("missing.so") << QStringLiteral("no such file") << QStringList();
    QTest::newRow("text posing as a library")
        << QStringLiteral("text.so") << QStringLiteral("not a loadable library") << QStringList();
    QTest::newRow("not design-only") << TestPackage("tp_notdesign")
                                     << QStringLiteral("not a design-time package") << QStringList();
    QTest::newRow("unknown runtime")
        << TestPackage("tp_otherruntime")
        << QStringLiteral("requires the runtime \"otherrt\", which this host does not have") << QStringList();
    QTest::newRow("missing entry point")
        << TestPackage("tp_nofinalize") << QStringLiteral("not a package: it does not export Finalize")
        << QStringList();
    QTest::newRow("truncated inside its loaded part")
        << QStringLiteral("truncated.so")
        << QStringLiteral("damaged package: loadable segment") << QStringList();
    QTest::newRow("truncated inside its program headers")
        << QStringLiteral("stub.so") << QStringLiteral("damaged package: its program headers end at byte")
        << QStringList();
    QTest::newRow("initialisation throws")
        << TestPackage("tp_initfails") << QStringLiteral("its initialisation failed: beta could not start")
        << prefixed("tp_initfails", {QStringLiteral("init alpha"), QStringLiteral("final alpha")});
}

void TestPackageLoader::refusesBadPackages()
{
    QFETCH(QString, fileName);
    QFETCH(QString, reason);
    QFETCH(QStringList, log);

    QFile text(m_dir->filePath(QStringLiteral("text.so")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("This is a text file, not a library.\n");
    text.close();
    // The real package cut short, as a broken copy or download leaves it.
    QFile real(QStringLiteral(VDLINKSEXPERT_PATH));
    QVERIFY(real.open(QIODevice::ReadOnly));
    const QByteArray whole = real.readAll();
    for (const auto &[name, size] : {std::pair{"truncated.so", 20 * 1024}, std::pair{"stub.so", 100}}) {
        QFile cut(m_dir->filePath(QLatin1String(name)));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(whole.left(size));
    }
    const QString path = QFileInfo(fileName).isAbsolute() ? fileName : m_dir->filePath(fileName);

    PackageLoader loader;
    QString error;
    QVERIFY(!loader.load(path, &error));
    QVERIFY2(error.startsWith(path + QLatin1String(": ")), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(this->log(), log);
    QVERIFY(loader.packages().isEmpty());
    QVERIFY(ExpertRegistry::experts().isEmpty());
    QVERIFY(!IsMapped(path));
}

void TestPackageLoader::refusesTheSameFileTwice_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("same name") << false;
    QTest::newRow("through a symbolic link") << true;
}

void TestPackageLoader::refusesTheSameFileTwice()
{
    QFETCH(bool, throughLink);
    const QString second = throughLink ? m_dir->filePath(QStringLiteral("link.so")) : TestPackage("tp_probe");
    if (throughLink)
        QVERIFY(QFile::link(TestPackage("tp_probe"), second));

    PackageLoader loader;
    QString error;
    QVERIFY2(loader.load(TestPackage("tp_probe"), &error), qPrintable(error));
    QVERIFY(!loader.load(second, &error));
    QCOMPARE(error, second + QLatin1String(": this package is already loaded"));
    QCOMPARE(log(), prefixed("tp_probe", StartLines));
    QCOMPARE(loader.packages().size(), 1);
    QCOMPARE(ExpertRegistry::experts().size(), 5);
}

void TestPackageLoader::refusesDuplicateExpertId()
{
    PackageLoader loader;
    QString error;
    QStringList notes;
    QVERIFY2(loader.load(QStringLiteral(VDLINKSEXPERT_PATH), &error, &notes), qPrintable(error));
    QVERIFY2(loader.load(TestPackage("tp_duplicate"), &error, &notes), qPrintable(error));

    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes[0].startsWith(TestPackage("tp_duplicate") + QLatin1String(": ")), qPrintable(notes[0]));
    QVERIFY2(notes[0].contains(QLatin1String("\"VandrellTolvane.Expert\" was not registered")), qPrintable(notes[0]));
    QVERIFY2(notes[0].contains(QFileInfo(QStringLiteral(VDLINKSEXPERT_PATH)).canonicalFilePath()),
             qPrintable(notes[0]));
    // The impostor is released at once; everything else stays as it was.
    QVERIFY(log().contains(QStringLiteral("tp_duplicate: release VandrellTolvane.Expert")));
    QCOMPARE(registeredIds(),
             QStringList({QStringLiteral("VandrellTolvane.Expert"), QStringLiteral("Test.Extra")}));
    QCOMPARE(ExpertRegistry::packageOf(ExpertRegistry::find("VandrellTolvane.Expert")),
             QFileInfo(QStringLiteral(VDLINKSEXPERT_PATH)).canonicalFilePath());
    QCOMPARE(ExpertRegistry::find("VandrellTolvane.Expert")->GetMenuText(), QByteArray("&Tolvane"));
    QCOMPARE(loader.packages().size(), 2);
}

void TestPackageLoader::unloadOfUnknownPackageFails()
{
    PackageLoader loader;
    QString error;
    QVERIFY(!loader.unload(TestPackage("tp_probe"), &error));
    QCOMPARE(error, TestPackage("tp_probe") + QLatin1String(": this package is not loaded"));
}

QTEST_GUILESS_MAIN(TestPackageLoader)
#include "tst_packageloader.moc"

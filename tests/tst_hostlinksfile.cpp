// The host's links file as an installed host meets it: its folder read-only,
// so the file goes to the user's data folder. Run as an ordinary user: the
// child process drops root, which may write anywhere. When the dialog cannot
// have its file, --execute says why and exits non-zero instead of waiting
// behind a message box.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class TestHostLinksFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void executeFailsWithoutItsFile_data();
    void executeFailsWithoutItsFile();
};

void TestHostLinksFile::executeFailsWithoutItsFile_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<QString>("file");   // relative to the temporary folder
    QTest::addColumn<QString>("message");
    QTest::newRow("user's file cannot be created")
        << true << QStringLiteral("data/tolvane/VdTolvane.dat")
        << QStringLiteral("Could not create the links file \"%1\": cannot make the folder \"%2\": Not a directory.");
    QTest::newRow("file beside the host is a folder")
        << false << QStringLiteral("bin/VdTolvane.dat") << QStringLiteral("Could not read the links file \"%1\": ");
}

void TestHostLinksFile::executeFailsWithoutItsFile()
{
    QFETCH(bool, readOnlyFolder);
    QFETCH(QString, file);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(setMode(dir.path(), 0755));
    // A copy of the host with its package, as an installed one has.
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin + QStringLiteral("/packages")));
    QVERIFY(QFile::copy(QStringLiteral(HOST_PATH), bin + QStringLiteral("/tolvane-host")));
    QVERIFY(QFile::copy(QStringLiteral(VDLINKSEXPERT_PATH), bin + QStringLiteral("/packages/VdLinksExpert.so")));
    // And its runtime: the build folder it was linked from may be closed to
    // the user it runs as (a build under /root).
    const QDir buildBin = QFileInfo(QStringLiteral(HOST_PATH)).dir();
    const QStringList runtime = buildBin.entryList({QStringLiteral("libhostrt.so*")}, QDir::Files);
    QVERIFY(!runtime.isEmpty());
    for (const QString &library : runtime)
        QVERIFY(QFile::copy(buildBin.filePath(library), bin + QLatin1Char('/') + library));
    if (!readOnlyFolder) {
        QVERIFY(QDir().mkpath(bin + QStringLiteral("/VdTolvane.dat")));
        QVERIFY(setMode(bin + QStringLiteral("/VdTolvane.dat"), 0777));
    }
    QVERIFY(setMode(bin, readOnlyFolder ? 0555 : 0777));
    // The user's data folder is a file: nothing can be made in it.
    QFile data(dir.filePath(QStringLiteral("data")));
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), bin);
    QProcess host;
    host.setProcessEnvironment(env);
    host.setWorkingDirectory(dir.path());
    host.setChildProcessModifier([] {
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(126);
    });
    host.start(bin + QStringLiteral("/tolvane-host"),
               {QStringLiteral("--execute"), QStringLiteral("VandrellTolvane.Expert")});
    QVERIFY2(host.waitForFinished(60000), "the host is still waiting: a message box?");
    const QString err = QString::fromUtf8(host.readAllStandardError());
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QVERIFY2(host.exitCode() == 1, qPrintable(err));
    const QString expected = message.contains(QLatin1String("%2"))
                                 ? message.arg(dir.filePath(file), dir.filePath(QStringLiteral("data/tolvane")))
                                 : message.arg(dir.filePath(file));
    QVERIFY2(err.contains(expected), qPrintable(err));
    QVERIFY(setMode(bin, 0755));
}

QTEST_GUILESS_MAIN(TestHostLinksFile)
#include "tst_hostlinksfile.moc"

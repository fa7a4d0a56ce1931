// Where the links file lives and what a new one starts as: beside a build
// tree's or a portable copy's executable when it can be saved there; in the
// user's data folder for an installed program, root included, or when the
// folder beside the executable cannot take a save; a new user's file starting
// as the administrator's team list, else as a readable file beside a portable
// copy, else with the default links, never waiting on or swallowing a hostile
// file. Every case runs in a child process that is not root, since root may
// write into a read-only folder and the rule would never be tested in CI.
#include "filesetups.h"
#include "linkfilelocation.h"
#include "linkfiles.h"
#include "linkstore.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray defaultContent()
{
    QByteArray bytes;
    for (const DefaultLink &link : DefaultLinks)
        bytes += QByteArray(link.description.data(), qsizetype(link.description.size())) + '|'
                 + QByteArray(link.url.data(), qsizetype(link.url.size())) + "\r\n";
    return bytes;
}

const QByteArray TeamList = anchor() + "\r\nTeam wiki|http://wiki.example/\r\n";
const QByteArray BesideList = anchor() + "\r\nPortable|http://portable.example/\r\n";

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// `bytes` in a file of `mode`.
FileSetup fileWithMode(const QByteArray &bytes, mode_t mode)
{
    return [bytes, mode](const QString &fileName) { return writeAll(fileName, bytes) && setMode(fileName, mode); };
}

// `setup` in a folder made for it.
FileSetup inItsFolder(const FileSetup &setup)
{
    return [setup](const QString &fileName) {
        return QDir().mkpath(QFileInfo(fileName).absolutePath()) && setup(fileName);
    };
}

// What the dialog does, as an ordinary user: open the program's list and
// load it, a missing one starting as its first list. Returns the chosen
// file and "loaded", or the error, on two lines.
QString chooseAndLoad(const QString &executableFolder)
{
    return RunUnprivileged([&] {
        LinkStore store = LinkStore::forProgram(executableFolder);
        LinkEntries entries;
        QString error;
        return store.fileName() + QLatin1Char('\n') + (store.load(&entries, &error) ? QStringLiteral("loaded") : error);
    });
}

} // namespace

class TestLinkFileLocation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void choosesAndStarts_data();
    void choosesAndStarts();
    void existingUserFileIsKept();
    void createFailureSaysCreate_data();
    void createFailureSaysCreate();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bin;
    QString m_data;
    QString m_config;
};

void TestLinkFileLocation::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The child is another user: it must reach the folders, and own nothing.
    QVERIFY(setMode(m_dir->path(), 0755));
    m_bin = m_dir->filePath(QStringLiteral("prefix/bin"));
    m_data = m_dir->filePath(QStringLiteral("data"));
    m_config = m_dir->filePath(QStringLiteral("etc-xdg"));
    QVERIFY(QDir().mkpath(m_bin));
    QVERIFY(QDir().mkpath(m_data));
    QVERIFY(QDir().mkpath(m_config));
    QVERIFY(setMode(m_dir->filePath(QStringLiteral("prefix")), 0755));
    QVERIFY(setMode(m_data, 0777));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("config-home"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_config));
}

void TestLinkFileLocation::cleanup()
{
    // Read-only folders must be writable again to be removed.
    setMode(m_bin, 0755);
    m_dir.reset();
}

void TestLinkFileLocation::choosesAndStarts_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<FileSetup>("besideFile");
    QTest::addColumn<FileSetup>("teamList");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("besideKept"); // when not chosen; empty: nothing there to read

    const FileSetup none = nothingThere();
    const FileSetup team = inItsFolder(fileHolding(TeamList));
    const QByteArray unread;
    QTest::newRow("build tree, writable folder, no file") << false << 0777 << none << none << true
                                                          << defaultContent() << unread;
    QTest::newRow("build tree, its own file kept") << false << 0777 << fileWithMode(BesideList, 0666) << team << true
                                                   << BesideList << unread;
    QTest::newRow("read-only folder, no file") << false << 0555 << none << none << false << defaultContent()
                                               << unread;
    QTest::newRow("read-only folder, writable file there: it cannot be saved, so it starts the user's")
        << false << 0555 << fileWithMode(BesideList, 0666) << none << false << BesideList << BesideList;
    QTest::newRow("read-only folder, read-only file there starts the user's")
        << false << 0555 << fileWithMode(BesideList, 0444) << none << false << BesideList << BesideList;
    // The test itself may not read it back, unless it is root.
    QTest::newRow("read-only folder, unreadable file there") << false << 0555 << fileWithMode(BesideList, 0000)
                                                             << none << false << defaultContent() << unread;
    QTest::newRow("read-only folder, FIFO there: no wait") << false << 0555 << fifoInItsPlace(0666) << none << false
                                                           << defaultContent() << unread;
    QTest::newRow("team list starts the user's file") << false << 0555 << fileWithMode(BesideList, 0444) << team
                                                      << false << TeamList << BesideList;
    QTest::newRow("team list a FIFO: no wait") << false << 0555 << none << inItsFolder(fifoInItsPlace(0644)) << false
                                               << defaultContent() << unread;
    QTest::newRow("team list too big: not read")
        << false << 0555 << none << inItsFolder(sparseFile(TeamList, off_t(1024) * 1024 * 1024)) << false
        << defaultContent() << unread;
    QTest::newRow("installed, writable folder (as for root): never beside itself")
        << true << 0777 << none << none << false << defaultContent() << unread;
    QTest::newRow("installed, a file beside it is neither used nor copied")
        << true << 0777 << fileWithMode(BesideList, 0666) << none << false << defaultContent() << BesideList;
    QTest::newRow("installed, with a team list") << true << 0755 << none << team << false << TeamList << unread;
}

void TestLinkFileLocation::choosesAndStarts()
{
    QFETCH(bool, installed);
    QFETCH(int, folderMode);
    QFETCH(FileSetup, besideFile);
    QFETCH(FileSetup, teamList);
    QFETCH(bool, beside);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, besideKept);

    if (installed)
        QVERIFY(QDir().mkpath(m_bin + QStringLiteral("/" TOLVANE_PRIVATE_FROM_BINDIR)));
    const QString besideName = LinkFileIn(m_bin);
    QVERIFY(besideFile(besideName));
    QVERIFY(teamList(m_config + QStringLiteral("/tolvane/VdTolvane.dat")));
    QVERIFY(setMode(m_bin, mode_t(folderMode)));

    const QString userFile = m_data + QStringLiteral("/tolvane/VdTolvane.dat");
    QCOMPARE(chooseAndLoad(m_bin), (beside ? besideName : userFile) + QStringLiteral("\nloaded"));
    QCOMPARE(readAll(beside ? besideName : userFile), content);
    if (beside)
        QVERIFY(!QFileInfo::exists(userFile));
    else if (!besideKept.isEmpty())
        QCOMPARE(readAll(besideName), besideKept); // only read
}

void TestLinkFileLocation::existingUserFileIsKept()
{
    const QByteArray mine = anchor() + "\r\nMine|http://mine.example/\r\n";
    QVERIFY(QDir().mkpath(m_data + QStringLiteral("/tolvane")));
    QVERIFY(writeAll(m_data + QStringLiteral("/tolvane/VdTolvane.dat"), mine));
    QVERIFY(setMode(m_data + QStringLiteral("/tolvane"), 0777));
    QVERIFY(setMode(m_data + QStringLiteral("/tolvane/VdTolvane.dat"), 0666));
    QVERIFY(QDir().mkpath(m_config + QStringLiteral("/tolvane")));
    QVERIFY(writeAll(m_config + QStringLiteral("/tolvane/VdTolvane.dat"), TeamList));
    QVERIFY(setMode(m_bin, 0555));

    const QString userFile = m_data + QStringLiteral("/tolvane/VdTolvane.dat");
    QCOMPARE(chooseAndLoad(m_bin), userFile + QStringLiteral("\nloaded"));
    QCOMPARE(readAll(userFile), mine);
}

void TestLinkFileLocation::createFailureSaysCreate_data()
{
    QTest::addColumn<FileSetup>("dataFolder"); // what stands where the data folder is
    QTest::addColumn<QString>("message");
    QTest::newRow("data folder is a file")
        << FileSetup([](const QString &folder) {
               return QDir(folder).removeRecursively() && writeAll(folder, "not a folder");
           })
        << QStringLiteral("Could not create the links file \"%1\": cannot make the folder \"%2\": Not a directory.");
    QTest::newRow("data folder is read-only")
        << FileSetup([](const QString &folder) { return setMode(folder, 0555); })
        << QStringLiteral("Could not create the links file \"%1\": cannot make the folder \"%2\": Permission denied.");
}

void TestLinkFileLocation::createFailureSaysCreate()
{
    QFETCH(FileSetup, dataFolder);
    QFETCH(QString, message);
    QVERIFY(dataFolder(m_data));
    QVERIFY(setMode(m_bin, 0555));

    const QString userFile = m_data + QStringLiteral("/tolvane/VdTolvane.dat");
    QCOMPARE(chooseAndLoad(m_bin),
             userFile + QLatin1Char('\n') + message.arg(userFile, m_data + QStringLiteral("/tolvane")));
}

QTEST_GUILESS_MAIN(TestLinkFileLocation)
#include "tst_linkfilelocation.moc"

// Where the links file lives: beside the executable when it can be, in the
// user's data folder otherwise, that file starting as a copy of a team list.
// Every case runs in a child process that is not root, since root may write
// into a read-only folder and the rule would never be tested in CI.
#include "linkfilelocation.h"
#include "linkfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

struct Outcome
{
    QString chosen;
    bool created = false;
    QString error;
};

// Runs the rule and the creation as an ordinary user would, in a child that
// drops root first, and brings back what they returned.
Outcome runAsUser(const QString &executableFolder, const QString &dataHome)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(3);
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        const QString chosen = ChooseLinkFileName(executableFolder);
        QString error;
        const bool created = chosen == UserLinkFileName()
                                 ? CreateUserLinkFile(LinkFileIn(executableFolder), &error)
                                 : CreateLinkFile(chosen, &error);
        const QByteArray report = (chosen + QLatin1Char('\n') + (created ? QLatin1Char('1') : QLatin1Char('0'))
                                   + QLatin1Char('\n') + error)
                                      .toUtf8();
        const bool written = ::write(fds[1], report.constData(), size_t(report.size())) == report.size();
        ::_exit(written ? 0 : 4);
    }
    ::close(fds[1]);
    QByteArray report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, qsizetype(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const QStringList parts = QString::fromUtf8(report).split(QLatin1Char('\n'));
    if (parts.size() != 3)
        return {};
    return {parts[0], parts[1] == QLatin1String("1"), parts[2]};
}

QByteArray defaultContent()
{
    QByteArray bytes;
    for (const DefaultLink &link : DefaultLinks)
        bytes += QByteArray(link.description.data(), qsizetype(link.description.size())) + '|'
                 + QByteArray(link.url.data(), qsizetype(link.url.size())) + "\r\n";
    return bytes;
}

const QByteArray TeamList = anchor() + "\r\nTeam wiki|http://wiki.example/\r\n";

} // namespace

class TestLinkFileLocation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void choosesAndCreates_data();
    void choosesAndCreates();
    void existingUserFileIsKept();
    void createFailureSaysCreate_data();
    void createFailureSaysCreate();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bin;
    QString m_data;
};

void TestLinkFileLocation::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The child is another user: it must reach the folders, and own nothing.
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    m_bin = m_dir->filePath(QStringLiteral("bin"));
    m_data = m_dir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(m_bin));
    QVERIFY(QDir().mkpath(m_data));
    QVERIFY(::chmod(QFile::encodeName(m_data).constData(), 0777) == 0);
}

void TestLinkFileLocation::cleanup()
{
    // Read-only folders must be writable again to be removed.
    ::chmod(QFile::encodeName(m_bin).constData(), 0755);
    m_dir.reset();
}

void TestLinkFileLocation::choosesAndCreates_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode"); // 0: no file beside the executable
    QTest::addColumn<bool>("beside");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("writable folder, no file") << 0777 << 0 << true << defaultContent();
    QTest::newRow("writable folder, file there") << 0777 << 0666 << true << TeamList;
    QTest::newRow("read-only folder, no file") << 0555 << 0 << false << defaultContent();
    QTest::newRow("read-only folder, writable file there") << 0555 << 0666 << true << TeamList;
    QTest::newRow("read-only folder, read-only team list") << 0555 << 0444 << false << TeamList;
    QTest::newRow("read-only folder, unreadable file there") << 0555 << 0000 << false << defaultContent();
}

void TestLinkFileLocation::choosesAndCreates()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(bool, beside);
    QFETCH(QByteArray, content);

    const QString besideFile = LinkFileIn(m_bin);
    if (fileMode != 0) {
        QVERIFY(writeAll(besideFile, TeamList));
        QVERIFY(::chmod(QFile::encodeName(besideFile).constData(), mode_t(fileMode)) == 0);
    }
    QVERIFY(::chmod(QFile::encodeName(m_bin).constData(), mode_t(folderMode)) == 0);

    const Outcome outcome = runAsUser(m_bin, m_data);
    const QString userFile = m_data + QStringLiteral("/tolvane/VdTolvane.dat");
    QCOMPARE(outcome.chosen, beside ? besideFile : userFile);
    QVERIFY2(outcome.created, qPrintable(outcome.error));
    QCOMPARE(readAll(outcome.chosen), content);
    if (beside)
        QVERIFY(!QFileInfo::exists(userFile));
    else if (fileMode != 0)
        QCOMPARE(readAll(besideFile), TeamList); // the team list is only read
}

void TestLinkFileLocation::existingUserFileIsKept()
{
    const QByteArray mine = anchor() + "\r\nMine|http://mine.example/\r\n";
    QVERIFY(QDir().mkpath(m_data + QStringLiteral("/tolvane")));
    QVERIFY(writeAll(m_data + QStringLiteral("/tolvane/VdTolvane.dat"), mine));
    QVERIFY(::chmod(QFile::encodeName(m_data + QStringLiteral("/tolvane")).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(m_data + QStringLiteral("/tolvane/VdTolvane.dat")).constData(), 0666) == 0);
    QVERIFY(writeAll(LinkFileIn(m_bin), TeamList));
    QVERIFY(::chmod(QFile::encodeName(m_bin).constData(), 0555) == 0);

    const Outcome outcome = runAsUser(m_bin, m_data);
    QCOMPARE(outcome.chosen, m_data + QStringLiteral("/tolvane/VdTolvane.dat"));
    QVERIFY2(outcome.created, qPrintable(outcome.error));
    QCOMPARE(readAll(outcome.chosen), mine);
}

void TestLinkFileLocation::createFailureSaysCreate_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("data folder is a file") << QStringLiteral("file") << QStringLiteral("Not a directory");
    QTest::newRow("data folder is read-only") << QStringLiteral("read-only") << QStringLiteral("Permission denied");
}

void TestLinkFileLocation::createFailureSaysCreate()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    if (how == QLatin1String("file")) {
        QVERIFY(QDir(m_data).removeRecursively());
        QVERIFY(writeAll(m_data, "not a folder"));
    } else {
        QVERIFY(::chmod(QFile::encodeName(m_data).constData(), 0555) == 0);
    }
    QVERIFY(::chmod(QFile::encodeName(m_bin).constData(), 0555) == 0);

    const Outcome outcome = runAsUser(m_bin, m_data);
    const QString userFile = m_data + QStringLiteral("/tolvane/VdTolvane.dat");
    QCOMPARE(outcome.chosen, userFile);
    QVERIFY(!outcome.created);
    QVERIFY2(outcome.error.startsWith(QStringLiteral("Could not create the links file \"%1\": ").arg(userFile)),
             qPrintable(outcome.error));
    QVERIFY2(outcome.error.contains(reason), qPrintable(outcome.error));
}

QTEST_GUILESS_MAIN(TestLinkFileLocation)
#include "tst_linkfilelocation.moc"

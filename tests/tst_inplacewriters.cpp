// The terminal command beside programs that rewrite the links file in place
// and take no lock: an editor that truncates the file and writes it anew, a
// shell's `cat new > VdTolvane.dat`. What the command saves is never a list
// caught halfway through such a write.
#include "linkfiles.h"
#include "tolvanecli.h"

#include <QRandomGenerator>
#include <QSet>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray linkLine(const QByteArray &name)
{
    return name + "|https://" + name + ".example/";
}

QByteArray listOf(int count)
{
    QByteArray bytes = anchor() + "\r\n";
    for (int i = 0; i < count; ++i)
        bytes += linkLine("link" + QByteArray::number(i)) + "\r\n";
    return bytes;
}

QList<QByteArray> linesOf(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

bool writeFully(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t count = ::write(fd, data, size_t(size));
        if (count <= 0)
            return false;
        data += count;
        size -= count;
    }
    return true;
}

// A program that saves the links file in place, in two writes with pauses
// after the truncation and in the middle of a line, as an editor on a busy
// machine or a slow disk does. Each save reads the file and changes its own
// line in it, so what others saved before that read stays.
class InPlaceEditor
{
public:
    explicit InPlaceEditor(QString fileName)
        : m_fileName(std::move(fileName))
        , m_thread([this] { run(); })
    {
    }
    ~InPlaceEditor() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int saves() const { return m_saves; }
    bool failed() const { return m_failed; }

private:
    void run()
    {
        QRandomGenerator random(20261213);
        while (!m_stop) {
            QByteArray bytes = readAll(m_fileName);
            const qsizetype own = bytes.indexOf("\neditor|");
            const QByteArray line = "editor|https://editor.example/" + QByteArray::number(m_saves);
            if (own < 0)
                bytes += line + "\r\n";
            else
                bytes.replace(own + 1, bytes.indexOf('\r', own) - own - 1, line);
            const int fd = ::open(QFile::encodeName(m_fileName).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0) {
                m_failed = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(random.bounded(40)));
            // Cut in the middle of a line.
            const qsizetype cut = bytes.indexOf('|', bytes.size() / 3);
            const bool written = writeFully(fd, bytes.constData(), cut);
            std::this_thread::sleep_for(std::chrono::milliseconds(random.bounded(40)));
            m_failed = m_failed || !written || !writeFully(fd, bytes.constData() + cut, bytes.size() - cut);
            ::close(fd);
            ++m_saves;
            std::this_thread::sleep_for(std::chrono::milliseconds(random.bounded(200)));
        }
    }

    QString m_fileName;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_saves{0};
    std::atomic<bool> m_failed{false};
    std::thread m_thread;
};

const QString ConflictCopy = QStringLiteral("VdTolvane.sync-conflict-20261213-065400-ABCDEFG.dat");

} // namespace

class TestInPlaceWriters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(m_cli.setUp()); }
    void aListCaughtEmptyIsReadAgain_data();
    void aListCaughtEmptyIsReadAgain();
    void savesBesideAnInPlaceEditorKeepEveryLineWhole_data();
    void savesBesideAnInPlaceEditorKeepEveryLineWhole();

private:
    // The command's arguments for a row, with what it brings in: a link to
    // add, or a conflict copy holding it to merge.
    QStringList commandBringing(const QString &command, const QByteArray &name) const
    {
        if (command == QLatin1String("add")) {
            return m_cli.withFile({QStringLiteral("add"), QStringLiteral("https://%1.example/").arg(QLatin1String(name)),
                                   QString::fromLatin1(name)});
        }
        if (!writeAll(m_cli.path(ConflictCopy), anchor() + "\r\n" + linkLine(name) + "\r\n"))
            return {};
        return m_cli.withFile({QStringLiteral("conflicts"), QStringLiteral("--merge")});
    }

    TolvaneCli m_cli;
};

void TestInPlaceWriters::aListCaughtEmptyIsReadAgain_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("holdMs");
    for (const char *command : {"add", "conflicts --merge"}) {
        for (int holdMs : {200, 1000})
            QTest::addRow("%s, the write held %d ms", command, holdMs) << QString::fromLatin1(command) << holdMs;
    }
}

void TestInPlaceWriters::aListCaughtEmptyIsReadAgain()
{
    // The editor has truncated the file and not yet written it when the
    // command reads it: the 507 links are the editor's to write, not gone.
    QFETCH(QString, command);
    QFETCH(int, holdMs);
    const QByteArray list = listOf(507);
    QVERIFY(writeAll(m_cli.fileName, list));
    const QStringList arguments = commandBringing(command.section(QLatin1Char(' '), 0, 0), "x");
    QVERIFY(!arguments.isEmpty());

    const int fd = ::open(QFile::encodeName(m_cli.fileName).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QProcess tolvane;
    tolvane.setProcessEnvironment(m_cli.environment);
    tolvane.start(TolvaneCli::program(), arguments);
    QVERIFY(tolvane.waitForStarted());
    QTest::qSleep(holdMs);
    const bool written = writeFully(fd, list.constData(), list.size());
    ::close(fd);
    QVERIFY(written);
    QVERIFY(tolvane.waitForFinished(30000));

    QCOMPARE(tolvane.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tolvane.exitCode() == 0, tolvane.readAllStandardError().constData());
    const QList<QByteArray> lines = linesOf(readAll(m_cli.fileName));
    QCOMPARE(lines.size(), 509);
    QVERIFY(lines.contains(linkLine("link0")));
    QVERIFY(lines.contains(linkLine("link506")));
    QVERIFY(lines.contains(linkLine("x")));
}

void TestInPlaceWriters::savesBesideAnInPlaceEditorKeepEveryLineWhole_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("add") << QStringLiteral("add");
    QTest::newRow("conflicts --merge") << QStringLiteral("conflicts");
}

void TestInPlaceWriters::savesBesideAnInPlaceEditorKeepEveryLineWhole()
{
    // What the editor writes over a save of ours is lost to it (it takes no
    // lock), but no save of ours may come from a read of the editor's half
    // written file: that would cut the list or tear a line, and the editor
    // would keep it from then on.
    QFETCH(QString, command);
    constexpr int Links = 20000;
    QVERIFY(writeAll(m_cli.fileName, listOf(Links)));
    QSet<QByteArray> known;
    for (const QByteArray &line : linesOf(readAll(m_cli.fileName)))
        known.insert(line);

    InPlaceEditor editor(m_cli.fileName);
    int saved = 0;
    // Commands until the editor has saved often enough to be caught halfway.
    for (int i = 0; i < 8 || (editor.saves() < 20 && i < 400); ++i) {
        const QByteArray name = "added" + QByteArray::number(i);
        known.insert(linkLine(name));
        const CliRun run = m_cli.run(commandBringing(command, name));
        QVERIFY2(run.status == 0 || (run.status > 0 && run.err.contains("kept changing")), run.err.constData());
        saved += run.status == 0 ? 1 : 0;
    }
    editor.stop();
    QVERIFY(!editor.failed());
    QVERIFY(editor.saves() >= 20);
    QVERIFY(saved > 0);

    const QList<QByteArray> lines = linesOf(readAll(m_cli.fileName));
    int original = 0;
    for (const QByteArray &line : lines) {
        if (line.startsWith("editor|"))
            continue;
        QVERIFY2(known.contains(line), line.constData());
        original += line.startsWith("link") ? 1 : 0;
    }
    QCOMPARE(original, Links);
    QCOMPARE(lines.first(), anchor());
}

QTEST_GUILESS_MAIN(TestInPlaceWriters)
#include "tst_inplacewriters.moc"

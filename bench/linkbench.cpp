// Times showing the links dialog, saving an insert and a delete, and measures
// the memory the links take, for a small and a big links file; times the
// host's start-up beside a bare Qt dialog's (startup.h; --startup prints
// only that), and the dialog with the findings of a check at a million links
// (--findings prints only those). Prints figures beside their goals; the
// goals are checked here, never by a test.

#include "linkdialog.h"
#include "linkfile.h"
#include "linkfilename.h"
#include "linkfindings.h"
#include "linkform.h"
#include "startup.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Repeats = 9;
constexpr int StartupRounds = 41;
constexpr double MiB = 1024.0 * 1024.0;
constexpr double ShowGoalMs = 500;
constexpr double SaveGoalMs = 300;
constexpr double KeystrokeGoalMs = 50;
constexpr double MemoryGoalRatio = 1.25;
// A save at most this times `cp` of the file plus `sync` of the copy.
constexpr double SaveFloorRatio = 1.3;
constexpr int BigLinks = 1000000;
// The dialog with the findings of a check, against without them.
constexpr double FindingsShowRatio = 1.10;
constexpr double FindingsKeystrokeGoalMs = 30;
// Below this the widgets' fixed cost swamps the links, so the ratio says nothing.
constexpr qint64 MemoryGoalMinFile = 1024 * 1024;

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "linkbench: FAILED: %s\n", qPrintable(what));
    std::exit(1);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double msSince(const QElapsedTimer &clock, qint64 fromNs = 0)
{
    return double(clock.nsecsElapsed() - fromNs) / 1e6;
}

struct Memory
{
    double heap = 0; // bytes in use by malloc, mmapped blocks included
    double rss = 0;
};

Memory memoryNow()
{
    Memory m;
    const struct mallinfo2 info = mallinfo2();
    m.heap = double(info.uordblks + info.hblkhd);
    long size = 0, resident = 0;
    if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    m.rss = double(resident) * double(sysconf(_SC_PAGESIZE));
    return m;
}

// Varied but realistic lines, about 64 bytes each; line 0 is the anchor so
// that loading keeps the file as it is.
qint64 writeLinksFile(const QString &fileName, int count)
{
    static const char *const topics[] = {"Delphi components", "visual components", "databases", "Pascal", "graphics"};
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString()));
    QByteArray chunk;
    chunk.append(AnchorLink().data(), qsizetype(AnchorLink().size())).append("\r\n");
    for (int i = 1; i < count; ++i) {
        const QByteArray number = QByteArray::number(i);
        chunk.append("Link ").append(number).append(" about ").append(topics[i % 5]);
        chunk.append("|http://www.example.com/").append(number).append(".html\r\n");
        if (chunk.size() > (1 << 20) || i == count - 1) {
            if (file.write(chunk) != chunk.size())
                fail(QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString()));
            chunk.clear();
        }
    }
    file.close();
    return QFileInfo(fileName).size();
}

qsizetype linesInFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(fileName));
    return file.readAll().count('\n');
}

// Notes the first paint of a widget after each reset.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Notes when the list's model first hears of a saved edit. The list takes
// an edit only once the store has renamed the saved file into place and
// synced its folder, so this is when the edit is on disk.
class SaveWatch : public QObject
{
public:
    SaveWatch(const QAbstractItemModel *model, const QElapsedTimer &clock)
        : m_clock(clock)
    {
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &SaveWatch::note);
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &SaveWatch::note);
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &SaveWatch::note);
        connect(model, &QAbstractItemModel::dataChanged, this, &SaveWatch::note);
    }

    void reset() { m_savedNs = 0; }
    qint64 savedNs() const { return m_savedNs; }

private:
    void note()
    {
        if (m_savedNs == 0)
            m_savedNs = m_clock.nsecsElapsed();
    }

    const QElapsedTimer &m_clock;
    qint64 m_savedNs = 0;
};

// False when nothing painted in time; a paint happens inside processEvents(),
// so on return it is done.
bool waitForPaint(PaintWatch &watch)
{
    QElapsedTimer limit;
    limit.start();
    while (!watch.painted && limit.elapsed() < 10000)
        QCoreApplication::processEvents();
    return watch.painted;
}

// Stands in for the user: answers the prompts the dialog opens in its own
// modal loops, as soon as they appear.
class Answerer : public QObject
{
public:
    explicit Answerer(const QElapsedTimer &clock)
        : m_clock(clock)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, &Answerer::poll);
    }

    // What the next key opens: prompts, answered with these texts in turn;
    // one question, answered OK; or nothing at all.
    void expectPrompts(QStringList texts) { start(std::move(texts), 0); }
    void expectQuestion() { start({}, 1); }
    void expectNothing() { start({}, 0); }
    void stop() { m_timer.stop(); }

    bool allAnswered() const { return m_texts.isEmpty() && m_questions == 0 && m_unexpected.isEmpty(); }
    const QString &unexpected() const { return m_unexpected; }
    qint64 lastAnswerNs() const { return m_lastAnswerNs; }

private:
    void start(QStringList texts, int questions)
    {
        m_texts = std::move(texts);
        m_questions = questions;
        m_unexpected.clear();
        m_lastAnswerNs = 0;
        m_timer.start();
    }

    void poll()
    {
        // The form itself is modal too: only prompts are answered.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_answered)
            return;
        if (auto *input = qobject_cast<QInputDialog *>(modal)) {
            m_answered = input;
            if (m_texts.isEmpty()) {
                m_unexpected = QStringLiteral("an extra prompt: ") + input->labelText();
                input->reject();
                return;
            }
            input->setTextValue(m_texts.takeFirst());
            m_lastAnswerNs = m_clock.nsecsElapsed();
            input->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m_answered = box;
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            if (m_questions == 0 || !ok || !box->button(QMessageBox::Cancel)) {
                m_unexpected = QStringLiteral("a message: ") + box->text();
                box->reject();
                return;
            }
            --m_questions;
            m_lastAnswerNs = m_clock.nsecsElapsed();
            ok->click();
        }
    }

    const QElapsedTimer &m_clock;
    QTimer m_timer;
    QStringList m_texts;
    int m_questions = 0;
    QString m_unexpected;
    QPointer<QWidget> m_answered;
    qint64 m_lastAnswerNs = 0;
};

struct Shown
{
    std::unique_ptr<TLinkForm> form;
    QListView *list = nullptr;
    std::unique_ptr<PaintWatch> watch;
    double constructMs = 0;
    double totalMs = 0;
};

// Construction (which reads the file) up to the list's first paint.
Shown showForm()
{
    Shown s;
    QElapsedTimer clock;
    clock.start();
    s.form = std::make_unique<TLinkForm>(LinkFileName);
    s.constructMs = msSince(clock);
    if (!s.form->isLoaded())
        fail(QStringLiteral("the form did not load: ") + s.form->loadError());
    s.list = s.form->findChild<QListView *>(QStringLiteral("lbLinks"));
    if (!s.list)
        fail(QStringLiteral("no list named lbLinks"));
    s.watch = std::make_unique<PaintWatch>();
    s.list->viewport()->installEventFilter(s.watch.get());
    s.form->show();
    if (!waitForPaint(*s.watch))
        fail(QStringLiteral("the list never painted"));
    s.totalMs = msSince(clock);
    return s;
}

struct Edit
{
    double savedMs = 0;       // key press until it returns, save included
    double onDiskMs = 0;      // from the last answer (or the key press) until the edit is on disk
    double afterAnswerMs = 0; // from the last answer until the key returns: the save and the list's update
    double repaintMs = 0;     // then until the list has painted again
};

// Presses the key on the list, the answerer told what it opens.
Edit pressKey(Shown &s, Answerer &answerer, QElapsedTimer &clock, Qt::Key key,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    Edit e;
    SaveWatch saved(s.list->model(), clock);
    clock.start();
    QTest::keyClick(s.list, key, modifiers);
    const qint64 returnedNs = clock.nsecsElapsed();
    answerer.stop();
    if (saved.savedNs() == 0)
        fail(QStringLiteral("key %1: the list heard of no saved edit").arg(int(key)));
    e.onDiskMs = double(saved.savedNs() - answerer.lastAnswerNs()) / 1e6;
    // The list may have painted behind the prompts; only a later paint counts.
    s.watch->painted = false;
    e.savedMs = double(returnedNs) / 1e6;
    e.afterAnswerMs = double(returnedNs - answerer.lastAnswerNs()) / 1e6;
    if (!answerer.allAnswered())
        fail(QStringLiteral("key %1: prompts not answered as expected %2").arg(int(key)).arg(answerer.unexpected()));
    e.repaintMs = waitForPaint(*s.watch) ? msSince(clock, returnedNs) : std::nan("");
    return e;
}

Edit medianOf(const std::vector<Edit> &edits)
{
    std::vector<double> saved, onDisk, afterAnswer, repaint;
    for (const Edit &e : edits) {
        saved.push_back(e.savedMs);
        onDisk.push_back(e.onDiskMs);
        afterAnswer.push_back(e.afterAnswerMs);
        repaint.push_back(e.repaintMs);
    }
    return {median(saved), median(onDisk), median(afterAnswer), median(repaint)};
}

// One keystroke typed into the list, until the list has painted again.
double typeKey(Shown &s, QElapsedTimer &clock, Qt::Key key, const QString &text)
{
    s.watch->painted = false;
    clock.start();
    QTest::sendKeyEvent(QTest::Click, s.list, key, text, Qt::NoModifier);
    if (!waitForPaint(*s.watch))
        fail(QStringLiteral("the list did not paint after a keystroke"));
    return msSince(clock);
}

void selectRow(Shown &s, int row)
{
    s.list->setCurrentIndex(s.list->model()->index(row, 0));
    if (s.form->itemIndex() != row)
        fail(QStringLiteral("could not select row %1").arg(row));
}

double shellMs(const QString &script, const QStringList &args)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("'%1' failed: %2").arg(script, QString::fromLocal8Bit(process.readAllStandardError())));
    return msSince(clock);
}

struct Showing
{
    double constructMs = 0, showMs = 0;
    Memory grew; // the first showing's
};

struct Keystrokes
{
    double medianMs = 0, slowestMs = 0; // repaint included
};

struct Floors
{
    double catMs = 0, cpMs = 0, cpSyncMs = 0;
};

struct Row
{
    int links = 0;
    qint64 fileBytes = 0;
    Showing showing;
    Edit insert, remove, undo;
    Keystrokes filter;
    Floors floors;
};

// The memory of the first showing, against a trimmed heap, then the time to
// construct and to show, over Repeats showings.
Showing timeShowing(int links, qint64 fileBytes)
{
    Showing result;
    malloc_trim(0);
    const Memory before = memoryNow();
    std::vector<double> construct, show;
    {
        Shown s = showForm();
        const Memory after = memoryNow();
        result.grew = {after.heap - before.heap, after.rss - before.rss};
        construct.push_back(s.constructMs);
        show.push_back(s.totalMs);
        if (s.form->linkCount() != links || QFileInfo(LinkFileName).size() != fileBytes)
            fail(QStringLiteral("loading did not keep the file as written (%1 links)").arg(s.form->linkCount()));
    }
    for (int i = 1; i < Repeats; ++i) {
        Shown s = showForm();
        construct.push_back(s.constructMs);
        show.push_back(s.totalMs);
    }
    result.constructMs = median(construct);
    result.showMs = median(show);
    return result;
}

// Insert below a middle row, then delete that new row, so every round
// starts from the same file.
void timeInsertAndDelete(int links, qint64 fileBytes, Edit *insert, Edit *remove)
{
    Shown s = showForm();
    QElapsedTimer clock;
    Answerer answerer(clock);
    std::vector<Edit> inserts, removes;
    const int mid = links / 2;
    const QString description = QStringLiteral("Benchmark link about Delphi components");
    for (int i = 0; i < Repeats; ++i) {
        selectRow(s, mid);
        answerer.expectPrompts({QStringLiteral("http://www.example.com/bench/inserted.html"), description});
        inserts.push_back(pressKey(s, answerer, clock, Qt::Key_Insert));
        if (s.form->linkCount() != links + 1 || linesInFile(LinkFileName) != links + 1)
            fail(QStringLiteral("Insert did not save one more line"));
        if (s.list->model()->index(mid + 1, 0).data().toString() != description)
            fail(QStringLiteral("Insert did not put the link below the selection"));

        selectRow(s, mid + 1);
        answerer.expectQuestion();
        removes.push_back(pressKey(s, answerer, clock, Qt::Key_Delete));
        if (s.form->linkCount() != links || linesInFile(LinkFileName) != links
            || QFileInfo(LinkFileName).size() != fileBytes)
            fail(QStringLiteral("Delete did not save one line less"));
    }
    *insert = medianOf(inserts);
    *remove = medianOf(removes);
}

// Delete a middle row, then undo it: the undo is saved like any edit and
// must give back the file as it was.
Edit timeUndo(int links, qint64 fileBytes)
{
    Shown s = showForm();
    QElapsedTimer clock;
    Answerer answerer(clock);
    std::vector<Edit> undos;
    for (int i = 0; i < Repeats; ++i) {
        selectRow(s, links / 2);
        answerer.expectQuestion();
        pressKey(s, answerer, clock, Qt::Key_Delete);
        if (linesInFile(LinkFileName) != links - 1)
            fail(QStringLiteral("Delete did not save one line less"));
        answerer.expectNothing();
        undos.push_back(pressKey(s, answerer, clock, Qt::Key_Z, Qt::ControlModifier));
        if (s.form->linkCount() != links || QFileInfo(LinkFileName).size() != fileBytes)
            fail(QStringLiteral("Undo did not give back the deleted line"));
    }
    return medianOf(undos);
}

// Filter keystrokes, each timed from the key press to the list painted
// again: a letter every row has, narrowing words, one with no match at all
// (every byte searched), and Backspace widening again.
Keystrokes timeFilter(int links)
{
    Shown s = showForm();
    QElapsedTimer clock;
    std::vector<double> keystrokes;
    const QString typed = QStringLiteral("about delphi");
    for (int i = 0; i < Repeats; ++i) {
        for (const QChar c : typed)
            keystrokes.push_back(typeKey(s, clock, Qt::Key_unknown, QString(c)));
        const qsizetype matches = s.list->model()->rowCount();
        if (matches == 0 || matches >= links)
            fail(QStringLiteral("the filter showed %1 of %2 links").arg(matches).arg(links));
        for (qsizetype k = 0; k < typed.size(); ++k)
            keystrokes.push_back(typeKey(s, clock, Qt::Key_Backspace, {}));
        for (const QChar c : QStringLiteral("zq"))
            keystrokes.push_back(typeKey(s, clock, Qt::Key_unknown, QString(c)));
        if (s.list->model()->rowCount() != 0)
            fail(QStringLiteral("the filter \"zq\" showed links"));
        keystrokes.push_back(typeKey(s, clock, Qt::Key_Backspace, {}));
        keystrokes.push_back(typeKey(s, clock, Qt::Key_Backspace, {}));
        if (s.list->model()->rowCount() != links)
            fail(QStringLiteral("an empty filter did not show every link"));
    }
    return {median(keystrokes), *std::max_element(keystrokes.begin(), keystrokes.end())};
}

// The findings of "tolvane check" at a million links: the dialog shown
// without them and with them, filter keystrokes with them, and with only the
// dead or moved links listed (Ctrl+D on and off, and typed text narrowing
// them). The shows alternate, so that both meet the same machine.
struct FindingsFigures
{
    int findings = 0;
    double plainShowMs = 0, findingsShowMs = 0;
    double plainFastestMs = 0, findingsFastestMs = 0;
    Keystrokes plainFilter, filter, onlyFindings, toggle;
};

// About every 1000th line dead or moved, as the check keeps them.
int writeFindings(int links)
{
    static const char *const topics[] = {"Delphi components", "visual components", "databases", "Pascal", "graphics"};
    std::vector<LinkFinding> found;
    for (int i = 997; i < links; i += 999) {
        const std::string number = std::to_string(i);
        LinkFinding finding;
        finding.kind = found.size() % 2 ? LinkFinding::Kind::Moved : LinkFinding::Kind::Dead;
        finding.line = {"Link " + number + " about " + topics[i % 5], "http://www.example.com/" + number + ".html"};
        finding.detail = finding.kind == LinkFinding::Kind::Dead ? QStringLiteral("HTTP 404 Not Found")
                                                                 : QStringLiteral("https://www.example.org/");
        finding.checked = QDateTime::currentDateTimeUtc();
        found.push_back(std::move(finding));
    }
    LinkFindings findings;
    findings.replace({}, found);
    QString error;
    if (!findings.write(LinkFileName, &error))
        fail(error);
    return int(found.size());
}

double pressOnList(Shown &s, QElapsedTimer &clock, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    s.watch->painted = false;
    clock.start();
    QTest::keyClick(s.list, key, modifiers);
    if (!waitForPaint(*s.watch))
        fail(QStringLiteral("the list did not paint after a key"));
    return msSince(clock);
}

Keystrokes slowestOf(const std::vector<double> &times)
{
    return {median(times), *std::max_element(times.begin(), times.end())};
}

FindingsFigures measureFindings(int links)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    LinkFileName = dir.filePath(QStringLiteral("links.dat"));
    writeLinksFile(LinkFileName, links);
    const QByteArray none = QFile::encodeName(dir.filePath(QStringLiteral("no-state")));
    const QByteArray kept = QFile::encodeName(dir.filePath(QStringLiteral("state")));
    FindingsFigures r;
    qputenv("XDG_STATE_HOME", kept);
    r.findings = writeFindings(links);

    std::vector<double> plain, withFindings;
    for (int i = 0; i < Repeats; ++i) {
        qputenv("XDG_STATE_HOME", none);
        plain.push_back(showForm().totalMs);
        qputenv("XDG_STATE_HOME", kept);
        withFindings.push_back(showForm().totalMs);
    }
    r.plainShowMs = median(plain);
    r.findingsShowMs = median(withFindings);
    r.plainFastestMs = *std::min_element(plain.begin(), plain.end());
    r.findingsFastestMs = *std::min_element(withFindings.begin(), withFindings.end());

    // The typed filter beside the same without findings, turn about.
    qputenv("XDG_STATE_HOME", none);
    Shown plainForm = showForm();
    qputenv("XDG_STATE_HOME", kept);
    Shown s = showForm();
    QElapsedTimer clock;
    std::vector<double> plainFilter, filter, only, toggle;
    const QString typed = QStringLiteral("about delphi");
    for (int i = 0; i < Repeats; ++i) {
        for (Shown *form : {&plainForm, &s}) {
            std::vector<double> &times = form == &s ? filter : plainFilter;
            for (const QChar c : typed)
                times.push_back(typeKey(*form, clock, Qt::Key_unknown, QString(c)));
            for (qsizetype k = 0; k < typed.size(); ++k)
                times.push_back(typeKey(*form, clock, Qt::Key_Backspace, {}));
        }
        toggle.push_back(pressOnList(s, clock, Qt::Key_D, Qt::ControlModifier));
        if (s.list->model()->rowCount() != r.findings)
            fail(QStringLiteral("Ctrl+D showed %1 of %2 findings").arg(s.list->model()->rowCount()).arg(r.findings));
        for (const QChar c : typed)
            only.push_back(typeKey(s, clock, Qt::Key_unknown, QString(c)));
        if (s.list->model()->rowCount() == 0 || s.list->model()->rowCount() >= r.findings)
            fail(QStringLiteral("typed text among the findings showed %1").arg(s.list->model()->rowCount()));
        for (qsizetype k = 0; k < typed.size(); ++k)
            only.push_back(typeKey(s, clock, Qt::Key_Backspace, {}));
        toggle.push_back(pressOnList(s, clock, Qt::Key_D, Qt::ControlModifier));
        if (s.list->model()->rowCount() != links)
            fail(QStringLiteral("Ctrl+D again did not show every link"));
    }
    r.plainFilter = slowestOf(plainFilter);
    r.filter = slowestOf(filter);
    r.onlyFindings = slowestOf(only);
    r.toggle = slowestOf(toggle);
    LinkFileName.clear();
    qunsetenv("XDG_STATE_HOME");
    return r;
}

// The file system's own speed on the same file: a save's floor is a copy
// of the file made durable, as a save makes its file.
Floors timeCatAndCp(const QTemporaryDir &dir, qint64 fileBytes)
{
    const QString copy = dir.filePath(QStringLiteral("copy.dat"));
    std::vector<double> cat, cp, cpSync;
    for (int i = 0; i < Repeats; ++i) {
        cat.push_back(shellMs(QStringLiteral("cat \"$1\" > /dev/null"), {LinkFileName}));
        QFile::remove(copy);
        cp.push_back(shellMs(QStringLiteral("cp \"$1\" \"$2\""), {LinkFileName, copy}));
        QFile::remove(copy);
        cpSync.push_back(shellMs(QStringLiteral("cp \"$1\" \"$2\" && sync \"$2\""), {LinkFileName, copy}));
        if (QFileInfo(copy).size() != fileBytes)
            fail(QStringLiteral("cp made a file of another size"));
    }
    return {median(cat), median(cp), median(cpSync)};
}

Row measure(int links)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    LinkFileName = dir.filePath(QStringLiteral("links.dat"));
    Row r;
    r.links = links;
    r.fileBytes = writeLinksFile(LinkFileName, links);
    r.showing = timeShowing(links, r.fileBytes);
    timeInsertAndDelete(links, r.fileBytes, &r.insert, &r.remove);
    r.undo = timeUndo(links, r.fileBytes);
    r.filter = timeFilter(links);
    r.floors = timeCatAndCp(dir, r.fileBytes);
    LinkFileName.clear();
    return r;
}

QByteArray judged(double value, double goal, int decimals = 1)
{
    return QByteArray::number(value, 'f', decimals) + (value <= goal ? " ok" : " MISS");
}

QByteArray unjudged(double value)
{
    return QByteArray::number(value, 'f', 2) + " n/a";
}

// Below MemoryGoalMinFile the widgets' fixed cost swamps the links.
QByteArray judgedMemory(double bytes, qint64 fileBytes)
{
    const double ratio = bytes / double(fileBytes);
    return fileBytes >= MemoryGoalMinFile ? judged(ratio, MemoryGoalRatio, 2) : unjudged(ratio);
}

void printFindings(int links, const FindingsFigures &r)
{
    std::printf("\n%d links, %d of them dead or moved (ms; medians of %d, and the slowest keystroke)\n", links,
                r.findings, Repeats);
    std::printf("%-34s %10.1f %10.1f fastest\n", "shown, no findings", r.plainShowMs, r.plainFastestMs);
    std::printf("%-34s %10.1f %10.1f fastest   x %s, fastest x %.2f (goal <= %.2f)\n", "shown, with the findings",
                r.findingsShowMs, r.findingsFastestMs,
                judged(r.findingsShowMs / r.plainShowMs, FindingsShowRatio, 2).constData(),
                r.findingsFastestMs / r.plainFastestMs, FindingsShowRatio);
    std::printf("%-34s %10s %10s (goal <= %.0f, median)\n", "", "median", "slowest", FindingsKeystrokeGoalMs);
    const auto keystrokes = [](const char *what, const Keystrokes &k) {
        std::printf("%-34s %10s %10.1f\n", what, judged(k.medianMs, FindingsKeystrokeGoalMs).constData(), k.slowestMs);
    };
    keystrokes("filter keystroke, no findings", r.plainFilter);
    keystrokes("filter keystroke, with them", r.filter);
    keystrokes("Ctrl+D, on or off", r.toggle);
    keystrokes("keystroke, only dead or moved", r.onlyFindings);
}

// Each figure beside its goal.
void printGoals(const std::vector<Row> &rows)
{
    std::printf("\n%-9s %8s %11s %11s %11s %11s %11s %8s %8s %10s %10s %8s %8s\n", "N", "file MB", "show ms",
                "filter ms", "insert ms", "delete ms", "undo ms", "heap MB", "RSS MB", "heap/file", "RSS/file", "cat ms",
                "cp ms");
    const QByteArray memoryGoal = "<= " + QByteArray::number(MemoryGoalRatio, 'f', 2);
    std::printf("%-9s %8s %11s %11s %11s %11s %11s %8s %8s %10s %10s %8s %8s\n", "goal", "", "< 500", "<= 50", "< 300",
                "< 300", "< 300", "", "", memoryGoal.constData(), memoryGoal.constData(), "", "");
    for (const Row &r : rows) {
        const Memory &grew = r.showing.grew;
        std::printf("%-9d %8.1f %11s %11s %11s %11s %11s %8.1f %8.1f %10s %10s %8.1f %8.1f\n", r.links,
                    r.fileBytes / MiB, judged(r.showing.showMs, ShowGoalMs).constData(),
                    judged(r.filter.slowestMs, KeystrokeGoalMs).constData(),
                    judged(r.insert.savedMs, SaveGoalMs).constData(), judged(r.remove.savedMs, SaveGoalMs).constData(),
                    judged(r.undo.savedMs, SaveGoalMs).constData(), grew.heap / MiB, grew.rss / MiB,
                    judgedMemory(grew.heap, r.fileBytes).constData(), judgedMemory(grew.rss, r.fileBytes).constData(),
                    r.floors.catMs, r.floors.cpMs);
    }

    // A save against its floor: the time from the answer that confirms it
    // until it is renamed on disk and its folder synced.
    std::printf("\nSaves beside their floor, cp of the file + sync of the copy (ms, medians; goal <= %.1fx)\n",
                SaveFloorRatio);
    std::printf("%-9s %10s %10s %8s %10s %8s %10s %8s\n", "N", "cp+sync", "insert", "x", "delete", "x", "undo", "x");
    for (const Row &r : rows) {
        const double floor = r.floors.cpSyncMs;
        const auto ratio = [&](double ms) {
            return QByteArray::number(ms / floor, 'f', 2) + (ms <= SaveFloorRatio * floor ? " ok" : " MISS");
        };
        std::printf("%-9d %10.1f %10.1f %8s %10.1f %8s %10.1f %8s\n", r.links, floor, r.insert.onDiskMs,
                    ratio(r.insert.onDiskMs).constData(), r.remove.onDiskMs, ratio(r.remove.onDiskMs).constData(),
                    r.undo.onDiskMs, ratio(r.undo.onDiskMs).constData());
    }
}

void printBreakdown(const std::vector<Row> &rows)
{
    std::printf("\nWhere the time goes (ms, medians):\n");
    std::printf("%-9s %10s %12s | %8s %8s %10s %8s | %8s %8s %10s %8s\n", "N", "construct", "show+paint", "insert",
                "on disk", "edit+list", "repaint", "delete", "on disk", "edit+list", "repaint");
    for (const Row &r : rows)
        std::printf("%-9d %10.1f %12.1f | %8.1f %8.1f %10.1f %8.1f | %8.1f %8.1f %10.1f %8.1f\n", r.links,
                    r.showing.constructMs, r.showing.showMs - r.showing.constructMs, r.insert.savedMs,
                    r.insert.onDiskMs, r.insert.afterAnswerMs, r.insert.repaintMs, r.remove.savedMs,
                    r.remove.onDiskMs, r.remove.afterAnswerMs, r.remove.repaintMs);
    std::printf("\nFilter keystrokes (ms, key press until the list has painted again): median, slowest\n");
    for (const Row &r : rows)
        std::printf("%-9d %10.1f %10.1f\n", r.links, r.filter.medianMs, r.filter.slowestMs);
    std::printf("\nUndo of a delete (ms): key press until on disk, until the key returns, then repaint\n");
    for (const Row &r : rows)
        std::printf("%-9d %10.1f %10.1f %10.1f\n", r.links, r.undo.onDiskMs, r.undo.savedMs, r.undo.repaintMs);
}

void printTable(const std::vector<Row> &rows)
{
    printGoals(rows);
    printBreakdown(rows);
    std::printf("\nshow: construction (reads the file) to the list's first paint. filter: the slowest keystroke\n"
                "of typing \"about delphi\", erasing it, typing \"zq\" (no match) and erasing it, repaint included\n"
                "(a big list is laid out in batches: the first rows paint, the rest follow in the background).\n"
                "insert/delete/undo: key press until it returns, prompts answered at once; on disk is the\n"
                "part from the last answer until the saved file is renamed into place and its folder synced\n"
                "(the floor's ratio); edit+list, until the key returns, the list updated and the edited row\n"
                "brought into view; repaint is the wait for the list to paint again after the key returns\n"
                "(not in the goal). Heap: malloc in use after the first showing minus before; RSS from\n"
                "/proc/self/statm. Memory goal judged only for files of at least 1 MB. %d runs each.\n",
                Repeats);
}

// The offscreen platform says this once per dialog shown; it would bury the figures.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("does not support propagateSizeHints")))
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// The dialog set up and shown once with a small list: first-time costs
// (style, fonts, resources) belong to no file size.
void warmUp()
{
    LinkDialogInitialization();
    QTemporaryDir warmup;
    LinkFileName = warmup.filePath(QStringLiteral("links.dat"));
    writeLinksFile(LinkFileName, 6);
    showForm();
    LinkFileName.clear();
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);

    if (app.arguments().contains(QLatin1String("--findings"))) {
        warmUp();
        std::fprintf(stderr, "measuring %d links with findings...\n", BigLinks);
        printFindings(BigLinks, measureFindings(BigLinks));
        return 0;
    }

    // First, while this process is small: each run forks it.
    std::fprintf(stderr, "measuring the start-up...\n");
    StartupFigures startup;
    QString error;
    {
        QTemporaryDir big;
        if (!big.isValid())
            fail(QStringLiteral("no temporary folder"));
        const QString bigFile = big.filePath(QStringLiteral("links.dat"));
        writeLinksFile(bigFile, BigLinks);
        if (!MeasureStartup(StartupRounds, bigFile, BigLinks, &startup, &error))
            fail(error);
    }
    if (app.arguments().contains(QLatin1String("--startup"))) {
        PrintStartup(startup);
        return 0;
    }

    warmUp();

    std::vector<Row> rows;
    for (int links : {6, BigLinks}) {
        std::fprintf(stderr, "measuring %d links...\n", links);
        rows.push_back(measure(links));
    }
    printTable(rows);
    std::fprintf(stderr, "measuring %d links with findings...\n", BigLinks);
    printFindings(BigLinks, measureFindings(BigLinks));
    PrintStartup(startup);
    return 0;
}

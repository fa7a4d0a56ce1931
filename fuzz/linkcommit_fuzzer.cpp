// libFuzzer target over the store's real path: any bytes as a start file,
// then a sequence of inserts, removals, edits, moves, undos and redos saved
// through LinkStore::commit(), with another writer appending to the file
// between them. After every step the list commit() handed back, the file's
// bytes and a fresh load must all equal a reference: a plain vector of the
// entries, kept by rules of a few lines.
#include "linkfile.h"
#include "linkstore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entry = std::pair<std::string, std::string>; // description, URL
using Reference = std::vector<Entry>;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "linkcommit_fuzzer: %s\n", what);
    std::abort();
}

const std::string &anchorLine()
{
    static const std::string anchor(AnchorLink());
    return anchor;
}

Entry entryOf(const std::string &line)
{
    const size_t bar = line.find('|');
    return bar == std::string::npos ? Entry{{}, line} : Entry{line.substr(0, bar), line.substr(bar + 1)};
}

// The file's rules, plainly: a UTF-8 mark is no part of line 0; CR LF, LF
// and CR end lines; the anchor line goes on top when line 0 is not it.
Reference parse(const QByteArray &file)
{
    std::string bytes = file.toStdString();
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            lines.push_back(line);
            line.clear();
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line += bytes[i];
        }
    }
    if (!line.empty())
        lines.push_back(line);
    if (!lines.empty() && lines[0] != anchorLine())
        lines.insert(lines.begin(), anchorLine());
    Reference entries;
    for (const std::string &l : lines)
        entries.push_back(entryOf(l));
    return entries;
}

QByteArray serialize(const Reference &entries, bool bom)
{
    QByteArray bytes = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const Entry &e : entries)
        bytes += QByteArray::fromStdString(e.first + '|' + e.second + "\r\n");
    return bytes;
}

void dump(const char *what, const Reference &entries)
{
    std::fprintf(stderr, "%s:\n", what);
    for (const Entry &e : entries)
        std::fprintf(stderr, "  [%s] [%s]\n", QByteArray::fromStdString(e.first).toPercentEncoding().constData(),
                     QByteArray::fromStdString(e.second).toPercentEncoding().constData());
}

Entry toEntry(const LinkLine &line)
{
    return {line.description, line.url};
}

// The row of `line` nearest `row` from `first` on, one below `above`
// preferred; -1 for none.
int find(const Reference &r, const Entry &line, int row, int first, const Entry *above)
{
    int best = -1;
    bool bestAbove = false;
    long bestDistance = 0;
    for (int i = first; i < int(r.size()); ++i) {
        if (r[size_t(i)] != line)
            continue;
        const bool isAbove = above && i > 0 && r[size_t(i) - 1] == *above;
        const long distance = std::labs(long(i) - long(row));
        if (best < 0 || (isAbove && !bestAbove) || (isAbove == bestAbove && distance < bestDistance)) {
            best = i;
            bestAbove = isAbove;
            bestDistance = distance;
        }
    }
    return best;
}

bool breaks(const Entry &e)
{
    return e.first.find_first_of("|\r\n") != std::string::npos || e.second.find_first_of("\r\n") != std::string::npos;
}

enum class Outcome { Applied, NotApplied, Refused };

Outcome apply(Reference *r, const LinkEdit &edit)
{
    const int count = int(r->size());
    // An edit that names the first entry where it stands is refused: it
    // stays on top, and a copy of it further down is not what was named.
    const bool anchorOnTop = count > 0 && (*r)[0] == entryOf(anchorLine());
    if (edit.kind != LinkEdit::Kind::Insert && edit.row == 0 && count > 0 && (*r)[0] == toEntry(edit.line)
        && (edit.kind != LinkEdit::Kind::Remove || anchorOnTop))
        return Outcome::NotApplied;
    switch (edit.kind) {
    case LinkEdit::Kind::Insert: {
        if (breaks(toEntry(edit.line)))
            return Outcome::Refused;
        const int after = edit.row > 0 ? find(*r, toEntry(edit.after), edit.row - 1, 0, nullptr) : -1;
        const int at = edit.atEnd ? count : edit.row <= 0 ? 0 : after >= 0 ? after + 1 : count;
        r->insert(r->begin() + at, toEntry(edit.line));
        return Outcome::Applied;
    }
    case LinkEdit::Kind::Remove: {
        const Entry above = toEntry(edit.after);
        const int at = find(*r, toEntry(edit.line), edit.row, anchorOnTop ? 1 : 0, &above);
        if (at < 0)
            return Outcome::NotApplied;
        r->erase(r->begin() + at);
        return Outcome::Applied;
    }
    case LinkEdit::Kind::Replace: {
        if (breaks(toEntry(edit.replacement)))
            return Outcome::Refused;
        const int at = find(*r, toEntry(edit.line), edit.row, 1, nullptr);
        if (at < 0)
            return Outcome::NotApplied;
        (*r)[size_t(at)] = toEntry(edit.replacement);
        return Outcome::Applied;
    }
    case LinkEdit::Kind::Move: {
        const int at = find(*r, toEntry(edit.line), edit.row, 1, nullptr);
        if (at < 0)
            return Outcome::NotApplied;
        const int to = std::clamp(at + edit.delta, 1, count - 1);
        if (to == at)
            return Outcome::NotApplied;
        const Entry moved = (*r)[size_t(at)];
        r->erase(r->begin() + at);
        r->insert(r->begin() + to, moved);
        return Outcome::Applied;
    }
    }
    return Outcome::Refused;
}

Reference entriesOf(const LinkEntries &entries)
{
    Reference r;
    for (qsizetype i = 0; i < entries.count(); ++i)
        r.push_back(toEntry(entries.line(i)));
    return r;
}

QByteArray readBack(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail("the file cannot be read back");
    return file.readAll();
}

// Reads the fuzzer's bytes one at a time, zeros once they run out.
class Ops
{
public:
    Ops(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct Session
{
    QString fileName;
    LinkStore store{QString()};
    LinkEntries entries;
    Reference reference;
    std::vector<LinkChange> steps;
    size_t done = 0;
    int made = 0;

    LinkLine newLine(uint8_t flavour)
    {
        const std::string n = std::to_string(++made);
        // Now and then a description the file cannot hold, or a line made
        // of another entry's bytes.
        if (flavour % 16 == 0)
            return {"bad|" + n, "http://bad/" + n};
        if (flavour % 16 == 1 && !reference.empty())
            return {reference.back().first, reference.back().second};
        return {"d" + n, "http://u" + n + "/"};
    }

    // Saves `change` and checks it against the reference; returns whether it was applied.
    bool commit(const LinkChange &change)
    {
        LinkCommit result = store.commit(change, entries);
        const bool saved = result.outcome != LinkCommitOutcome::Failed;
        // A file another writer changed is read again, which puts the anchor
        // back on top first, as any load does.
        Reference expected = reference;
        if (saved && result.rebased && !expected.empty() && expected.front() != entryOf(anchorLine()))
            expected.insert(expected.begin(), entryOf(anchorLine()));
        const Reference repaired = expected;
        Outcome outcome = Outcome::Applied;
        for (const LinkEdit &edit : change) {
            outcome = apply(&expected, edit);
            if (outcome != Outcome::Applied)
                break;
        }
        // A list without the anchor on top (an empty file's, or one with an
        // insert above it) gets it with the next change that does not bring it.
        const bool lackedAnchor = repaired.empty() || repaired.front() != entryOf(anchorLine());
        if (outcome == Outcome::Applied && lackedAnchor && !expected.empty()
            && expected.front() != entryOf(anchorLine()))
            expected.insert(expected.begin(), entryOf(anchorLine()));
        if (outcome == Outcome::Refused) {
            if (saved)
                fail("a value the file cannot hold was saved");
            return false;
        }
        if (!saved)
            fail(qPrintable(QStringLiteral("a save failed: ") + result.message));
        if (result.saved() != (outcome == Outcome::Applied))
            fail("commit() and the reference disagree on whether the change applied");
        reference = result.saved() ? std::move(expected) : repaired;
        entries = std::move(result.entries);
        check(result.saved());
        return result.saved();
    }

    void check(bool saved)
    {
        if (entriesOf(entries) != reference) {
            dump("handed back", entriesOf(entries));
            dump("reference", reference);
            fail("the list commit() handed back is not the reference");
        }
        if (saved && readBack(fileName) != serialize(reference, entries.utf8Bom))
            fail("the file's bytes are not the reference's");
        // A list whose first entry is not the anchor (an insert made with
        // nothing selected) is repaired by the next load: that would write.
        if (!reference.empty() && reference.front() != entryOf(anchorLine()))
            return;
        LinkStore fresh(fileName);
        LinkEntries loaded;
        QString error;
        if (!fresh.load(&loaded, &error) || entriesOf(loaded) != reference)
            fail("a fresh load is not the reference");
    }

    // Another program appends a line of its own through its own store.
    void otherWriterAppends()
    {
        LinkStore other(fileName);
        LinkEntries theirs;
        QString error;
        if (!other.load(&theirs, &error))
            fail("the other writer cannot load");
        LinkEdit edit;
        edit.kind = LinkEdit::Kind::Insert;
        edit.atEnd = true;
        edit.row = int(theirs.count());
        edit.line = {"other" + std::to_string(++made), "http://other/"};
        if (!other.commit({edit}, theirs).saved())
            fail("the other writer cannot save");
        // Its load put the anchor back on top first, as any load does, and
        // its save does into an empty file.
        if (!reference.empty() && reference.front() != entryOf(anchorLine()))
            reference.insert(reference.begin(), entryOf(anchorLine()));
        reference.push_back(toEntry(edit.line));
        if (reference.front() != entryOf(anchorLine()))
            reference.insert(reference.begin(), entryOf(anchorLine()));
    }

    LinkEdit editAt(LinkEdit::Kind kind, int row)
    {
        LinkEdit edit;
        edit.kind = kind;
        edit.row = row;
        if (row < int(entries.count()))
            edit.line = entries.line(row);
        if (row > 0 && row - 1 < int(entries.count()))
            edit.after = entries.line(row - 1);
        return edit;
    }

    void step(Ops *ops)
    {
        const uint8_t op = ops->next();
        const int count = int(entries.count());
        const int row = count > 0 ? ops->next() % (count + 1) : 0;
        LinkChange change;
        switch (op % 8) {
        case 0: {
            LinkEdit edit = editAt(LinkEdit::Kind::Insert, row);
            edit.atEnd = row == count && (op & 0x80);
            edit.line = newLine(ops->next());
            change = {edit};
            break;
        }
        case 1:
            if (row < count)
                change = {editAt(LinkEdit::Kind::Remove, row)};
            break;
        case 2:
        case 3:
            if (row < count) {
                LinkEdit edit = editAt(LinkEdit::Kind::Replace, row);
                const LinkLine fresh = newLine(ops->next());
                edit.replacement = edit.line;
                if (op % 8 == 2)
                    edit.replacement.description = fresh.description;
                else
                    edit.replacement.url = fresh.url;
                change = {edit};
            }
            break;
        case 4:
            if (row < count) {
                LinkEdit edit = editAt(LinkEdit::Kind::Move, row);
                edit.delta = int(int8_t(ops->next()));
                change = {edit};
            }
            break;
        case 5:
            if (done > 0 && commit(InverseOf(steps[done - 1])))
                --done;
            return;
        case 6:
            if (done < steps.size() && commit(steps[done]))
                ++done;
            return;
        case 7:
            otherWriterAppends();
            return;
        }
        if (!change.empty() && commit(change)) {
            steps.resize(done);
            steps.push_back(change);
            ++done;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every save syncs the file and its folder: in memory (tmpfs) that costs
    // nothing, so the fuzzer runs far more inputs a second.
    static const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                     : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/tolvane-fuzz-XXXXXX"));
    Ops ops(data, size);
    // The first byte says how long the start file is.
    const size_t startLength = std::min<size_t>(size > 0 ? size_t(ops.next()) * 4 : 0, size - std::min<size_t>(size, 1));
    const QByteArray start(reinterpret_cast<const char *>(data) + 1, qsizetype(startLength));
    for (size_t i = 0; i < startLength; ++i)
        ops.next();

    Session session;
    session.fileName = dir.filePath(QStringLiteral("VdTolvane.dat"));
    {
        QFile file(session.fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(start) != start.size())
            fail("cannot write the start file");
    }
    session.store = LinkStore(session.fileName);
    QString error;
    if (!session.store.load(&session.entries, &error))
        fail(qPrintable(QStringLiteral("the start file does not load: ") + error));
    session.reference = parse(start);
    session.check(false);
    for (int steps = 0; ops.more() && steps < 64; ++steps)
        session.step(&ops);
    return 0;
}

// Merging two link lists against the one they came from: every kind of
// change on one side and on both, the same merge whichever side is ours,
// the anchor, mixed encodings, the union without a base; random edits that
// must never lose a link and merge again to the same list; and the files
// merged as git's merge driver does.
#include "atomiclinewriter.h"
#include "linkfile.h"
#include "linkfilewrite.h"
#include "linkfiles.h"
#include "linkmerge.h"
#include "linkmergelists.h"
#include "linkmergefile.h"
#include "linkstore.h"
#include "mergecases.h"
#include "safefileread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ByteList = QList<QByteArray>;

namespace {

// "word|http://word/" for each word, the anchor line first, as a file holds
// them; a word holding "|" is a whole line.
QByteArray list(const char *words, bool withAnchor = true)
{
    QByteArray bytes = withAnchor ? anchor() + "\r\n" : QByteArray();
    // Words are split on single spaces, so two spaces in a row give an empty word; that word is
    // skipped rather than turned into a link with an empty name.
    for (const QByteArray &word : QByteArray(words).split(' ')) {
        if (word.isEmpty())
            continue;
        bytes += (word.contains('|') ? word : word + "|http://" + word + "/") + "\r\n";
    }
    return bytes;
}

// Returns the entries the parser makes of the bytes, so each test works on what a loaded file
// would hold. This includes line-end, byte-order-mark and encoding handling.
LinkEntries parsed(const QByteArray &bytes)
{
    LinkEntries entries;
    ParseLinks(bytes, &entries);
    return entries;
}

// Turns entries back into "description|url" lines, in the entries' order, with the anchor as the
// first line. The lambda ignores the index it is given. Each string_view is copied with its
// explicit size because a view need not end in a null byte.
ByteList linesOf(const LinkEntries &entries)
{
    ByteList lines;
    entries.forEachEntry([&](qsizetype, std::string_view description, std::string_view url) {
        lines.append(QByteArray(description.data(), qsizetype(description.size())) + '|'
                     + QByteArray(url.data(), qsizetype(url.size())));
    });
    return lines;
}

// Builds the text the rows' "changes" column holds, in the fixed order added, removed, edited,
// moved, both. Counts of zero are left out, so a merge that changes nothing gives the empty
// string. For example, one link added and one removed gives "added=1 removed=1", as the "replaced
// on theirs" row expects.
QString changesOf(const LinkMerge &merge)
{
    QStringList changes;
    const auto note = [&](const char *what, qsizetype count) {
        if (count != 0)
            changes.append(QStringLiteral("%1=%2").arg(QLatin1String(what)).arg(count));
    };
    note("added", merge.added);
    note("removed", merge.removed);
    note("edited", merge.edited);
    note("moved", merge.moved);
    // Each element of editedOnBoth is one link's pair of ours' and theirs' versions, so "both"
    // counts links, not lines.
    note("both", qsizetype(merge.editedOnBoth.size()));
    return changes.join(QLatin1Char(' '));
}

// The map is keyed by the line's bytes and so is kept in byte order. Two such maps compare equal
// exactly when every line occurs the same number of times in both lists, whatever the order. The
// random tests rely on this when they compare with ==.
std::map<QByteArray, int> countsOf(const ByteList &lines)
{
    std::map<QByteArray, int> counts;
    for (const QByteArray &line : lines)
        ++counts[line];
    return counts;
}

// True as soon as any line occurs twice or more. In that case the random tests check only counts,
// not order.
bool hasCopies(const std::map<QByteArray, int> &counts)
{
    return std::any_of(counts.begin(), counts.end(), [](const auto &count) { return count.second > 1; });
}

// Looks the line up with find rather than operator[], so asking about a line that is absent gives
// 0 without inserting a key into a map that is later compared whole.
int countIn(const std::map<QByteArray, int> &counts, const QByteArray &line)
{
    const auto found = counts.find(line);
    return found == counts.end() ? 0 : found->second;
}

// Produces the same "description|url" form that linesOf produces, so the versions in editedOnBoth
// can be looked up in the merged lines.
QByteArray lineText(const LinkLine &line)
{
    return QByteArray::fromStdString(line.description) + '|' + QByteArray::fromStdString(line.url);
}

// How a random edit changes a line: whole, or its description or its URL
// only, so that the merge finds it as the same link edited.
enum class RandomEdits { Whole, OnePart };

// One side's random edits of a list (anchor on row 0 untouched): new
// entries (some from a pool both sides draw from), copies of entries when
// `copies`, removals, edits and moves (*moved says whether it made any; a
// copy counts, as its original may go after it).
ByteList editedAtRandom(ByteList lines, QRandomGenerator *random, const QByteArray &side, int round, bool copies,
                        bool *moved = nullptr, RandomEdits editing = RandomEdits::Whole)
{
    // Draws zero to six edits, so a side sometimes keeps the list unchanged; this exercises the
    // one-sided cases.
    const int edits = random->bounded(7);
    for (int e = 0; e < edits; ++e) {
        // Where a line may go, and a line that may change: never row 0.
        const auto place = [&] { return 1 + random->bounded(int(lines.size())); };
        // existing() draws from 1 to size-1 and only makes sense once a line besides the anchor
        // exists. This is why every case that uses it first checks lines.size(). place() can
        // return size itself, which appends the line at the end.
        const auto existing = [&] { return 1 + random->bounded(int(lines.size()) - 1); };
        const QByteArray fresh = "new " + side + QByteArray::number(round) + "-" + QByteArray::number(e)
                                 + "|http://new/" + side + QByteArray::number(e);
        // Cases 3 and 4 both remove a line, so removal is drawn twice as often as any other kind
        // of edit.
        switch (random->bounded(7)) {
        case 0:
            lines.insert(place(), fresh);
            break;
        case 1: {
            // This pool has three lines that both sides may add on their own. It produces the
            // "same line added on both sides" cases that fresh lines never do.
            const QByteArray shared = "shared " + QByteArray::number(random->bounded(3)) + "|http://shared/";
            if (copies || !lines.contains(shared))
                lines.insert(place(), shared);
            break;
        }
        case 2:
            if (copies && lines.size() > 1) {
                lines.insert(place(), lines.at(existing()));
                if (moved)
                    *moved = true;
            }
            break;
        case 3:
        case 4:
            if (lines.size() > 1)
                lines.removeAt(existing());
            break;
        case 5:
            if (lines.size() > 1) {
                QByteArray &line = lines[existing()];
                const qsizetype bar = line.indexOf('|');
                if (editing == RandomEdits::Whole || bar < 0)
                    line = fresh + "-edited";
                else if (random->bounded(2) == 0)
                    line = "edited " + side + QByteArray::number(e) + line.mid(bar);
                else
                    line = line.left(bar) + "|http://edited/" + side + QByteArray::number(e);
            }
            break;
        case 6:
            // A move needs at least two lines besides the anchor. place() is drawn after takeAt,
            // so it ranges over the shortened list and may put the line back where it was.
            if (lines.size() > 2) {
                const QByteArray line = lines.takeAt(existing());
                lines.insert(place(), line);
                if (moved)
                    *moved = true;
            }
            break;
        }
    }
    return lines;
}

} // namespace

// Lets QFETCH carry the enum through the data rows.
Q_DECLARE_METATYPE(RandomEdits)

class TestLinkMerge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls init before each test function and before each data row, so every row starts in
    // a new, empty folder.
    void init();
    void mergesEntries_data();
    void mergesEntries();
    void mergesTheSameWhicheverSideIsOurs_data();
    void mergesTheSameWhicheverSideIsOurs();
    void valueTheListCannotHoldFailsTheMerge_data();
    void valueTheListCannotHoldFailsTheMerge();
    void randomEditsLoseNothingAndMergeAgainToTheSame_data();
    void randomEditsLoseNothingAndMergeAgainToTheSame();
    void unionOfRandomListsKeepsEveryEntryOnce_data();
    void unionOfRandomListsKeepsEveryEntryOnce();
    void longListsOfFewLinesLoseNothing_data();
    void longListsOfFewLinesLoseNothing();
    void summarySaysWhatChanged_data();
    void summarySaysWhatChanged();
    void mergesFilesAsGitsDriver_data();
    void mergesFilesAsGitsDriver();
    void fileMergeThatChangesNothingWritesNothing();
    void fileMergeFailureChangesNothing_data();
    void fileMergeFailureChangesNothing();
    void mergeReadsTheListInUseWhole_data();
    void mergeReadsTheListInUseWhole();

private:
    // The list written to saved.dat in the row's folder and read back. Comparing these bytes
    // checks encoding, byte-order mark and line ends, not only the entries.
    QByteArray saved(const LinkEntries &entries);
    QString path(const char *name) const { return m_dir->filePath(QString::fromLatin1(name)); }

    // Replaced in each init; the previous folder and its files are deleted when the old
    // QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestLinkMerge::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The list as a save writes it.
QByteArray TestLinkMerge::saved(const LinkEntries &entries)
{
    const QString fileName = path("saved.dat");
    AtomicLineWriter writer(fileName);
    WriteLinkEntries(&writer, entries);
    QString error;
    QString warning;
    // On a failed commit this returns a marker text that no expected list equals, so the
    // comparison fails and shows the error.
    if (!writer.commit(&error, &warning))
        return "<not saved: " + error.toUtf8() + ">";
    return readAll(fileName);
}

void TestLinkMerge::mergesEntries_data()
{
    // Each column holds the raw file bytes, parsed in the test; an empty base means no base at
    // all.
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("ours");
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QByteArray>("merged");
    QTest::addColumn<QString>("changes"); // what the merge changed in ours

    const QByteArray abc = list("a b c");
    const QByteArray abcd = list("a b c d");
    QTest::newRow("unchanged") << abc << abc << abc << abc << "";
    QTest::newRow("added on theirs") << abc << abc << list("a x b c") << list("a x b c") << "added=1";
    QTest::newRow("added on ours") << abc << list("a b c x") << abc << list("a b c x") << "";
    // Both sides added a different line after a; ours' x comes first and only theirs' y counts as
    // added to ours.
    QTest::newRow("added on both, in one place: ours first")
        << abc << list("a x b c") << list("a y b c") << list("a x y b c") << "added=1";
    QTest::newRow("the same added on both, in one place: once")
        << abc << list("a x b c") << list("a x b c") << list("a x b c") << "";
    QTest::newRow("the same added on both, in two places: once, where ours has it")
        << abc << list("x a b c") << list("a b c x") << list("x a b c") << "";
    QTest::newRow("removed on theirs") << abc << abc << list("a c") << list("a c") << "removed=1";
    QTest::newRow("removed on ours") << abc << list("a c") << abc << list("a c") << "";
    QTest::newRow("removed on both") << abc << list("a c") << list("a c") << list("a c") << "";
    QTest::newRow("removed on ours, added on theirs")
        << abc << list("a c") << list("a b c d") << list("a c d") << "added=1";
    QTest::newRow("edited on theirs") << abc << abc << list("a b2 c") << list("a b2 c") << "edited=1";
    QTest::newRow("edited on both the same way") << abc << list("a b2 c") << list("a b2 c") << list("a b2 c") << "";
    QTest::newRow("edited differently on both: both kept, ours first")
        << abc << list("a b2|http://b/ c") << list("a b3|http://b/ c") << list("a b2|http://b/ b3|http://b/ c")
        << "both=1";
    QTest::newRow("edited on ours, removed on theirs: the edit stays")
        << abc << list("a b2 c") << list("a c") << list("a b2 c") << "";
    QTest::newRow("removed on ours, edited on theirs: the edit comes back")
        << abc << list("a c") << list("a b2 c") << list("a b2 c") << "added=1";
    QTest::newRow("next to each other, edited on each side")
        << abc << list("a2 b c") << list("a b2 c") << list("a2 b2 c") << "edited=1";
    QTest::newRow("moved on theirs") << abcd << abcd << list("a c d b") << list("a c d b") << "moved=1";
    QTest::newRow("moved on ours, edited elsewhere on theirs")
        << abcd << list("b a c d") << list("a b c d2") << list("b a c d2") << "edited=1";
    // Base a b c d e f: ours moves b to after e, theirs to the end; the result keeps ours' place
    // and reports no change.
    QTest::newRow("moved differently on both: where ours has it")
        << list("a b c d e f") << list("a c d e b f") << list("a c d e f b") << list("a c d e b f") << "";
    QTest::newRow("moved on ours, edited on theirs: moved and edited")
        << abcd << list("a c d b") << list("a b2|http://b/ c d") << list("a c d b2|http://b/") << "edited=1";
    QTest::newRow("moved on ours, replaced on theirs: the new link, not the old one")
        << abcd << list("a c d b") << list("a b2 c d") << list("a b2 c d") << "added=1 removed=1";
    // Base has a twice; theirs drops one copy while ours keeps both and adds d, so one copy goes
    // and d stays.
    QTest::newRow("a duplicate: one copy removed on theirs")
        << list("a b a c") << list("a b a c d") << list("a b c") << list("a b c d") << "removed=1";
    // Base has x twice, each side has one left: the count falls to one, which ours already has.
    QTest::newRow("a duplicate: each side removed another copy, one stays")
        << list("a x b x c") << list("a b x c") << list("a x b c") << list("a b x c") << "";
    QTest::newRow("a duplicate added on theirs") << abc << abc << list("a b c a") << list("a b c a") << "added=1";
    QTest::newRow("anchor missing on theirs")
        << abc << abc << list("a b c x", false) << list("a b c x") << "added=1";
    QTest::newRow("anchor missing on ours and base")
        << list("a b c", false) << list("a b c", false) << list("a b c x") << list("a b c x") << "added=1";
    QTest::newRow("a line without \"|\" is the entry with an empty description")
        << list("a http://y/| c") << list("a |http://y/ c") << QByteArray(anchor() + "\r\na|http://a/\r\nhttp://y/\r\n"
                                                                       "http://x/\r\nc|http://c/\r\n")
        << list("a |http://y/ |http://x/ c") << "added=1";
    // Theirs uses LF line ends and has no final newline; the merged file is still written with
    // CRLF as ours has.
    QTest::newRow("line ends of another kind are the same entries")
        << abc << abc << QByteArray(anchor() + "\na|http://a/\nb|http://b/\nc|http://c/\nx|http://x/")
        << list("a b c x") << "added=1";
    QTest::newRow("ours' byte-order mark stays") << abc << "\xEF\xBB\xBF" + abc << list("a b c x")
                                                 << "\xEF\xBB\xBF" + list("a b c x") << "added=1";
    QTest::newRow("theirs' byte-order mark is not taken")
        << abc << abc << "\xEF\xBB\xBF" + list("a b c x") << list("a b c x") << "added=1";

    // Windows-1252: E9 is "é", FC "ü", EF "ï"; in UTF-8 they are C3 A9, C3 BC, C3 AF.
    QTest::newRow("Windows-1252 ours, UTF-8 theirs: stays Windows-1252, the same entries found")
        << list("a caf\xC3\xA9|http://cafe/") << list("a caf\xE9|http://cafe/ b")
        << list("a caf\xC3\xA9|http://cafe/ \xC3\xBC|http://u/") << list("a caf\xE9|http://cafe/ b \xFC|http://u/")
        << "added=1";
    QTest::newRow("UTF-8 ours, Windows-1252 theirs: stays UTF-8")
        << list("a caf\xC3\xA9|http://cafe/") << list("a caf\xC3\xA9|http://cafe/")
        << list("a caf\xE9|http://cafe/ na\xEFve|http://naive/")
        << list("a caf\xC3\xA9|http://cafe/ na\xC3\xAFve|http://naive/") << "added=1";
    QTest::newRow("ASCII ours, Windows-1252 theirs: a Windows-1252 list stays one")
        << list("a caf\xE9|http://cafe/") << list("a") << list("a caf\xE9|http://cafe/ \xFC|http://u/")
        << list("a \xFC|http://u/") << "added=1";
    QTest::newRow("an edit on theirs found across encodings")
        << list("a caf\xC3\xA9|http://cafe/ b") << list("a caf\xE9|http://cafe/ b")
        << list("a caf\xC3\xA9|http://cafe.example/ b") << list("a caf\xE9|http://cafe.example/ b") << "edited=1";

    // Without a base nothing counts as removed: c and y, which theirs lacks, stay, and x and d
    // from theirs make added=2.
    QTest::newRow("no base: a union, nothing removed, theirs after what it follows")
        << QByteArray() << list("a b c y") << list("a x b d") << list("a x b c y d") << "added=2";
    QTest::newRow("no base, the same lists") << QByteArray() << abc << abc << abc << "";
    QTest::newRow("no base, an entry moved on theirs stays where ours has it")
        << QByteArray() << abc << list("b a c") << abc << "";
    // Ours is empty, so even the anchor is new to it: the anchor, a and b make added=3.
    QTest::newRow("no base, ours empty") << QByteArray() << QByteArray() << list("a b") << list("a b") << "added=3";
    QTest::newRow("no base, theirs empty") << QByteArray() << abc << QByteArray() << abc << "";
    // Without a base the count of copies follows the side with more: theirs has a twice, so one
    // copy is added.
    QTest::newRow("no base, a copy more on theirs") << QByteArray() << list("a b") << list("a b a") << list("a b a")
                                                    << "added=1";
}

void TestLinkMerge::mergesEntries()
{
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, theirs);
    QFETCH(QByteArray, merged);
    QFETCH(QString, changes);

    LinkMerge merge;
    QString error;
    QVERIFY2(MergeLinkLists(parsed(base), parsed(ours), parsed(theirs), &merge, &error), qPrintable(error));
    // The merged list as written by a save, so a Windows-1252 or byte-order-mark row is checked
    // byte for byte.
    QCOMPARE(saved(merge.entries), merged);
    QCOMPARE(changesOf(merge), changes);
    // The merged entries keep the encoding that detection finds in the expected bytes, e.g.
    // Windows-1252 when ours was in it.
    QCOMPARE(merge.entries.encoding, DetectLinkEncoding({merged.constData(), size_t(merged.size())}));

    // Merging the result in again changes nothing.
    LinkMerge again;
    // The result is used as ours with the same base and theirs; since it already has every change
    // of theirs, the second merge must give the same bytes and report nothing.
    QVERIFY2(MergeLinkLists(parsed(base), merge.entries, parsed(theirs), &again, &error), qPrintable(error));
    QCOMPARE(saved(again.entries), merged);
    QCOMPARE(changesOf(again), QString());
}

void TestLinkMerge::mergesTheSameWhicheverSideIsOurs_data()
{
    // The rows come from addTwoWayMergeRows and must carry the base, ours, theirs, merged, changes
    // and editedOnBoth columns fetched below.
    addTwoWayMergeRows();
}

void TestLinkMerge::mergesTheSameWhicheverSideIsOurs()
{
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, theirs);
    QFETCH(QByteArray, merged);
    QFETCH(QString, changes);
    QFETCH(QByteArrayList, editedOnBoth);

    LinkMerge merge;
    QString error;
    QVERIFY2(MergeLinkLists(parsed(base), parsed(ours), parsed(theirs), &merge, &error), qPrintable(error));
    QCOMPARE(saved(merge.entries), merged);
    QCOMPARE(changesOf(merge), changes);
    QByteArrayList versions;
    // Flattens each pair into ours' version then theirs', so versions has an even length and its
    // order follows editedOnBoth.
    for (const auto &[oursVersion, theirsVersion] : merge.editedOnBoth)
        versions << lineText(oursVersion) << lineText(theirsVersion);
    QCOMPARE(versions, editedOnBoth);
    // Each link's two versions side by side.
    const ByteList lines = linesOf(merge.entries);
    for (qsizetype k = 0; k + 1 < versions.size(); k += 2)
        QCOMPARE(lines.indexOf(versions.at(k + 1)), lines.indexOf(versions.at(k)) + 1);

    LinkMerge again;
    QVERIFY2(MergeLinkLists(parsed(base), merge.entries, parsed(theirs), &again, &error), qPrintable(error));
    QCOMPARE(saved(again.entries), merged);
    QCOMPARE(changesOf(again), QString());
}

void TestLinkMerge::valueTheListCannotHoldFailsTheMerge_data()
{
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("ours");
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QByteArray>("merged"); // empty: the merge fails
    QTest::addColumn<QStringList>("unholdable");

    // F0 9F 98 80 is U+1F600, which Windows-1252 has no byte for.
    const QByteArray smile = "Smile|http://smile/\xF0\x9F\x98\x80";
    // A Windows-1252 line makes ours a Windows-1252 list, which the emoji in smile cannot be
    // written to.
    const QByteArray cafe1252 = "caf\xE9|http://cafe/";
    // Theirs adds the emoji link to a Windows-1252 ours: merged is empty, so the merge must fail
    // and name that one link, description in quotes, URL in brackets.
    QTest::newRow("added on theirs") << list("a") << list("a " + cafe1252) << list("a " + smile) << QByteArray()
                                     << QStringList{QStringLiteral("\"Smile\" (http://smile/\U0001F600)")};
    // Theirs edits the link (a "2" after the emoji) that ours removed; an edit beats a removal, so
    // the edited value would have to be written and cannot be.
    QTest::newRow("edited on theirs, removed on ours")
        << list("a " + smile) << list("a " + cafe1252) << list("a " + smile + "2") << QByteArray()
        << QStringList{QStringLiteral("\"Smile\" (http://smile/\U0001F6002)")};
    // Theirs left the link as in base, so ours' removal wins and nothing unwritable reaches ours:
    // the merge succeeds with ours unchanged.
    QTest::newRow("removed on ours, untouched on theirs: nothing to hold")
        << list("a " + smile) << list("a " + cafe1252) << list("a " + smile) << list("a " + cafe1252)
        << QStringList();
}

void TestLinkMerge::valueTheListCannotHoldFailsTheMerge()
{
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, theirs);
    QFETCH(QByteArray, merged);
    QFETCH(QStringList, unholdable);

    LinkMerge merge;
    QString error;
    // Success is expected exactly when the row gives a merged list.
    QCOMPARE(MergeLinkLists(parsed(base), parsed(ours), parsed(theirs), &merge, &error), !merged.isEmpty());
    QCOMPARE(merge.unholdable, unholdable);
    if (!merged.isEmpty())
        QCOMPARE(saved(merge.entries), merged);
    // Each unwritable value must appear in the error together with the code point of the character
    // that cannot be written.
    for (const QString &value : unholdable) {
        QVERIFY2(error.contains(value), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("U+1F600")), qPrintable(error));
    }
}

void TestLinkMerge::randomEditsLoseNothingAndMergeAgainToTheSame_data()
{
    QTest::addColumn<quint32>("draw");
    QTest::addColumn<RandomEdits>("editing");
    // Each draw seeds the generator, so a failing round repeats exactly; draws 6 to 10 use the
    // part-keeping edits.
    for (quint32 draw : {1u, 2u, 3u, 4u, 5u})
        QTest::newRow(qPrintable(QStringLiteral("draw %1").arg(draw))) << draw << RandomEdits::Whole;
    for (quint32 draw : {6u, 7u, 8u, 9u, 10u})
        QTest::newRow(qPrintable(QStringLiteral("draw %1, edits keeping a part").arg(draw))) << draw
                                                                                           << RandomEdits::OnePart;
}

void TestLinkMerge::randomEditsLoseNothingAndMergeAgainToTheSame()
{
    QFETCH(quint32, draw);
    QFETCH(RandomEdits, editing);
    QRandomGenerator random(draw);
    // Each round is one new base and two random sides; the context text carries all three lists
    // into any failure message.
    for (int round = 0; round < 400; ++round) {
        // Every other round, entries drawn from a small pool, so that some
        // are there twice.
        const bool copies = round % 2 == 1;
        ByteList baseLines{anchor()};
        // A base of 0 to 11 links besides the anchor.
        const int size = random.bounded(12);
        for (int i = 0; i < size; ++i) {
            // In copy rounds names come from 0 to size+1, so repeats are likely: with size 5,
            // seven names for five lines.
            const QByteArray name = QByteArray::number(copies ? random.bounded(size + 2) : i);
            // A part an edit keeps names one link, as in a real list; whole
            // edits meet links of one site.
            baseLines.append("e" + name + "|http://e/" + (editing == RandomEdits::OnePart ? name : QByteArray()));
        }
        bool oursMoved = false;
        bool theirsMoved = false;
        const ByteList oursLines = editedAtRandom(baseLines, &random, "o", round, copies, &oursMoved, editing);
        const ByteList theirsLines = editedAtRandom(baseLines, &random, "t", round, copies, &theirsMoved, editing);
        // Joined without a final CRLF, which the parser takes as a last line too.
        const LinkEntries base = parsed(baseLines.join("\r\n"));
        const LinkEntries ours = parsed(oursLines.join("\r\n"));
        const LinkEntries theirs = parsed(theirsLines.join("\r\n"));
        const QByteArray context = "round " + QByteArray::number(round) + "\nbase:   " + baseLines.join(" ")
                                   + "\nours:   " + oursLines.join(" ") + "\ntheirs: " + theirsLines.join(" ");

        LinkMerge merge;
        QString error;
        QVERIFY2(MergeLinkLists(base, ours, theirs, &merge, &error), qPrintable(error));
        const ByteList merged = linesOf(merge.entries);
        QVERIFY2(!merged.isEmpty() && merged.first() == anchor(), context.constData());

        const auto inBase = countsOf(baseLines);
        const auto inOurs = countsOf(oursLines);
        const auto inTheirs = countsOf(theirsLines);
        const auto inMerged = countsOf(merged);
        // Only the keys are used, as the set of every line in any list; insert keeps existing
        // values, which do not matter.
        std::map<QByteArray, int> all = inOurs;
        all.insert(inTheirs.begin(), inTheirs.end());
        all.insert(inBase.begin(), inBase.end());
        for (const auto &[line, unused] : all) {
            // For example, a line once in base, gone from ours and unchanged in theirs has b=1,
            // o=0, t=1: a removal on one side only, so it must be gone (m=0).
            const int b = countIn(inBase, line);
            const int o = countIn(inOurs, line);
            const int t = countIn(inTheirs, line);
            const int m = countIn(inMerged, line);
            const QByteArray why = context + "\nmerged: " + merged.join(" ") + "\nentry:  " + line;
            // Added on either side: kept.
            if (o > b || t > b)
                QVERIFY2(m >= 1, why.constData());
            // Both sides kept it: still there, as often as both have it.
            QVERIFY2(m >= std::min(o, t), why.constData());
            // Removed on one side, untouched on the other: removed.
            if ((o == 0 && t == b) || (t == 0 && o == b))
                QVERIFY2(m == 0, why.constData());
            // Nothing comes from nowhere.
            if (o == 0 && t == 0)
                QVERIFY2(m == 0, why.constData());
        }

        // Whichever side is ours, the same entries, as many times each.
        LinkMerge swapped;
        // Swapping sides may change the order of entries, so only how many times each line appears
        // is compared.
        QVERIFY2(MergeLinkLists(base, theirs, ours, &swapped, &error), qPrintable(error));
        const ByteList theirsAsOurs = linesOf(swapped.entries);
        QVERIFY2(countsOf(theirsAsOurs) == inMerged,
                 (context + "\nmerged: " + merged.join(" ") + "\nswapped: " + theirsAsOurs.join(" ")).constData());

        // Merging theirs in again changes nothing. It keeps as many of each
        // entry, and in the same order unless the order itself was in doubt:
        // copies of one line can be told apart by nothing but their place,
        // and entries moved on both sides may cross.
        const bool anyCopies = hasCopies(inBase) || hasCopies(inOurs) || hasCopies(inTheirs);
        // In rounds without copies the generator must not have made duplicates; otherwise the
        // order check below would be weakened without notice.
        QVERIFY2(copies || !anyCopies, context.constData());
        // With copies, or with moves on both sides, two valid merges may order entries
        // differently, so only counts are compared.
        const bool orderInDoubt = anyCopies || (oursMoved && theirsMoved);
        LinkMerge again;
        // The earlier result as ours with the same base and theirs: nothing of theirs is left to
        // bring in.
        QVERIFY2(MergeLinkLists(base, merge.entries, theirs, &again, &error), qPrintable(error));
        ByteList twice = linesOf(again.entries);
        QVERIFY2(orderInDoubt ? countsOf(twice) == inMerged : twice == merged,
                 (context + "\nmerged: " + merged.join(" ") + "\nagain:  " + twice.join(" ")).constData());
        // Nor does merging the merged list into ours; where an entry stands
        // that both lists have in other places is ours' to say.
        QVERIFY2(MergeLinkLists(base, ours, merge.entries, &again, &error), qPrintable(error));
        twice = linesOf(again.entries);
        QVERIFY2(countsOf(twice) == inMerged,
                 (context + "\nmerged: " + merged.join(" ") + "\nagain:  " + twice.join(" ")).constData());
    }
}

void TestLinkMerge::unionOfRandomListsKeepsEveryEntryOnce_data()
{
    QTest::addColumn<quint32>("draw");
    for (quint32 draw : {1u, 2u, 3u, 4u, 5u})
        QTest::newRow(qPrintable(QStringLiteral("draw %1").arg(draw))) << draw;
}

void TestLinkMerge::unionOfRandomListsKeepsEveryEntryOnce()
{
    QFETCH(quint32, draw);
    QRandomGenerator random(draw);
    // Start lists may hold copies, since names are drawn from size+2 values with no check.
    for (int round = 0; round < 300; ++round) {
        ByteList start{anchor()};
        const int size = random.bounded(10);
        for (int i = 0; i < size; ++i)
            start.append("e" + QByteArray::number(random.bounded(size + 2)) + "|http://e/");
        // Both sides may add copies and move lines; with no base, nothing either side dropped
        // counts as removed.
        const ByteList oursLines = editedAtRandom(start, &random, "o", round, true);
        const ByteList theirsLines = editedAtRandom(start, &random, "t", round, true);
        const QByteArray context = "round " + QByteArray::number(round) + "\nours:   " + oursLines.join(" ")
                                   + "\ntheirs: " + theirsLines.join(" ");

        LinkMerge merge;
        QString error;
        // The union takes no base: only ours and theirs.
        QVERIFY2(UnionLinkLists(parsed(oursLines.join("\r\n")), parsed(theirsLines.join("\r\n")), &merge, &error),
                 qPrintable(error));
        const ByteList merged = linesOf(merge.entries);
        const QByteArray why = context + "\nmerged: " + merged.join(" ");
        QVERIFY2(merged.first() == anchor(), why.constData());
        // Each entry as many times as the list that has it most.
        std::map<QByteArray, int> expected = countsOf(oursLines);
        for (const auto &[line, count] : countsOf(theirsLines))
            expected[line] = std::max(expected[line], count);
        QVERIFY2(countsOf(merged) == expected, why.constData());
        // Ours' entries keep their order.
        qsizetype next = 0;
        for (const QByteArray &line : oursLines) {
            next = merged.indexOf(line, next);
            QVERIFY2(next >= 0, why.constData());
            ++next;
        }

        LinkMerge again;
        // The union of the result with theirs must be the same list and report no change to ours.
        QVERIFY2(UnionLinkLists(merge.entries, parsed(theirsLines.join("\r\n")), &again, &error), qPrintable(error));
        QVERIFY2(linesOf(again.entries) == merged, why.constData());
        QVERIFY2(!again.changesOurs(), why.constData());
    }
}

// Lists with next to no line unique to both sides leave the line match
// nothing to anchor on, and make its search long: it gives up on them, and
// the merge still loses nothing.
void TestLinkMerge::longListsOfFewLinesLoseNothing_data()
{
    QTest::addColumn<ByteList>("base");
    QTest::addColumn<ByteList>("ours");
    QTest::addColumn<ByteList>("theirs");

    // Seeded, so every run builds the same lists.
    QRandomGenerator random(7);
    ByteList few{anchor()};
    // 6000 lines drawn from only three distinct values, so nearly no line is unique.
    for (int i = 0; i < 6000; ++i)
        few.append("x" + QByteArray::number(random.bounded(3)) + "|http://x/");
    ByteList shuffled = few;
    // The shuffle starts at index 1, so the anchor stays first.
    std::shuffle(shuffled.begin() + 1, shuffled.end(), std::mt19937(7));
    // Keeps the anchor and the first 3999 entries, so theirs removes 2001 lines and adds one new.
    ByteList fewerAndMore = few.mid(0, 4000);
    fewerAndMore.append("new|http://new/");
    QTest::newRow("three lines in another order") << few << shuffled << fewerAndMore;

    // Each line twice, the copies nested: a line is unique only once the
    // lines around it are matched.
    ByteList nested{anchor()};
    // 20000 lines n0 to n19999, then the same in reverse, 40000 in all, each line twice.
    for (int i = 0; i < 20000; ++i)
        nested.append("n" + QByteArray::number(i) + "|http://n/");
    for (int i = 19999; i >= 0; --i)
        nested.append("n" + QByteArray::number(i) + "|http://n/");
    ByteList nestedEdited = nested;
    // Every 997th line from index 1 is replaced, 41 lines from index 1 to 39881, each with a
    // unique description.
    for (int i = 1; i < nestedEdited.size(); i += 997)
        nestedEdited[i] = "edited " + QByteArray::number(i) + "|http://n/";
    ByteList nestedMoved = nested;
    std::rotate(nestedMoved.begin() + 1, nestedMoved.begin() + 15000, nestedMoved.begin() + 25000);
    QTest::newRow("nested copies") << nested << nestedEdited << nestedMoved;
}

void TestLinkMerge::longListsOfFewLinesLoseNothing()
{
    QFETCH(ByteList, base);
    QFETCH(ByteList, ours);
    QFETCH(ByteList, theirs);

    LinkMerge merge;
    QString error;
    QVERIFY2(MergeLinkLists(parsed(base.join("\r\n")), parsed(ours.join("\r\n")), parsed(theirs.join("\r\n")),
                            &merge, &error),
             qPrintable(error));
    const ByteList merged = linesOf(merge.entries);
    QCOMPARE(merged.first(), anchor());
    const auto inBase = countsOf(base);
    const auto inOurs = countsOf(ours);
    const auto inTheirs = countsOf(theirs);
    const auto inMerged = countsOf(merged);
    // Nothing in the merged list may come from neither ours nor theirs.
    for (const auto &[line, m] : inMerged)
        QVERIFY2(countIn(inOurs, line) + countIn(inTheirs, line) > 0, line.constData());
    // Every line of theirs is kept at least as often as both sides have it, and at least once if
    // either side added copies of it.
    for (const auto &[line, t] : inTheirs) {
        const int b = countIn(inBase, line);
        const int o = countIn(inOurs, line);
        const int m = countIn(inMerged, line);
        QVERIFY2(m >= std::min(o, t), line.constData());
        QVERIFY2(m >= 1 || (o <= b && t <= b), line.constData());
    }
}

void TestLinkMerge::summarySaysWhatChanged_data()
{
    QTest::addColumn<QByteArray>("ours");
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QString>("summary");

    const QByteArray abcd = list("a b c d");
    // Ours and theirs equal the base, so there is nothing to merge.
    QTest::newRow("nothing") << abcd << abcd << "Nothing to merge: the links are up to date.";
    // Theirs adds x, changes b into b2 in place and swaps c and d, one of which counts as moved.
    QTest::newRow("each kind") << abcd << list("x a b2 d c") << "Merged: 1 added, 1 edited, 1 moved.";
    // Both sides change b's and c's descriptions differently, keeping their URLs, so each is one
    // link edited on both.
    QTest::newRow("edited on both")
        << list("a b2|http://b/ c|http://c2/ d") << list("a b3|http://b/ c|http://c3/ d")
        << "Merged. 2 links were edited differently on both sides: both versions of each are kept.";
    QTest::newRow("replaced on both: new links, not edits")
        << list("a b2 c d") << list("a b3 c d") << "Merged: 1 added.";
}

void TestLinkMerge::summarySaysWhatChanged()
{
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, theirs);
    QFETCH(QString, summary);

    LinkMerge merge;
    QString error;
    // The base is always "a b c d"; only the summary text is checked.
    QVERIFY2(MergeLinkLists(parsed(list("a b c d")), parsed(ours), parsed(theirs), &merge, &error), qPrintable(error));
    QCOMPARE(LinkMergeSummary(merge), summary);
}

void TestLinkMerge::mergesFilesAsGitsDriver_data()
{
    // No bytes means no base.dat is written; its path is still passed, and a missing base gives
    // the union.
    QTest::addColumn<QByteArray>("base"); // empty: no base file
    QTest::addColumn<QByteArray>("ours");
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QByteArray>("merged");

    QTest::newRow("three-way") << list("a b c") << list("a b c x") << list("a c") << list("a c x");
    QTest::newRow("no base file: union") << QByteArray() << list("a b c x") << list("a c y") << list("a b c x y");
}

void TestLinkMerge::mergesFilesAsGitsDriver()
{
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, theirs);
    QFETCH(QByteArray, merged);

    QVERIFY(base.isEmpty() || writeAll(path("base.dat"), base));
    QVERIFY(writeAll(path("ours.dat"), ours));
    QVERIFY(writeAll(path("theirs.dat"), theirs));
    LinkMerge merge;
    QString error;
    QVERIFY2(MergeLinkFiles(path("base.dat"), path("ours.dat"), path("theirs.dat"), &merge, &error), qPrintable(error));
    // The result is written into ours' file; theirs stays as it was.
    QCOMPARE(readAll(path("ours.dat")), merged);
    QCOMPARE(readAll(path("theirs.dat")), theirs);
    QCOMPARE(saved(merge.entries), merged);
    // Nothing left beside it: no lock, no temporary file.
    const QStringList expectedFiles = base.isEmpty() ? QStringList{QStringLiteral("ours.dat"), QStringLiteral("saved.dat"),
                                                                   QStringLiteral("theirs.dat")}
                                                     : QStringList{QStringLiteral("base.dat"), QStringLiteral("ours.dat"),
                                                                   QStringLiteral("saved.dat"), QStringLiteral("theirs.dat")};
    // saved.dat is there only because saved() wrote it at 1195; nothing else may appear beside the
    // inputs.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expectedFiles);
}

void TestLinkMerge::fileMergeThatChangesNothingWritesNothing()
{
    // LF line ends and a line without "|": a rewrite would show.
    const QByteArray ours = anchor() + "\na|http://a/\nhttp://b/\n";
    QVERIFY(writeAll(path("ours.dat"), ours));
    QVERIFY(writeAll(path("theirs.dat"), list("a |http://b/")));
    // A file replaced under its name gets a new inode, so the same inode with the same bytes shows
    // ours was left untouched.
    struct stat before {};
    QCOMPARE(stat(QFile::encodeName(path("ours.dat")).constData(), &before), 0);
    LinkMerge merge;
    QString error;
    // An empty base path merges as a union.
    QVERIFY2(MergeLinkFiles(QString(), path("ours.dat"), path("theirs.dat"), &merge, &error), qPrintable(error));
    QVERIFY(!merge.changesOurs());
    QCOMPARE(readAll(path("ours.dat")), ours);
    struct stat after {};
    QCOMPARE(stat(QFile::encodeName(path("ours.dat")).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
}

void TestLinkMerge::fileMergeFailureChangesNothing_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("ours");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<int>("oursMode");
    QTest::addColumn<QString>("error");

    // Every row but the read-only one leaves ours writable, so only the named cause can fail it.
    const int writable = 0644;
    QTest::newRow("theirs missing") << "base.dat" << "ours.dat" << "missing.dat" << writable
                                    << "Could not read the links file \"%1/missing.dat\": there is no such file.";
    QTest::newRow("ours missing") << "base.dat" << "missing.dat" << "theirs.dat" << writable
                                  << "Could not read the links file \"%1/missing.dat\": there is no such file.";
    QTest::newRow("base a pipe") << "fifo" << "ours.dat" << "theirs.dat" << writable
                                 << "Could not read the links file \"%1/fifo\": it is a pipe (FIFO), not a regular file.";
    QTest::newRow("theirs a folder") << "base.dat" << "ours.dat" << "folder" << writable
                                     << "Could not read the links file \"%1/folder\": it is a folder, not a file.";
    // The file is 257 MiB, one above the 256 MiB limit the message gives.
    QTest::newRow("theirs over the size limit")
        << "base.dat" << "ours.dat" << "big.dat" << writable
        << "Could not read the links file \"%1/big.dat\": it is 257 MiB, more than the 256 MiB a links file may have.";
    QTest::newRow("a value ours cannot hold")
        << "base.dat" << "ours.dat" << "emoji.dat" << writable
        << "Could not merge \"%1/emoji.dat\" into \"%1/ours.dat\". The link \"Smile\" (http://smile/\U0001F600) cannot "
           "be merged. The character \"\U0001F600\" (U+1F600) cannot be written to this links file: the file is in "
           "Windows-1252, which has no such character.";
    QTest::newRow("theirs brings a line no link may be")
        << "base.dat" << "ours.dat" << "junk.dat" << writable
        << "Could not merge \"%1/junk.dat\": its line 3 is no link the list could hold. A description cannot contain "
           "the control character U+0007";
    // The merge can read ours but not save it; the message is matched only as a prefix.
    QTest::newRow("ours read-only") << "base.dat" << "ours.dat" << "theirs.dat" << 0444
                                    << "Could not save the links file \"%1/ours.dat\"";
}

void TestLinkMerge::fileMergeFailureChangesNothing()
{
    QFETCH(QString, base);
    QFETCH(QString, ours);
    QFETCH(QString, theirs);
    QFETCH(int, oursMode);
    QFETCH(QString, error);

    // Ours is in Windows-1252, so the emoji row fails on encoding.
    const QByteArray oursBytes = list("a caf\xE9|http://cafe/");
    // Every file any row names is made, so each row fails only on the file it points at.
    QVERIFY(writeAll(path("base.dat"), list("a")));
    QVERIFY(writeAll(path("ours.dat"), oursBytes));
    QVERIFY(writeAll(path("theirs.dat"), list("a b")));
    QVERIFY(writeAll(path("emoji.dat"), list("a Smile|http://smile/\xF0\x9F\x98\x80")));
    QVERIFY(writeAll(path("junk.dat"), list("a b\x07|http://bell/")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QCOMPARE(mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    QFile big(path("big.dat"));
    // 257 shifted left 20 is 269484032 bytes; the size is set, not written.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(257) << 20)); // sparse: takes no room
    big.close();
    QCOMPARE(chmod(QFile::encodeName(path("ours.dat")).constData(), mode_t(oursMode)), 0);
    // The listing before the merge: a failed merge must leave no lock, temporary file or other new
    // name.
    const QStringList filesBefore = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    const QString dir = m_dir->path();
    LinkMerge merge;
    QString message;
    // "missing.dat" is never created, so the rows naming it fail on reading.
    QVERIFY(!MergeLinkFiles(dir + u'/' + base, dir + u'/' + ours, dir + u'/' + theirs, &merge, &message));
    // Only the start is compared, since a message may go on with the system's reason.
    QVERIFY2(message.startsWith(error.arg(dir)), qPrintable(message));
    QCOMPARE(readAll(path("ours.dat")), oursBytes);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), filesBefore);
}

namespace {

// An editor saving the list in use in place while a merge reads it: the
// first time the merge opens it, the file is cut and half of the new
// version written; the second time, the rest.
struct InPlaceEdit
{
    // The encoded name of the file to edit; calls for any other file are ignored.
    QByteArray path;
    QByteArray version;
    // How many times the hook has written; after two it stops, so the file holds the whole new
    // version.
    int writes = 0;
};
// The hook gets only a file name, so its state is kept here and reset by the test before use.
InPlaceEdit inPlaceEdit;

void editInPlaceMeanwhile(const QString &fileName)
{
    InPlaceEdit &edit = inPlaceEdit;
    // The hook acts only on the file being edited and at most twice; base and theirs are read
    // unchanged.
    if (QFile::encodeName(fileName) != edit.path || edit.writes >= 2)
        return;
    // The first call cuts the file and writes the first half at offset 0; the second writes the
    // rest at offset half. With 3000 bytes, that is 1500 and then 1500.
    const bool first = edit.writes++ == 0;
    const qsizetype half = edit.version.size() / 2;
    const QByteArray piece = first ? edit.version.left(half) : edit.version.mid(half);
    const int fd = ::open(edit.path.constData(), O_WRONLY | O_CLOEXEC | (first ? O_TRUNC : 0));
    // Any failure here stops the whole test process, since a half-made edit would make the checks
    // below meaningless.
    if (fd < 0 || ::pwrite(fd, piece.constData(), size_t(piece.size()), first ? 0 : half) != piece.size())
        qFatal("the in-place edit failed");
    ::close(fd);
}

using FileMerge = std::function<bool(const QString &dir, QString *error)>;

} // namespace

// Lets QFETCH carry the merge as a data column.
Q_DECLARE_METATYPE(FileMerge)

void TestLinkMerge::mergeReadsTheListInUseWhole_data()
{
    QTest::addColumn<FileMerge>("merge");
    // Merges three files as git's merge driver is given them, writing into ours.dat.
    QTest::newRow("git's merge driver") << FileMerge([](const QString &dir, QString *error) {
        LinkMerge merge;
        return MergeLinkFiles(dir + QStringLiteral("/base.dat"), dir + QStringLiteral("/ours.dat"),
                              dir + QStringLiteral("/theirs.dat"), &merge, error);
    });
    // Merges theirs.dat into the store on ours.dat, as a conflict copy beside the list in use.
    QTest::newRow("a conflict copy") << FileMerge([](const QString &dir, QString *error) {
        LinkStore store(dir + QStringLiteral("/ours.dat"));
        LinkMerge merge;
        return MergeConflictCopy(&store, dir + QStringLiteral("/theirs.dat"), &merge, error);
    });
}

void TestLinkMerge::mergeReadsTheListInUseWhole()
{
    QFETCH(FileMerge, merge);
    QByteArray words;
    // 300 words, w0 to w299, so the list has 301 lines with the anchor.
    for (int i = 0; i < 300; ++i)
        words += "w" + QByteArray::number(i) + ' ';
    const QByteArray first = list(words.constData());
    // The editor's version keeps every link and adds some; theirs adds one.
    const QByteArray edited = list(words + "e1 e2 e3 e4 e5 e6 e7 e8");
    QVERIFY(writeAll(path("base.dat"), first));
    QVERIFY(writeAll(path("ours.dat"), first));
    QVERIFY(writeAll(path("theirs.dat"), list(words + "theirs")));

    // Resets the write count, so a row never starts with the other row's count.
    inPlaceEdit = {QFile::encodeName(path("ours.dat")), edited, 0};
    SetSettledReadHook(editInPlaceMeanwhile);
    QString error;
    const bool merged = merge(m_dir->path(), &error);
    // Removed before any check, so a failing check cannot leave the hook set for later tests.
    SetSettledReadHook(nullptr);

    // Merged into the editor's version, whole, and nothing of it lost.
    QVERIFY2(merged, qPrintable(error));
    // Both halves were written, so the merge read ours while it was being changed.
    QCOMPARE(inPlaceEdit.writes, 2);
    // The editor's version in full, then theirs' link: both added after w299, and ours' additions
    // come first.
    QCOMPARE(readAll(path("ours.dat")), edited + "theirs|http://theirs/\r\n");
}

// Runs the tests with a QCoreApplication, no GUI.
QTEST_GUILESS_MAIN(TestLinkMerge)
#include "tst_linkmerge.moc"

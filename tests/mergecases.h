#pragma once

// Three-way merges of link lists that come out the same whichever side is
// ours, but for the order of what both sides put in one place, ours' first:
// the two versions of a link edited differently on both sides, two links
// added in one place. The merge's own test and the terminal command's run
// each case both ways.

#include "linkfiles.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QTest>

#include <vector>

// "word|http://word/" for a word, the whole line for a word holding "|".
inline QByteArray mergeCaseLine(const QByteArray &word)
{
    return word.contains('|') ? word : word + "|http://" + word + "/";
}

// The words' lines below the anchor, as a file holds them.
inline QByteArray mergeCaseList(const QByteArrayList &words)
{
    QByteArray bytes = anchor() + "\r\n";
    for (const QByteArray &word : words)
        bytes += mergeCaseLine(word) + "\r\n";
    return bytes;
}

struct TwoWayMergeCase
{
    const char *name;
    const char *base;
    const char *ours;
    const char *theirs;
    const char *merged; // with ours as ours
    // With theirs as ours, where the order differs; nullptr: merged.
    const char *theirsAsOurs;
    // What the merge changes in ours, and in theirs when theirs is ours:
    // each kind's count, "both" counting links edited differently on both.
    const char *oursChanges;
    const char *theirsChanges;
    // Of each link edited differently on both sides: ours' version, theirs'.
    std::vector<std::pair<const char *, const char *>> editedOnBoth;
};

inline std::vector<TwoWayMergeCase> twoWayMergeCases()
{
    // A word's edits: "b2|http://b/" its description, "b|http://b2/" its URL.
    return {
        {"a description edited beside a link removed and a URL edited", "s1 s2 s3 s4 s5",
         "s1 s2a|http://s2/ s3 s4 s5", "s1 s2 s4|http://s4b/ s5", "s1 s2a|http://s2/ s4|http://s4b/ s5", nullptr,
         "removed=1 edited=1", "edited=1", {}},
        {"moved to the top on one side, its description edited on the other", "s1 s2 s3 s4 s5", "s5 s1 s2 s3 s4",
         "s1 s2 s3 s4 s5a|http://s5/", "s5a|http://s5/ s1 s2 s3 s4", nullptr, "edited=1", "moved=1", {}},
        {"moved down on one side, its URL edited on the other", "a b c d", "a c d b", "a b|http://b2/ c d",
         "a c d b|http://b2/", nullptr, "edited=1", "moved=1", {}},
        {"edited on one side, moved on the other, both changing the links round it", "a b c d", "a|http://a2/ x b",
         "y c b d2|http://d/ a", "x y b d2|http://d/ a|http://a2/", "y b d2|http://d/ a|http://a2/ x",
         "added=2 moved=1", "added=1 removed=1 edited=1", {}},
        {"a description edited beside a URL edited", "a b c d", "a b2|http://b/ c d", "a b c|http://c2/ d",
         "a b2|http://b/ c|http://c2/ d", nullptr, "edited=1", "edited=1", {}},
        {"edited differently on both, among links added and untouched", "a b c d", "a x b2|http://b/ c d",
         "a b|http://b3/ c y d", "a x b2|http://b/ b|http://b3/ c y d", "a x b|http://b3/ b2|http://b/ c y d",
         "added=1 both=1", "added=1 both=1", {{"b2|http://b/", "b|http://b3/"}}},
        {"the description edited on one side, the URL on the other", "a b c", "a b2|http://b/ c", "a b|http://b2/ c",
         "a b2|http://b/ b|http://b2/ c", "a b|http://b2/ b2|http://b/ c", "both=1", "both=1",
         {{"b2|http://b/", "b|http://b2/"}}},
        {"edited the same way on both", "a b c", "a b2|http://b/ c", "a b2|http://b/ c", "a b2|http://b/ c", nullptr,
         "", "", {}},
        {"the description edited on one side, removed on the other", "a b c", "a b2|http://b/ c", "a c",
         "a b2|http://b/ c", nullptr, "", "added=1", {}},
        {"the URL edited on one side, removed on the other", "a b c d", "a b c|http://c2/ d", "a b d",
         "a b c|http://c2/ d", nullptr, "", "added=1", {}},
        {"removed on one side, untouched on the other, beside an edit", "a b c d", "a c d", "a b c d2|http://d/",
         "a c d2|http://d/", nullptr, "edited=1", "removed=1", {}},
        {"inserted below a link the other side edited", "a b c", "a b x c", "a b|http://b2/ c",
         "a b|http://b2/ x c", nullptr, "edited=1", "added=1", {}},
        {"inserted above a link the other side edited", "a b c", "a x b c", "a b2|http://b/ c",
         "a x b2|http://b/ c", nullptr, "edited=1", "added=1", {}},
        {"replaced on both by links with nothing in common: two new links", "a b c", "a b2 c", "a b3 c",
         "a b2 b3 c", "a b3 b2 c", "added=1", "added=1", {}},
    };
}

// Each case as two rows, ours as ours and theirs as ours: base, ours,
// theirs, merged (files' bytes), changes, and editedOnBoth (the lines of
// each version, the merge's ours' first).
inline void addTwoWayMergeRows()
{
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("ours");
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QByteArray>("merged");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QByteArrayList>("editedOnBoth");

    const auto words = [](const char *text) {
        QByteArrayList list;
        for (const QByteArray &word : QByteArray(text).split(' ')) {
            if (!word.isEmpty())
                list.append(word);
        }
        return list;
    };
    for (const TwoWayMergeCase &merge : twoWayMergeCases()) {
        QByteArrayList oursFirstPairs;
        QByteArrayList theirsFirstPairs;
        for (const auto &[ours, theirs] : merge.editedOnBoth) {
            oursFirstPairs << mergeCaseLine(ours) << mergeCaseLine(theirs);
            theirsFirstPairs << mergeCaseLine(theirs) << mergeCaseLine(ours);
        }
        QTest::newRow(merge.name) << mergeCaseList(words(merge.base)) << mergeCaseList(words(merge.ours))
                                  << mergeCaseList(words(merge.theirs)) << mergeCaseList(words(merge.merged))
                                  << QString::fromLatin1(merge.oursChanges) << oursFirstPairs;
        QTest::addRow("%s, theirs as ours", merge.name)
            << mergeCaseList(words(merge.base)) << mergeCaseList(words(merge.theirs))
            << mergeCaseList(words(merge.ours))
            << mergeCaseList(words(merge.theirsAsOurs != nullptr ? merge.theirsAsOurs : merge.merged))
            << QString::fromLatin1(merge.theirsChanges) << theirsFirstPairs;
    }
}

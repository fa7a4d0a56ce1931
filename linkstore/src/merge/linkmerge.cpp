#include "linkmerge.h"

#include "linediff.h"
#include "linkentrieslines.h"
#include "linkmergelists.h"
#include "linktext.h"
#include "mergeties.h"
#include "utf8check.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>

namespace {

// Whether the list's bytes tell its encoding: plain ASCII is either.
bool showsEncoding(const LinkEntries &entries)
{
    if (entries.utf8Bom)
        return true;
    bool shows = false;
    LinkEntriesLines::of(entries).forEach([&](std::string_view line, size_t) { shows = shows || !IsAscii(line); });
    return shows;
}

LinkEncoding mergedEncoding(const LinkEntries &base, const LinkEntries &ours, const LinkEntries &theirs)
{
    for (const LinkEntries *list : {&ours, &theirs, &base}) {
        if (showsEncoding(*list))
            return list->encoding;
    }
    return ours.encoding;
}

QString describe(std::string_view line, LinkEncoding encoding)
{
    const size_t bar = line.find('|');
    return QStringLiteral("\"%1\" (%2)")
        .arg(DecodeLinkText(line.substr(0, bar), encoding), DecodeLinkText(line.substr(bar + 1), encoding));
}

// Every distinct line of the three lists as a number, its bytes in the
// merged list's encoding.
class LineNumbers
{
public:
    LineNumbers(LinkEncoding encoding, qsizetype expectedLines)
        : m_encoding(encoding)
    {
        m_ids.reserve(size_t(expectedLines));
        m_unholdable.reserve(size_t(expectedLines));
    }

    struct Side
    {
        std::vector<int32_t> ids;
        std::vector<std::string_view> bytes;
    };

    Side number(const LinkEntries &entries)
    {
        Side side;
        side.ids.reserve(size_t(entries.count()) + 1);
        side.bytes.reserve(size_t(entries.count()) + 1);
        const bool convert = entries.encoding != m_encoding;
        LinkEntriesLines::of(entries).forEach([&](std::string_view line, size_t separator) {
            // As a save writes it.
            if (separator == std::string_view::npos)
                line = keep("|" + std::string(line));
            if (convert && !IsAscii(line))
                line = converted(line, entries.encoding);
            side.ids.push_back(idOf(line));
            side.bytes.push_back(line);
        });
        // As a load does: the anchor on top.
        if (!side.ids.empty() && side.bytes.front() != AnchorLink()) {
            side.ids.insert(side.ids.begin(), idOf(AnchorLink()));
            side.bytes.insert(side.bytes.begin(), AnchorLink());
        }
        return side;
    }

    int32_t anchor() { return idOf(AnchorLink()); }
    int32_t count() const { return int32_t(m_unholdable.size()); }
    bool holdable(int32_t id) const { return m_unholdable[size_t(id)].isEmpty(); }
    // Why the line cannot be held, and the line as text.
    const QString &whyUnholdable(int32_t id) const { return m_unholdable[size_t(id)]; }
    QString unholdableText(int32_t id) const { return m_unholdableText.value(id); }

private:
    std::string_view keep(std::string bytes)
    {
        m_owned.push_back(std::move(bytes));
        return m_owned.back();
    }

    int32_t idOf(std::string_view line)
    {
        const auto [found, added] = m_ids.try_emplace(line, int32_t(m_unholdable.size()));
        if (added)
            m_unholdable.emplace_back();
        return found->second;
    }

    // `line` of a list in `from`, in the merged encoding. A line that has no
    // bytes there stays as it was behind a line break, which no line holds:
    // it equals no line of ours, and is found again as the same line in the
    // other lists.
    std::string_view converted(std::string_view line, LinkEncoding from)
    {
        QByteArray bytes;
        QString why;
        if (EncodeLinkText(DecodeLinkText(line, from), m_encoding, &bytes, &why))
            return keep(bytes.toStdString());
        const std::string_view marked = keep("\n" + std::string(line));
        const int32_t id = idOf(marked);
        m_unholdable[size_t(id)] = why;
        m_unholdableText.insert(id, describe(line, from));
        return marked;
    }

    LinkEncoding m_encoding;
    std::unordered_map<std::string_view, int32_t> m_ids;
    std::deque<std::string> m_owned; // stays put as it grows
    std::vector<QString> m_unholdable;
    QHash<int32_t, QString> m_unholdableText;
};

using Side = LineNumbers::Side;

// A line of the merged list and where it came from.
struct Placed
{
    enum class Origin : uint8_t { Both, Ours, Theirs };

    int32_t id = 0;
    int32_t ours = -1;   // its line in ours, when it is one
    int32_t theirs = -1; // its line in theirs, when it is one
    Origin origin = Origin::Both;
    bool theirsOfPair = false; // theirs' version of an entry both sides edited
};

std::vector<int32_t> inverse(const std::vector<int32_t> &match, size_t size)
{
    std::vector<int32_t> back(size, -1);
    for (size_t i = 0; i < match.size(); ++i) {
        if (match[i] >= 0)
            back[size_t(match[i])] = int32_t(i);
    }
    return back;
}

struct Range
{
    int32_t begin, end;
    int32_t size() const { return end - begin; }
};

// The merged lines, and the lines of entries both sides edited: ours' and
// theirs' version of each, as indexes in `lines`.
struct Merged
{
    std::vector<Placed> lines;
    std::vector<std::pair<size_t, size_t>> pairs;
};

// An entry of the merged list before its text is chosen: a base line's
// entry (a key below the base's size, the line's index) or a new line (the
// base's size plus the line's number), and the line of each side that put
// it there, -1 for none.
struct Unit
{
    int32_t key = 0;
    int32_t ours = -1;
    int32_t theirs = -1;
};

std::vector<int32_t> keysOf(const Side &side, const LineTies &ties, int32_t baseSize)
{
    std::vector<int32_t> keys(side.ids.size());
    for (size_t j = 0; j < keys.size(); ++j)
        keys[j] = ties.baseOf[j] >= 0 ? ties.baseOf[j] : baseSize + side.ids[j];
    return keys;
}

class ThreeWayMerge
{
public:
    ThreeWayMerge(const Side &base, const Side &ours, const Side &theirs, int32_t lineCount)
        : m_base(base)
        , m_ours(ours)
        , m_theirs(theirs)
        , m_lineCount(lineCount)
        , m_baseSize(int32_t(base.ids.size()))
        , m_oursTies(TieLines(base.ids, base.bytes, ours.ids, ours.bytes))
        , m_theirsTies(TieLines(base.ids, base.bytes, theirs.ids, theirs.bytes))
    {
        AgreeOnEdits(base.ids, ours.ids, &m_oursTies, theirs.ids, &m_theirsTies, lineCount);
        m_oursKeys = keysOf(ours, m_oursTies, m_baseSize);
        m_theirsKeys = keysOf(theirs, m_theirsTies, m_baseSize);
    }

    Merged run()
    {
        markKept();
        placeByChunks();
        keepOnePlaceEach();
        chooseTexts();
        settleCounts();
        return {std::move(m_out), std::move(m_pairs)};
    }

private:
    bool isBase(int32_t key) const { return key < m_baseSize; }

    // An entry of the base stays when both sides have it, or when one side
    // edited it (whatever the other did); removed on one side and only
    // moved, or untouched, on the other, it goes.
    void markKept()
    {
        m_kept.assign(size_t(m_baseSize), false);
        for (size_t i = 0; i < m_kept.size(); ++i) {
            const int32_t o = m_oursTies.anywhere[i];
            const int32_t t = m_theirsTies.anywhere[i];
            const bool oursEdited = o >= 0 && m_ours.ids[size_t(o)] != m_base.ids[i];
            const bool theirsEdited = t >= 0 && m_theirs.ids[size_t(t)] != m_base.ids[i];
            m_kept[i] = (o >= 0 && t >= 0) || oursEdited || theirsEdited;
        }
    }

    // diff3 over entries: base entries both sides have in order stand fast;
    // each stretch between them is taken from the side that changed it, or
    // resolved when both did.
    void placeByChunks()
    {
        const std::vector<int32_t> &toOurs = m_oursTies.inOrder;
        const std::vector<int32_t> &toTheirs = m_theirsTies.inOrder;
        m_units.reserve(std::max(m_ours.ids.size(), m_theirs.ids.size()));
        int32_t b = 0;
        int32_t o = 0;
        int32_t t = 0;
        for (int32_t i = 0; i <= m_baseSize; ++i) {
            const bool end = i == m_baseSize;
            if (!end && (toOurs[size_t(i)] < 0 || toTheirs[size_t(i)] < 0))
                continue;
            const int32_t oEnd = end ? int32_t(m_ours.ids.size()) : toOurs[size_t(i)];
            const int32_t tEnd = end ? int32_t(m_theirs.ids.size()) : toTheirs[size_t(i)];
            resolve({b, i}, {o, oEnd}, {t, tEnd});
            if (!end)
                m_units.push_back({i, oEnd, tEnd});
            b = i + 1;
            o = oEnd + 1;
            t = tEnd + 1;
        }
    }

    // The side's stretch holds the base's entries, unedited.
    bool unchanged(const Side &side, const std::vector<int32_t> &keys, Range s, Range b) const
    {
        if (s.size() != b.size())
            return false;
        for (int32_t k = 0; k < s.size(); ++k) {
            const auto j = size_t(s.begin + k);
            if (keys[j] != b.begin + k || side.ids[j] != m_base.ids[size_t(b.begin + k)])
                return false;
        }
        return true;
    }

    void resolve(Range b, Range o, Range t)
    {
        if (unchanged(m_ours, m_oursKeys, o, b)) {
            takeAll(m_theirsKeys, t, &Unit::theirs);
        } else if (unchanged(m_theirs, m_theirsKeys, t, b)) {
            takeAll(m_oursKeys, o, &Unit::ours);
        } else if (o.size() == t.size()
                   && std::equal(m_oursKeys.begin() + o.begin, m_oursKeys.begin() + o.end,
                                 m_theirsKeys.begin() + t.begin)) {
            for (int32_t k = 0; k < o.size(); ++k)
                m_units.push_back({m_oursKeys[size_t(o.begin + k)], o.begin + k, t.begin + k});
        } else {
            resolveBothChanged(b, o, t);
        }
    }

    // Only one side changed the stretch: its lines, but for base entries
    // that go (moved here on it, removed on the other).
    void takeAll(const std::vector<int32_t> &keys, Range s, int32_t Unit::*line)
    {
        for (int32_t j = s.begin; j < s.end; ++j) {
            const int32_t key = keys[size_t(j)];
            if (isBase(key) && !m_kept[size_t(key)])
                continue;
            Unit unit{key};
            unit.*line = j;
            m_units.push_back(unit);
        }
    }

    // Both sides changed the stretch. An entry both sides have in it stays,
    // once. Of the others, each side's in turn, ours first: a new entry
    // stays; a base entry that stays stands here unless it is one of the
    // stretch's own that the other side moved elsewhere.
    void resolveBothChanged(Range b, Range o, Range t)
    {
        // The stretch's keys as small numbers: the line match takes room
        // for as many as the highest.
        std::vector<int32_t> keys(m_oursKeys.begin() + o.begin, m_oursKeys.begin() + o.end);
        keys.insert(keys.end(), m_theirsKeys.begin() + t.begin, m_theirsKeys.begin() + t.end);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        const auto numbered = [&](const std::vector<int32_t> &sideKeys, Range r) {
            std::vector<int32_t> numbers(size_t(r.size()));
            for (int32_t j = r.begin; j < r.end; ++j)
                numbers[size_t(j - r.begin)] =
                    int32_t(std::lower_bound(keys.begin(), keys.end(), sideKeys[size_t(j)]) - keys.begin());
            return numbers;
        };
        const std::vector<int32_t> common = MatchLines(numbered(m_oursKeys, o), numbered(m_theirsKeys, t));

        int32_t oi = o.begin;
        int32_t ti = t.begin;
        const auto gap = [&](int32_t oEnd, int32_t tEnd) {
            for (; oi < oEnd; ++oi) {
                if (standsHere(m_oursKeys[size_t(oi)], b, m_theirsTies, t))
                    m_units.push_back({m_oursKeys[size_t(oi)], oi, -1});
            }
            for (; ti < tEnd; ++ti) {
                if (standsHere(m_theirsKeys[size_t(ti)], b, m_oursTies, o))
                    m_units.push_back({m_theirsKeys[size_t(ti)], -1, ti});
            }
        };
        for (size_t j = 0; j < common.size(); ++j) {
            if (common[j] < 0)
                continue;
            gap(o.begin + int32_t(j), t.begin + common[j]);
            m_units.push_back({m_oursKeys[size_t(oi)], oi, ti});
            ++oi;
            ++ti;
        }
        gap(o.end, t.end);
    }

    // Whether an entry one side has in a stretch both changed stands there:
    // `other` is the other side, `otherRange` its stretch.
    bool standsHere(int32_t key, Range b, const LineTies &other, Range otherRange) const
    {
        if (!isBase(key))
            return true;
        if (!m_kept[size_t(key)])
            return false;
        if (key < b.begin || key >= b.end)
            return true; // moved here
        const int32_t there = other.anywhere[size_t(key)];
        return there < 0 || (there >= otherRange.begin && there < otherRange.end);
    }

    // An entry placed by each side's line (where both changed the stretch
    // round it) stands where the side that moved it has it, where ours has
    // it when both did.
    void keepOnePlaceEach()
    {
        std::vector<int32_t> chosen(size_t(m_baseSize), -1);
        bool twice = false;
        for (size_t u = 0; u < m_units.size(); ++u) {
            const Unit &unit = m_units[u];
            if (!isBase(unit.key))
                continue;
            int32_t &place = chosen[size_t(unit.key)];
            twice = twice || place >= 0;
            const bool onlyTheirsMoved =
                m_oursTies.inOrder[size_t(unit.key)] >= 0 && m_theirsTies.inOrder[size_t(unit.key)] < 0;
            const int32_t Unit::*mover = onlyTheirsMoved ? &Unit::theirs : &Unit::ours;
            if (place < 0 || (m_units[size_t(place)].*mover < 0 && unit.*mover >= 0))
                place = int32_t(u);
        }
        if (!twice)
            return;
        size_t kept = 0;
        for (size_t u = 0; u < m_units.size(); ++u) {
            const Unit &unit = m_units[u];
            if (!isBase(unit.key) || chosen[size_t(unit.key)] == int32_t(u))
                m_units[kept++] = unit;
        }
        m_units.resize(kept);
    }

    // Each entry's text: the side's that edited it; both versions, ours
    // then theirs, when both edited it differently.
    void chooseTexts()
    {
        m_out.reserve(m_units.size() + 16);
        for (const Unit &unit : m_units) {
            if (!isBase(unit.key)) {
                const Placed::Origin origin = unit.ours < 0 ? Placed::Origin::Theirs
                                              : unit.theirs < 0 ? Placed::Origin::Ours
                                                                : Placed::Origin::Both;
                m_out.push_back({unit.key - m_baseSize, unit.ours, unit.theirs, origin});
                continue;
            }
            const auto i = size_t(unit.key);
            const int32_t o = m_oursTies.anywhere[i];
            const int32_t t = m_theirsTies.anywhere[i];
            const int32_t oursId = o >= 0 ? m_ours.ids[size_t(o)] : -1;
            const int32_t theirsId = t >= 0 ? m_theirs.ids[size_t(t)] : -1;
            const int32_t baseId = m_base.ids[i];
            if (o >= 0 && oursId == theirsId) {
                m_out.push_back({oursId, o, t, Placed::Origin::Both});
            } else if (o >= 0 && (t < 0 || theirsId == baseId)) {
                m_out.push_back({oursId, o, -1, Placed::Origin::Ours});
            } else if (t >= 0 && (o < 0 || oursId == baseId)) {
                m_out.push_back({theirsId, -1, t, Placed::Origin::Theirs});
            } else {
                m_pairs.emplace_back(m_out.size(), m_out.size() + 1);
                m_out.push_back({oursId, o, -1, Placed::Origin::Ours});
                m_out.push_back({theirsId, -1, t, Placed::Origin::Theirs});
            }
        }
    }

    // Where the entries' lines disagree with how many of a line there are
    // (copies of a duplicate removed on each side, a line added on both and
    // found on one as an edit), the line is kept as many times as the side that added copies has it, else as
    // few as either side has it: never fewer than both keep, so nothing
    // both have is lost, and a second merge of the same list changes
    // nothing. Extra lines go theirs' first; a missing one comes back after
    // the line it follows in ours.
    void settleCounts()
    {
        std::vector<int32_t> inBase(size_t(m_lineCount), 0);
        std::vector<int32_t> inOurs(size_t(m_lineCount), 0);
        std::vector<int32_t> inTheirs(size_t(m_lineCount), 0);
        std::vector<int32_t> excess(size_t(m_lineCount), 0);
        for (const int32_t id : m_base.ids)
            ++inBase[size_t(id)];
        for (const int32_t id : m_ours.ids)
            ++inOurs[size_t(id)];
        for (const int32_t id : m_theirs.ids)
            ++inTheirs[size_t(id)];
        for (const Placed &line : m_out)
            ++excess[size_t(line.id)];
        bool unsettled = false;
        for (size_t id = 0; id < excess.size(); ++id) {
            const int32_t o = inOurs[id];
            const int32_t t = inTheirs[id];
            const int32_t wanted = o > inBase[id] || t > inBase[id] ? std::max(o, t) : std::min(o, t);
            excess[id] -= wanted;
            unsettled = unsettled || excess[id] != 0;
        }
        if (unsettled) {
            std::vector<bool> dropped = dropExcess(&excess);
            restoreMissing(&excess, &dropped);
        }
        for (const auto &[ours, theirs] : m_pairs)
            m_out[theirs].theirsOfPair = true;
    }

    std::vector<bool> dropExcess(std::vector<int32_t> *excess)
    {
        std::vector<bool> dropped(m_out.size(), false);
        for (const Placed::Origin origin : {Placed::Origin::Theirs, Placed::Origin::Ours, Placed::Origin::Both}) {
            for (size_t k = m_out.size(); k > 0; --k) {
                int32_t &over = (*excess)[size_t(m_out[k - 1].id)];
                if (over > 0 && m_out[k - 1].origin == origin) {
                    dropped[k - 1] = true;
                    --over;
                }
            }
        }
        // A pair stands only while both its versions do.
        std::erase_if(m_pairs, [&](const auto &pair) { return dropped[pair.first] || dropped[pair.second]; });
        return dropped;
    }

    void restoreMissing(std::vector<int32_t> *excess, std::vector<bool> *dropped)
    {
        // Each inserted line: where it goes (after which line of m_out, -1
        // for the top) and the line.
        std::vector<std::pair<int64_t, Placed>> restored;
        // Never between the two versions of a pair.
        std::vector<int64_t> pairEnd(m_out.size(), -1);
        for (const auto &[ours, theirs] : m_pairs)
            pairEnd[ours] = int64_t(theirs);
        const auto restoreFrom = [&](const Side &side, int32_t Placed::*index, Placed::Origin origin) {
            std::vector<int64_t> placedAt(side.ids.size(), -1);
            for (size_t k = 0; k < m_out.size(); ++k) {
                const int32_t at = m_out[k].*index;
                if (!(*dropped)[k] && at >= 0)
                    placedAt[size_t(at)] = int64_t(k);
            }
            int64_t after = -1;
            for (size_t j = 0; j < side.ids.size(); ++j) {
                if (placedAt[j] >= 0) {
                    after = pairEnd[size_t(placedAt[j])] >= 0 ? pairEnd[size_t(placedAt[j])] : placedAt[j];
                    continue;
                }
                int32_t &over = (*excess)[size_t(side.ids[j])];
                if (over < 0) {
                    Placed line{side.ids[j], -1, -1, origin};
                    line.*index = int32_t(j);
                    restored.emplace_back(after, line);
                    ++over;
                }
            }
        };
        restoreFrom(m_ours, &Placed::ours, Placed::Origin::Ours);
        restoreFrom(m_theirs, &Placed::theirs, Placed::Origin::Theirs);
        if (restored.empty() && std::find(dropped->begin(), dropped->end(), true) == dropped->end())
            return;
        std::stable_sort(restored.begin(), restored.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<Placed> out;
        out.reserve(m_out.size() + restored.size());
        std::vector<int64_t> newIndex(m_out.size(), -1);
        auto next = restored.begin();
        for (; next != restored.end() && next->first < 0; ++next)
            out.push_back(next->second);
        for (size_t k = 0; k < m_out.size(); ++k) {
            if (!(*dropped)[k]) {
                newIndex[k] = int64_t(out.size());
                out.push_back(m_out[k]);
            }
            for (; next != restored.end() && next->first == int64_t(k); ++next)
                out.push_back(next->second);
        }
        for (auto &[ours, theirs] : m_pairs) {
            ours = size_t(newIndex[ours]);
            theirs = size_t(newIndex[theirs]);
        }
        m_out = std::move(out);
    }

    const Side &m_base;
    const Side &m_ours;
    const Side &m_theirs;
    int32_t m_lineCount;
    int32_t m_baseSize;
    LineTies m_oursTies;
    LineTies m_theirsTies;
    std::vector<int32_t> m_oursKeys;
    std::vector<int32_t> m_theirsKeys;
    std::vector<bool> m_kept;    // per base entry
    std::vector<Unit> m_units;   // the merged list's entries, in order
    std::vector<Placed> m_out;
    std::vector<std::pair<size_t, size_t>> m_pairs; // indexes in m_out
};

std::string_view bytesOf(const Placed &line, const Side &ours, const Side &theirs)
{
    if (line.ours >= 0)
        return ours.bytes[size_t(line.ours)];
    if (line.theirs >= 0)
        return theirs.bytes[size_t(line.theirs)];
    return AnchorLink();
}

LinkLine lineOf(std::string_view bytes)
{
    const size_t bar = bytes.find('|');
    return {std::string(bytes.substr(0, bar)), std::string(bytes.substr(bar + 1))};
}

// What the merged list changed in ours: lines of ours it lacks and lines it
// adds, a line lacked in one place and added in another counting as moved,
// one lacked and one added in the same place as edited.
void countChanges(const Side &ours, const std::vector<Placed> &merged, int32_t lineCount, LinkMerge *merge)
{
    std::vector<int32_t> mergedIds(merged.size());
    for (size_t k = 0; k < merged.size(); ++k)
        mergedIds[k] = merged[k].id;
    const std::vector<int32_t> toMerged = MatchLines(ours.ids, mergedIds);
    const std::vector<int32_t> fromOurs = inverse(toMerged, merged.size());

    std::vector<int32_t> lacked(size_t(lineCount), 0);
    for (size_t j = 0; j < toMerged.size(); ++j) {
        if (toMerged[j] < 0)
            ++lacked[size_t(ours.ids[j])];
    }
    // Added lines that are moves take from `lacked`; what they took marks
    // as many lacked lines as moves.
    std::vector<int32_t> movedHere(size_t(lineCount), 0);
    std::vector<bool> addedMove(merged.size(), false);
    for (size_t k = 0; k < merged.size(); ++k) {
        int32_t &left = lacked[size_t(mergedIds[k])];
        if (fromOurs[k] < 0 && !merged[k].theirsOfPair && left > 0) {
            --left;
            ++movedHere[size_t(mergedIds[k])];
            addedMove[k] = true;
            ++merge->moved;
        }
    }
    // Walk both in step, one stretch of unmatched lines at a time.
    size_t j = 0;
    size_t k = 0;
    while (j < toMerged.size() || k < merged.size()) {
        int32_t gone = 0;
        int32_t come = 0;
        for (; j < toMerged.size() && toMerged[j] < 0; ++j) {
            int32_t &moves = movedHere[size_t(ours.ids[j])];
            if (moves > 0)
                --moves;
            else
                ++gone;
        }
        for (; k < merged.size() && fromOurs[k] < 0; ++k) {
            if (!addedMove[k] && !merged[k].theirsOfPair)
                ++come;
        }
        const int32_t edits = std::min(gone, come);
        merge->edited += edits;
        merge->removed += gone - edits;
        merge->added += come - edits;
        // The matched pair that ends the stretch.
        if (j < toMerged.size())
            ++j;
        if (k < merged.size())
            ++k;
    }
}

} // namespace

bool MergeLinkLists(const LinkEntries &base, const LinkEntries &ours, const LinkEntries &theirs, LinkMerge *merge,
                    QString *error)
{
    *merge = LinkMerge{};
    const LinkEncoding encoding = mergedEncoding(base, ours, theirs);
    LineNumbers numbers(encoding, base.count() + ours.count() + theirs.count() + 1);
    const Side baseSide = numbers.number(base);
    const Side oursSide = numbers.number(ours);
    const Side theirsSide = numbers.number(theirs);
    const int32_t anchor = numbers.anchor();
    Merged result = ThreeWayMerge(baseSide, oursSide, theirsSide, numbers.count()).run();
    std::vector<Placed> &merged = result.lines;
    for (const auto &[oursLine, theirsLine] : result.pairs)
        merge->editedOnBoth.emplace_back(lineOf(bytesOf(merged[oursLine], oursSide, theirsSide)),
                                         lineOf(bytesOf(merged[theirsLine], oursSide, theirsSide)));
    // The first line of a list is the anchor.
    if (!merged.empty() && merged.front().id != anchor)
        merged.insert(merged.begin(), Placed{anchor, -1, -1, Placed::Origin::Both});

    qsizetype size = 0;
    for (const Placed &line : merged) {
        if (!numbers.holdable(line.id))
            merge->unholdable.append(numbers.unholdableText(line.id));
        size += qsizetype(bytesOf(line, oursSide, theirsSide).size()) + 2;
    }
    if (!merge->unholdable.isEmpty()) {
        const Placed &first = *std::find_if(merged.begin(), merged.end(),
                                            [&](const Placed &line) { return !numbers.holdable(line.id); });
        *error = QCoreApplication::translate("LinkMerge", "The link %1 cannot be merged. %2")
                     .arg(numbers.unholdableText(first.id), numbers.whyUnholdable(first.id));
        if (merge->unholdable.size() > 1)
            *error += QCoreApplication::translate("LinkMerge", " Nor can %1 more links.")
                          .arg(merge->unholdable.size() - 1);
        return false;
    }

    QByteArray bytes;
    bytes.reserve(size);
    for (const Placed &line : merged) {
        const std::string_view text = bytesOf(line, oursSide, theirsSide);
        bytes.append(text.data(), qsizetype(text.size())).append("\r\n");
    }
    countChanges(oursSide, merged, numbers.count(), merge);

    LinkEntriesLines::of(merge->entries) = LinkLines::split(std::move(bytes));
    merge->entries.utf8Bom = ours.utf8Bom;
    merge->entries.encoding = encoding;
    return true;
}

bool UnionLinkLists(const LinkEntries &ours, const LinkEntries &theirs, LinkMerge *merge, QString *error)
{
    return MergeLinkLists(LinkEntries{}, ours, theirs, merge, error);
}

QString LinkMergeSummary(const LinkMerge &merge)
{
    QStringList changes;
    const auto note = [&](int count, const char *what) {
        if (count > 0)
            changes.append(QCoreApplication::translate("LinkMerge", what).arg(count));
    };
    note(merge.added, QT_TRANSLATE_NOOP("LinkMerge", "%1 added"));
    note(merge.removed, QT_TRANSLATE_NOOP("LinkMerge", "%1 removed"));
    note(merge.edited, QT_TRANSLATE_NOOP("LinkMerge", "%1 edited"));
    note(merge.moved, QT_TRANSLATE_NOOP("LinkMerge", "%1 moved"));
    if (!merge.changesOurs())
        return QCoreApplication::translate("LinkMerge", "Nothing to merge: the links are up to date.");
    QString summary = changes.isEmpty()
        ? QCoreApplication::translate("LinkMerge", "Merged.")
        : QCoreApplication::translate("LinkMerge", "Merged: %1.").arg(changes.join(QStringLiteral(", ")));
    const auto both = qsizetype(merge.editedOnBoth.size());
    if (both == 1)
        summary += QCoreApplication::translate("LinkMerge",
                                               " 1 link was edited differently on both sides: both versions are kept.");
    else if (both > 1)
        summary += QCoreApplication::translate(
                       "LinkMerge", " %1 links were edited differently on both sides: both versions of each are kept.")
                       .arg(both);
    return summary;
}

#include "mergeties.h"

#include "linediff.h"
#include "linkfile.h"

#include <algorithm>
#include <unordered_map>

namespace {

// An empty part tells no entry from another.
bool sameEntry(const LinkLineParts &a, const LinkLineParts &b)
{
    return (!a.url.empty() && a.url == b.url) || (!a.description.empty() && a.description == b.description);
}

// How many lines left over in a gap hold a part, on each side, and where
// the side's last one is.
struct PartCount
{
    int32_t base = 0;
    int32_t side = 0;
    size_t sideAt = 0;
};
using PartCounts = std::unordered_map<std::string_view, PartCount>;

constexpr size_t Nowhere = size_t(-1);

// The side line that alone holds `part` where a base line alone holds it.
size_t onlyHolder(const PartCounts &counts, std::string_view part)
{
    if (part.empty())
        return Nowhere;
    const auto found = counts.find(part);
    return found != counts.end() && found->second.base == 1 && found->second.side == 1 ? found->second.sideAt
                                                                                        : Nowhere;
}

class TieFinder
{
public:
    TieFinder(const std::vector<std::string_view> &baseBytes, const std::vector<std::string_view> &sideBytes,
              LineTies *ties)
        : m_baseBytes(baseBytes)
        , m_sideBytes(sideBytes)
        , m_ties(*ties)
    {
    }

    // A line the side took from elsewhere in the list is the entry moved,
    // not a new one: base lines the side lacks in place are paired with
    // equal side lines left over, each in list order.
    void tieMoves(const std::vector<int32_t> &baseIds, const std::vector<int32_t> &sideIds)
    {
        // (line number, base line) of each base line left over, by number.
        std::vector<std::pair<int32_t, int32_t>> left;
        for (size_t i = 0; i < baseIds.size(); ++i) {
            if (m_ties.anywhere[i] < 0)
                left.emplace_back(baseIds[i], int32_t(i));
        }
        if (left.empty())
            return;
        std::sort(left.begin(), left.end());
        // At the first of each number's lines: how many of them are taken.
        std::vector<size_t> taken(left.size(), 0);
        for (size_t j = 0; j < sideIds.size(); ++j) {
            if (m_ties.baseOf[j] >= 0)
                continue;
            const auto first = size_t(std::lower_bound(left.begin(), left.end(), std::pair(sideIds[j], int32_t(-1)))
                                      - left.begin());
            if (first == left.size() || left[first].first != sideIds[j])
                continue;
            const size_t at = first + taken[first];
            if (at < left.size() && left[at].first == sideIds[j]) {
                tie(left[at].second, int32_t(j));
                ++taken[first];
            }
        }
    }

    // Between two lines both lists have in order, a base line and a side
    // line left over that share a URL or a description (one no other line
    // left over there holds) are one entry, edited in its place. Pairs keep
    // list order, so that the lines tied in order stay a common subsequence.
    void tieEdits()
    {
        const auto baseSize = int32_t(m_ties.inOrder.size());
        int32_t baseFrom = 0;
        int32_t sideFrom = 0;
        for (int32_t i = 0; i <= baseSize; ++i) {
            const bool end = i == baseSize;
            if (!end && m_ties.inOrder[size_t(i)] < 0)
                continue;
            const int32_t sideTo = end ? int32_t(m_sideBytes.size()) : m_ties.inOrder[size_t(i)];
            tieEditsIn(baseFrom, i, sideFrom, sideTo);
            baseFrom = i + 1;
            sideFrom = sideTo + 1;
        }
    }

private:
    void tie(int32_t base, int32_t side)
    {
        m_ties.anywhere[size_t(base)] = side;
        m_ties.baseOf[size_t(side)] = base;
    }

    void tieEditsIn(int32_t baseFrom, int32_t baseTo, int32_t sideFrom, int32_t sideTo)
    {
        if (baseFrom == baseTo || sideFrom == sideTo)
            return;
        m_base.clear();
        m_side.clear();
        m_sideParts.clear();
        for (int32_t i = baseFrom; i < baseTo; ++i) {
            if (m_ties.anywhere[size_t(i)] < 0)
                m_base.push_back(i);
        }
        for (int32_t j = sideFrom; j < sideTo; ++j) {
            if (m_ties.baseOf[size_t(j)] < 0) {
                m_side.push_back(j);
                m_sideParts.push_back(SplitLinkLine(m_sideBytes[size_t(j)]));
            }
        }
        if (m_base.empty() || m_side.empty())
            return;
        // The common case, one line for one.
        if (m_base.size() == 1 && m_side.size() == 1) {
            if (sameEntry(SplitLinkLine(m_baseBytes[size_t(m_base.front())]), m_sideParts.front()))
                tieInOrder(m_base.front(), m_side.front());
            return;
        }
        pairByUniqueParts();
    }

    // A part several lines of the gap hold tells none of them apart (links
    // of one site under one description, say): a pair is tied by a URL or
    // a description that one base line and one side line hold alone, and
    // not where its two parts point at two lines. Pairs keep list order.
    void pairByUniqueParts()
    {
        PartCounts byUrl;
        PartCounts byDescription;
        std::vector<LinkLineParts> baseParts;
        baseParts.reserve(m_base.size());
        for (const int32_t i : m_base) {
            baseParts.push_back(SplitLinkLine(m_baseBytes[size_t(i)]));
            if (!baseParts.back().url.empty())
                ++byUrl[baseParts.back().url].base;
            if (!baseParts.back().description.empty())
                ++byDescription[baseParts.back().description].base;
        }
        const auto countSide = [](PartCounts *counts, std::string_view part, size_t k) {
            const auto found = part.empty() ? counts->end() : counts->find(part);
            if (found != counts->end()) {
                ++found->second.side;
                found->second.sideAt = k;
            }
        };
        for (size_t k = 0; k < m_side.size(); ++k) {
            countSide(&byUrl, m_sideParts[k].url, k);
            countSide(&byDescription, m_sideParts[k].description, k);
        }
        size_t from = 0;
        for (size_t b = 0; b < m_base.size(); ++b) {
            const size_t byItsUrl = onlyHolder(byUrl, baseParts[b].url);
            const size_t byItsDescription = onlyHolder(byDescription, baseParts[b].description);
            if (byItsUrl != Nowhere && byItsDescription != Nowhere && byItsUrl != byItsDescription)
                continue;
            const size_t k = byItsUrl != Nowhere ? byItsUrl : byItsDescription;
            if (k != Nowhere && k >= from) {
                tieInOrder(m_base[b], m_side[k]);
                from = k + 1;
            }
        }
    }

    void tieInOrder(int32_t base, int32_t side)
    {
        tie(base, side);
        m_ties.inOrder[size_t(base)] = side;
    }

    const std::vector<std::string_view> &m_baseBytes;
    const std::vector<std::string_view> &m_sideBytes;
    LineTies &m_ties;
    // The gap at hand: its lines left over, and the side's split.
    std::vector<int32_t> m_base;
    std::vector<int32_t> m_side;
    std::vector<LinkLineParts> m_sideParts;
};

} // namespace

LineTies TieLines(const std::vector<int32_t> &baseIds, const std::vector<std::string_view> &baseBytes,
                  const std::vector<int32_t> &sideIds, const std::vector<std::string_view> &sideBytes)
{
    LineTies ties;
    ties.inOrder = MatchLines(baseIds, sideIds);
    ties.anywhere = ties.inOrder;
    ties.baseOf.assign(sideIds.size(), -1);
    for (size_t i = 0; i < ties.inOrder.size(); ++i) {
        if (ties.inOrder[i] >= 0)
            ties.baseOf[size_t(ties.inOrder[i])] = int32_t(i);
    }
    TieFinder finder(baseBytes, sideBytes, &ties);
    finder.tieMoves(baseIds, sideIds);
    finder.tieEdits();
    return ties;
}

namespace {

constexpr int32_t Absent = -2;
constexpr int32_t Several = -3;

// Per line number: the base line the side's lines holding it stand for (-1
// new), Absent, or Several when they stand for different ones.
std::vector<int32_t> baseOfEachLine(const std::vector<int32_t> &ids, const LineTies &ties, int32_t lineCount)
{
    std::vector<int32_t> baseOf(size_t(lineCount), Absent);
    for (size_t j = 0; j < ids.size(); ++j) {
        int32_t &base = baseOf[size_t(ids[j])];
        base = base == Absent || base == ties.baseOf[j] ? ties.baseOf[j] : Several;
    }
    return baseOf;
}

// The side's edits that the other side's lines (`otherBaseOf`) read
// otherwise.
std::vector<int32_t> disputedEdits(const std::vector<int32_t> &baseIds, const std::vector<int32_t> &ids,
                                   const LineTies &ties, const std::vector<int32_t> &otherBaseOf)
{
    std::vector<int32_t> disputed;
    for (size_t j = 0; j < ids.size(); ++j) {
        const int32_t base = ties.baseOf[j];
        if (base < 0 || baseIds[size_t(base)] == ids[j])
            continue;
        const int32_t other = otherBaseOf[size_t(ids[j])];
        if (other != Absent && other != base)
            disputed.push_back(int32_t(j));
    }
    return disputed;
}

bool hasEdits(const std::vector<int32_t> &baseIds, const std::vector<int32_t> &ids, const LineTies &ties)
{
    for (size_t j = 0; j < ids.size(); ++j) {
        if (ties.baseOf[j] >= 0 && baseIds[size_t(ties.baseOf[j])] != ids[j])
            return true;
    }
    return false;
}

void untie(const std::vector<int32_t> &lines, LineTies *ties)
{
    for (const int32_t j : lines) {
        const auto base = size_t(ties->baseOf[size_t(j)]);
        ties->baseOf[size_t(j)] = -1;
        ties->anywhere[base] = -1;
        ties->inOrder[base] = -1;
    }
}

} // namespace

void AgreeOnEdits(const std::vector<int32_t> &baseIds, const std::vector<int32_t> &oursIds, LineTies *ours,
                  const std::vector<int32_t> &theirsIds, LineTies *theirs, int32_t lineCount)
{
    if (!hasEdits(baseIds, oursIds, *ours) && !hasEdits(baseIds, theirsIds, *theirs))
        return;
    // Both sides judged on the ties as found, so that neither goes first.
    const std::vector<int32_t> oursDisputed =
        disputedEdits(baseIds, oursIds, *ours, baseOfEachLine(theirsIds, *theirs, lineCount));
    const std::vector<int32_t> theirsDisputed =
        disputedEdits(baseIds, theirsIds, *theirs, baseOfEachLine(oursIds, *ours, lineCount));
    untie(oursDisputed, ours);
    untie(theirsDisputed, theirs);
}

#include "linediff.h"

#include <algorithm>
#include <utility>

namespace {

// A stretch without lines unique to both sides is rare in a links file; one
// that costs more than this is left unmatched rather than searched at
// length. 2,048 edits keep the search's trace within 9 MB.
constexpr int32_t MaxEdits = 2048;
// The steps one match may take in all, beyond a few per line: lists made to
// nest their duplicates deep (an attacker's conflict copy) end unmatched
// there instead of taking quadratic time.
constexpr int64_t WorkAllowed = 50'000'000;
constexpr int64_t WorkPerLine = 64;

struct Region
{
    int32_t aLo, aHi, bLo, bHi;
};

class Matcher
{
public:
    Matcher(const std::vector<int32_t> &a, const std::vector<int32_t> &b)
        : m_a(a)
        , m_b(b)
        , m_match(a.size(), -1)
        , m_workLeft(WorkAllowed + WorkPerLine * int64_t(a.size() + b.size()))
    {
        int32_t top = 0;
        for (const int32_t line : a)
            top = std::max(top, line + 1);
        for (const int32_t line : b)
            top = std::max(top, line + 1);
        m_countA.assign(size_t(top), 0);
        m_countB.assign(size_t(top), 0);
        m_whereB.assign(size_t(top), 0);
    }

    std::vector<int32_t> run()
    {
        // Regions are independent: a stack instead of recursion, so that no
        // list nests deep enough to exhaust the call stack.
        m_pending.push_back({0, int32_t(m_a.size()), 0, int32_t(m_b.size())});
        while (!m_pending.empty()) {
            const Region region = m_pending.back();
            m_pending.pop_back();
            matchRegion(region);
        }
        return std::move(m_match);
    }

private:
    void match(int32_t i, int32_t j) { m_match[size_t(i)] = j; }

    void push(int32_t aLo, int32_t aHi, int32_t bLo, int32_t bHi)
    {
        if (aLo < aHi && bLo < bHi)
            m_pending.push_back({aLo, aHi, bLo, bHi});
    }

    void matchRegion(Region r)
    {
        while (r.aLo < r.aHi && r.bLo < r.bHi && m_a[size_t(r.aLo)] == m_b[size_t(r.bLo)])
            match(r.aLo++, r.bLo++);
        while (r.aLo < r.aHi && r.bLo < r.bHi && m_a[size_t(r.aHi - 1)] == m_b[size_t(r.bHi - 1)])
            match(--r.aHi, --r.bHi);
        if (r.aLo == r.aHi || r.bLo == r.bHi || m_workLeft <= 0)
            return;
        const std::vector<std::pair<int32_t, int32_t>> anchors = uniqueAnchors(r);
        if (anchors.empty()) {
            shortestEdit(r);
            return;
        }
        int32_t aLo = r.aLo;
        int32_t bLo = r.bLo;
        for (const auto &[i, j] : anchors) {
            match(i, j);
            push(aLo, i, bLo, j);
            aLo = i + 1;
            bLo = j + 1;
        }
        push(aLo, r.aHi, bLo, r.bHi);
    }

    // The longest run, in order on both sides, of lines that occur once in
    // each side of the region.
    std::vector<std::pair<int32_t, int32_t>> uniqueAnchors(const Region &r)
    {
        m_workLeft -= 3 * int64_t(r.aHi - r.aLo + r.bHi - r.bLo);
        for (int32_t i = r.aLo; i < r.aHi; ++i)
            ++m_countA[size_t(m_a[size_t(i)])];
        for (int32_t j = r.bLo; j < r.bHi; ++j) {
            ++m_countB[size_t(m_b[size_t(j)])];
            m_whereB[size_t(m_b[size_t(j)])] = j;
        }
        std::vector<std::pair<int32_t, int32_t>> unique;
        for (int32_t i = r.aLo; i < r.aHi; ++i) {
            const auto line = size_t(m_a[size_t(i)]);
            if (m_countA[line] == 1 && m_countB[line] == 1)
                unique.emplace_back(i, m_whereB[line]);
        }
        for (int32_t i = r.aLo; i < r.aHi; ++i)
            m_countA[size_t(m_a[size_t(i)])] = 0;
        for (int32_t j = r.bLo; j < r.bHi; ++j)
            m_countB[size_t(m_b[size_t(j)])] = 0;
        return longestIncreasing(unique);
    }

    // Of pairs in increasing first order, the longest run increasing in
    // second too (patience sorting).
    static std::vector<std::pair<int32_t, int32_t>> longestIncreasing(const std::vector<std::pair<int32_t, int32_t>> &pairs)
    {
        std::vector<int32_t> tails;
        std::vector<int32_t> previous(pairs.size(), -1);
        for (size_t p = 0; p < pairs.size(); ++p) {
            const auto pile = std::lower_bound(tails.begin(), tails.end(), pairs[p].second,
                                               [&](int32_t tail, int32_t j) { return pairs[size_t(tail)].second < j; });
            if (pile != tails.begin())
                previous[p] = *(pile - 1);
            if (pile == tails.end())
                tails.push_back(int32_t(p));
            else
                *pile = int32_t(p);
        }
        std::vector<std::pair<int32_t, int32_t>> run(tails.size());
        int32_t p = tails.empty() ? -1 : tails.back();
        for (size_t i = run.size(); i > 0; --i) {
            run[i - 1] = pairs[size_t(p)];
            p = previous[size_t(p)];
        }
        return run;
    }

    // Myers' greedy search for a shortest edit script, its furthest points
    // kept for every cost so that the path can be followed back.
    void shortestEdit(const Region &r)
    {
        const int32_t n = r.aHi - r.aLo;
        const int32_t m = r.bHi - r.bLo;
        const int32_t limit = std::min(n + m, MaxEdits);
        const auto same = [&](int32_t x, int32_t y) {
            return m_a[size_t(r.aLo + x)] == m_b[size_t(r.bLo + y)];
        };
        // The furthest x on diagonal k = x - y, -1 where none is reached.
        std::vector<int32_t> v(size_t(2 * limit + 3), -1);
        const int32_t offset = limit + 1;
        std::vector<int32_t> trace;
        for (int32_t d = 0; d <= limit; ++d) {
            const size_t slice = trace.size();
            trace.resize(slice + size_t(d) + 1, -1);
            for (int32_t k = -d; k <= d; k += 2) {
                if (k < -m || k > n)
                    continue;
                int32_t x = 0;
                if (d > 0) {
                    const int32_t down = k + 1 <= d - 1 ? v[size_t(offset + k + 1)] : -1;
                    const int32_t right = k - 1 >= -(d - 1) ? v[size_t(offset + k - 1)] : -1;
                    const bool downValid = down >= 0 && down - k <= m;
                    const bool rightValid = right >= 0 && right + 1 <= n;
                    if (!downValid && !rightValid) {
                        v[size_t(offset + k)] = -1;
                        continue;
                    }
                    x = rightValid && (!downValid || right + 1 >= down) ? right + 1 : down;
                }
                int32_t y = x - k;
                const int32_t snakeStart = x;
                while (x < n && y < m && same(x, y)) {
                    ++x;
                    ++y;
                }
                m_workLeft -= 1 + (x - snakeStart);
                v[size_t(offset + k)] = x;
                trace[slice + size_t((k + d) / 2)] = x;
                if (x == n && y == m) {
                    followBack(r, trace, d, n, m);
                    return;
                }
            }
            if (m_workLeft <= 0)
                return;
        }
    }

    // The matches along the path that reached (n, m) at cost `cost`.
    void followBack(const Region &r, const std::vector<int32_t> &trace, int32_t cost, int32_t x, int32_t y)
    {
        const auto at = [&](int32_t d, int32_t k) -> int32_t {
            if (k < -d || k > d)
                return -1;
            return trace[size_t(d) * size_t(d + 1) / 2 + size_t((k + d) / 2)];
        };
        const int32_t n = r.aHi - r.aLo;
        const int32_t m = r.bHi - r.bLo;
        for (int32_t d = cost; d > 0; --d) {
            const int32_t k = x - y;
            // The same choice the search made.
            const int32_t down = at(d - 1, k + 1);
            const int32_t right = at(d - 1, k - 1);
            const bool downValid = down >= 0 && down - k <= m;
            const bool rightValid = right >= 0 && right + 1 <= n;
            const bool fromRight = rightValid && (!downValid || right + 1 >= down);
            const int32_t startX = fromRight ? right + 1 : down;
            while (x > startX) {
                --x;
                --y;
                match(r.aLo + x, r.bLo + y);
            }
            x = fromRight ? right : down;
            y = fromRight ? right - (k - 1) : down - (k + 1);
        }
        while (x > 0) {
            --x;
            --y;
            match(r.aLo + x, r.bLo + y);
        }
    }

    const std::vector<int32_t> &m_a;
    const std::vector<int32_t> &m_b;
    std::vector<int32_t> m_match;
    std::vector<int32_t> m_countA;
    std::vector<int32_t> m_countB;
    std::vector<int32_t> m_whereB;
    std::vector<Region> m_pending;
    int64_t m_workLeft;
};

} // namespace

std::vector<int32_t> MatchLines(const std::vector<int32_t> &a, const std::vector<int32_t> &b)
{
    return Matcher(a, b).run();
}

#pragma once

#include <cstdint>
#include <vector>

// Which lines two versions of a list have in common, for merging them. Lines
// are given as numbers, equal lines as equal numbers (hash them once, compare
// numbers after). The lines matched are a common subsequence: lines unique to
// both sides anchor it (so that a moved line shows as moved, not as the rest
// of the list moving round it), and a stretch without such lines is matched
// as a shortest edit script finds it. A stretch too costly for that (long,
// made of the same few lines in other orders) is left unmatched: the match
// is then not the longest, but it never takes long.
//
// Returns, for each line of `a`, the line of `b` it is matched to, -1 for
// none; matched lines stand in the same order in both.
std::vector<int32_t> MatchLines(const std::vector<int32_t> &a, const std::vector<int32_t> &b);

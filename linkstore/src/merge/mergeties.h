#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Which entry of the list both sides came from (the base) each line of one
// side stands for, so that a merge follows entries rather than bytes. A line
// of the side is, in this order of finding:
// - the base line it equals, where the two lists match line for line;
// - a base line it equals that the side no longer has in its place: the
//   entry, moved;
// - between the same matched neighbours, the base line it shares its URL or
//   its description with, when no other line left over there on either
//   side holds that part: the entry, edited where it stood;
// - else a new entry.
struct LineTies
{
    // Per base line: its side line when kept or edited where it stood, -1
    // when not (lines tied so stand in the same order in both lists).
    std::vector<int32_t> inOrder;
    // Per base line: its side line wherever it stands now, moved too; -1
    // when the side removed the entry.
    std::vector<int32_t> anywhere;
    // Per side line: the base line it stands for, -1 for a new entry.
    std::vector<int32_t> baseOf;
};

// Lines as numbers (equal lines, equal numbers) and as bytes,
// "description|URL".
LineTies TieLines(const std::vector<int32_t> &baseIds, const std::vector<std::string_view> &baseBytes,
                  const std::vector<int32_t> &sideIds, const std::vector<std::string_view> &sideBytes);

// A line both sides have is one entry on both: where one side finds it an
// edit of a base line and the other holds the same line as anything else (a
// new entry, another entry's edit), neither takes it as that edit. Else a
// merge would follow two readings of one line, and merging its result
// again would move the line. Line numbers are all below `lineCount`.
void AgreeOnEdits(const std::vector<int32_t> &baseIds, const std::vector<int32_t> &oursIds, LineTies *ours,
                  const std::vector<int32_t> &theirsIds, LineTies *theirs, int32_t lineCount);

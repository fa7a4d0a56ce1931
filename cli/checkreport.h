#pragma once

#include "linkchecker.h"
#include "linkfile.h"

#include <map>
#include <set>
#include <vector>

// What check prints: a record for each link in the list's order, as soon as
// the links before it are done (INDEX<TAB>STATE<TAB>URL<TAB>DETAIL), or all
// of them as one JSON array at the end; and, on a terminal, how far it got,
// on a line of its own that is cleared before anything else is printed.
class CheckReport
{
public:
    enum class Format { Text, Json };

    CheckReport(const LinkEntries &entries, const std::set<int> &rows, Format format);
    ~CheckReport();
    CheckReport(const CheckReport &) = delete;
    CheckReport &operator=(const CheckReport &) = delete;

    void add(const LinkCheck &check);
    // Prints what is left to print, the progress cleared first.
    void finish();

    // Every link checked so far, in the list's order.
    const std::vector<LinkCheck> &checks() const { return m_checks; }
    // Whether a link is gone or in error.
    bool failing() const;

private:
    void printProgress();
    void clearProgress();

    const LinkEntries &m_entries;
    Format m_format;
    std::set<int>::const_iterator m_next;
    std::set<int>::const_iterator m_end;
    std::map<int, LinkCheck> m_early;
    std::vector<LinkCheck> m_checks;
    size_t m_total;
    size_t m_done = 0;
    bool m_progressShown;
    bool m_progressOnScreen = false;
};

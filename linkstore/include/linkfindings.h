#pragma once

#include "linkedit.h"
#include "linkfile.h"

#include <QByteArray>
#include <QDateTime>
#include <QMultiHash>
#include <QString>

#include <bitset>
#include <string_view>
#include <vector>

// What "tolvane check" found wrong with links of one links file: a dead
// link and why, a moved one and where it leads now, and when each was
// checked. They are kept apart from the links file, which they never touch,
// in the user's state folder ($XDG_STATE_HOME/tolvane/, by default
// ~/.local/state/tolvane/), one file for each links file, which names the
// links file it is for (LinkFindingsFileName()).
//
// A finding belongs to the line it was made for, its bytes exactly: a link
// whose description or URL changed since (in the dialog, by hand, through
// tolvane) has none, wherever it stands, and a line keeps its finding when
// it moves.
struct LinkFinding
{
    enum class Kind { Dead, Moved };

    Kind kind = Kind::Dead;
    // The line as the file held it when it was checked.
    LinkLine line;
    // Dead: why, in a few words ("HTTP 404 Not Found", "connection
    // refused", "timeout"); Moved: the URL it leads to now.
    QString detail;
    // When it was checked, in UTC, to the second.
    QDateTime checked;
};

// The findings of one links file, read once and looked up by line: a
// lookup costs a hash of the URL's bytes, and a line without a finding is
// almost always told so by one bit that hash picks, so that a pass over a
// million lines stays cheap. Copies are cheap enough to keep one beside a
// list.
class LinkFindings
{
public:
    // The most a file of findings may hold, and the most findings read: a
    // file larger is never read, and a check that finds more keeps its first.
    static constexpr qint64 MaxFileSize = qint64(4) * 1024 * 1024;
    static constexpr qsizetype MaxCount = 20000;

    // The findings kept for the links file `linkFileName`. Never fails and
    // never waits: a missing file, or one that is not a regular file, larger
    // than MaxFileSize, damaged, or made for another links file, gives none,
    // *problem (when given) saying why; a record that cannot be read is left
    // out, and so is a last line cut short.
    static LinkFindings read(const QString &linkFileName, QString *problem = nullptr);

    bool isEmpty() const { return m_findings.empty(); }
    qsizetype count() const { return qsizetype(m_findings.size()); }
    // In the order they were recorded.
    const std::vector<LinkFinding> &all() const { return m_findings; }

    // The finding made for the line whose bytes are `description` and
    // `url`, or null.
    const LinkFinding *find(std::string_view description, std::string_view url) const
    {
        if (m_findings.empty() || !m_maybe.test(quickKey(url)))
            return nullptr;
        return findExactly(description, url);
    }

    // What a check of the lines `checked` found: `found`, each for one of
    // them. The earlier findings of those lines go, so that a line found
    // fine keeps none; the others stay. The newest findings come first, and
    // beyond MaxCount the oldest go.
    void replace(const std::vector<LinkLine> &checked, const std::vector<LinkFinding> &found);
    // Leaves out the findings of lines that `entries` no longer holds.
    void keepOnlyLinesOf(const LinkEntries &entries);

    // Writes them as the findings of `linkFileName`, replacing what was kept
    // for it at once and whole (a temporary file renamed over it, as the
    // links file is saved), the state folder made first when missing; a file
    // that would be larger than MaxFileSize keeps the findings that fit. On
    // failure returns false with a message naming the file and the reason.
    bool write(const QString &linkFileName, QString *error) const;

private:
    static size_t quickKey(std::string_view url);
    const LinkFinding *findExactly(std::string_view description, std::string_view url) const;
    void index();

    std::vector<LinkFinding> m_findings;
    QMultiHash<QByteArray, qsizetype> m_byUrl;
    // Set at quickKey() of each finding's URL.
    std::bitset<1 << 16> m_maybe;
};

// The file that keeps the findings of link checks of `linkFileName`.
QString LinkFindingsFileName(const QString &linkFileName);

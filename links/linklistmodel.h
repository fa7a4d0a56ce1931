#pragma once

#include "linkedit.h"
#include "linkfile.h"
#include "linkfindings.h"
#include "linkstore.h"

#include <QAbstractListModel>
#include <QString>

#include <string_view>

// The link list: both halves of every entry, descriptions and URLs, and the
// only place that changes them. Every change is saved at once through the
// file's store, which first checks that nobody else wrote the file since; if
// somebody did, the change goes onto the file's new contents, and the list
// shows those. The list takes what the store saved, announcing each change
// before it makes it, so it always equals the file. The bytes are decoded
// only when a row is shown, so a million rows cost no strings.
class LinkListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        UrlRole = Qt::UserRole + 1, // the URL as shown
        FirstEntryRole,             // true for entry 0, the one that never moves
        FindingRole,                // what "tolvane check" found of the line, LinkFindingRoleValue()
    };

    explicit LinkListModel(LinkStore store, QObject *parent = nullptr);

    // Reads the file, creating or repairing it (see LinkStore::load). False,
    // with the reason, when there is nothing to show.
    bool load(QString *error);
    // Reads the file again when another writer changed it since this list
    // last read or saved it; a file that is gone, or cannot be read now,
    // leaves the list as it is (the next save writes it). True when the
    // list was replaced.
    bool reloadIfChanged();
    // Saves the change through the store (LinkStore::commit) and shows what
    // the file then holds. The entries its edits name are found by their
    // bytes, the rows only choosing among equal lines. True when saved;
    // *result then says where the last edit landed and whether the list was
    // read again first (result->rebased: the list now shows the file's
    // contents). False when nothing was changed, result->message saying why
    // in words for the user.
    bool apply(const LinkChange &change, LinkCommit *result);

    // Why the links can only be shown, or empty when they can be changed.
    const QString &readOnlyReason() const { return m_entries.readOnlyReason; }
    // What typed text must be written in.
    LinkEncoding encoding() const { return m_entries.encoding; }
    // A value of this list as text, read in the file's encoding.
    QString text(std::string_view bytes) const { return DecodeLinkText(bytes, encoding()); }
    const QString &fileName() const { return m_store.fileName(); }

    // The list as shown, which is what the file holds.
    const LinkEntries &entries() const { return m_entries; }
    int count() const { return int(m_entries.count()); }
    std::string_view description(int row) const { return m_entries.description(row); }
    std::string_view url(int row) const { return m_entries.url(row); }
    LinkLine line(int row) const { return m_entries.line(row); }
    // The row holding `line` nearest to `nearRow`, or -1 (LinkEntries::findLine()).
    int findLine(const LinkLine &line, int nearRow) const { return m_entries.findLine(line, nearRow); }

    // What "tolvane check" found wrong with the row's line as it is now, or
    // null: read with the list, once, and looked up by the line's bytes.
    const LinkFinding *finding(int row) const { return m_findings.find(description(row), url(row)); }
    const LinkFindings &findings() const { return m_findings; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    // Replaces what is shown with the list the store handed back, wrapped
    // in the signals that say how it changed.
    void take(const LinkChange &change, LinkCommit *result);
    void reset(LinkEntries entries);

    LinkStore m_store;
    LinkEntries m_entries;
    LinkFindings m_findings;
};

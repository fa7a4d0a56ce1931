#pragma once

#include "bytestringlist.h"
#include "linkedit.h"
#include "linkfile.h"

#include <QAbstractListModel>
#include <QString>

#include <string_view>

// The link list: both halves of every entry, descriptions and URLs, and the
// only place that changes them. Every change is one LinkEdit, applied in
// memory and saved at once; a change the file did not take is taken back,
// so the list always equals the file. The bytes are decoded only when a row
// is shown, so a million rows cost no strings.
class LinkListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        UrlRole = Qt::UserRole + 1, // the URL as shown
        FirstEntryRole,             // true for entry 0, the one that never moves
    };

    LinkListModel(QString fileName, QObject *parent = nullptr);

    // Takes a complete list as read from the file, replacing what is shown.
    void reset(LinkEntries entries);

    // Applies the edit and saves the whole list. On failure the list is as
    // before and `error` says why, in words for the user.
    bool apply(const LinkEdit &edit, QString *error);

    int count() const { return int(m_entries.urls.count()); }
    std::string_view description(int row) const { return m_entries.descriptions.at(row); }
    std::string_view url(int row) const { return m_entries.urls.at(row); }
    LinkLine line(int row) const;
    // The first entry whose URL is `url`, both trimmed, or -1.
    int findUrl(const QString &url) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    bool applyInMemory(const LinkEdit &edit, QString *error);
    bool save(QString *error) const;

    QString m_fileName;
    LinkEntries m_entries;
};

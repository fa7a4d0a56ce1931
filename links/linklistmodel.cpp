#include "linklistmodel.h"

#include "linkfindingmark.h"
#include "linkvalues.h"

#include <QFileInfo>
#include <QTextDocument>

#include <utility>

LinkListModel::LinkListModel(LinkStore store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(std::move(store))
{
}

bool LinkListModel::load(QString *error)
{
    LinkEntries entries;
    if (!m_store.load(&entries, error))
        return false;
    m_findings = LinkFindings::read(fileName());
    reset(std::move(entries));
    return true;
}

bool LinkListModel::reloadIfChanged()
{
    if (!QFileInfo::exists(fileName()) || !m_store.isChangedOnDisk())
        return false;
    LinkEntries fresh;
    QString error;
    if (!m_store.load(&fresh, &error))
        return false;
    reset(std::move(fresh));
    return true;
}

void LinkListModel::reset(LinkEntries entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

bool LinkListModel::apply(const LinkChange &change, LinkCommit *result)
{
    *result = m_store.commit(change, m_entries);
    switch (result->outcome) {
    case LinkCommitOutcome::Saved:
    case LinkCommitOutcome::NotApplied:
        take(change, result);
        break;
    case LinkCommitOutcome::ReadOnly:
        break;
    case LinkCommitOutcome::Failed:
        // Another writer may have changed the file meanwhile.
        reloadIfChanged();
        break;
    }
    return result->saved();
}

void LinkListModel::take(const LinkChange &change, LinkCommit *result)
{
    if (result->rebased || result->anchorAdded || change.size() != 1) {
        reset(std::move(result->entries));
        return;
    }
    if (!result->saved())
        return; // the list is what the file holds, untouched
    const LinkEdit &edit = change.front();
    const int row = result->place.row;
    switch (edit.kind) {
    case LinkEdit::Kind::Insert:
        beginInsertRows({}, row, row);
        m_entries = std::move(result->entries);
        endInsertRows();
        break;
    case LinkEdit::Kind::Remove:
        beginRemoveRows({}, row, row);
        m_entries = std::move(result->entries);
        endRemoveRows();
        break;
    case LinkEdit::Kind::Replace:
        m_entries = std::move(result->entries);
        Q_EMIT dataChanged(index(row), index(row));
        break;
    case LinkEdit::Kind::Move: {
        const int from = result->place.fromRow;
        // Qt names the destination as the row the moved one goes before.
        beginMoveRows({}, from, from, {}, row > from ? row + 1 : row);
        m_entries = std::move(result->entries);
        endMoveRows();
        break;
    }
    }
}

int LinkListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant LinkListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return text(description(row));
    case UrlRole:
        return text(url(row));
    case Qt::ToolTipRole:
        // As plain text: a description may look like markup.
        return Qt::convertFromPlainText(text(description(row)) + QLatin1Char('\n') + text(url(row))
                                        + LinkFindingToolTip(finding(row)));
    case Qt::AccessibleTextRole: {
        // A screen reader says both; a row without a description, its URL.
        const QString said = TrimmedLinkValue(text(description(row)));
        const QString address = text(url(row));
        return (said.isEmpty() ? address : said + QStringLiteral(", ") + address) + LinkFindingSpoken(finding(row));
    }
    case FirstEntryRole:
        return row == 0;
    case FindingRole:
        return LinkFindingRoleValue(finding(row));
    default:
        return {};
    }
}

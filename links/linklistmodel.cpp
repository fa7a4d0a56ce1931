#include "linklistmodel.h"

#include "linkedits.h"
#include "linktext.h"
#include "linkvalues.h"

#include <QFileInfo>
#include <QTextDocument>

#include <algorithm>

#include <utility>

LinkListModel::LinkListModel(const QString &fileName, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(fileName)
{
}

bool LinkListModel::load(QString *error)
{
    LinkEntries entries;
    if (!m_store.load(&entries, error))
        return false;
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

LinkLine LinkListModel::line(int row) const
{
    return {std::string(description(row)), std::string(url(row))};
}

int LinkListModel::findLine(const LinkLine &line, int nearRow) const
{
    const auto isLine = [&](int row) {
        return description(row) == std::string_view(line.description) && url(row) == std::string_view(line.url);
    };
    const int rows = count();
    nearRow = std::clamp(nearRow, 0, std::max(rows - 1, 0));
    for (int distance = 0; distance < rows; ++distance) {
        const int below = nearRow + distance;
        const int above = nearRow - distance;
        if (below >= rows && above < 0)
            break;
        if (below < rows && isLine(below))
            return below;
        if (above >= 0 && isLine(above))
            return above;
    }
    return -1;
}

bool LinkListModel::apply(const LinkEdit &edit, QString *error)
{
    LinkCommit result;
    return apply(edit, &result, error);
}

bool LinkListModel::apply(const LinkEdit &edit, LinkCommit *result, QString *error)
{
    *result = LinkCommit{};
    if (!readOnlyReason().isEmpty()) {
        *error = readOnlyReason();
        return false;
    }
    LinkEditPlace place;
    QString reason;
    const LinkEditOutcome outcome = LocateLinkEdit(m_entries, edit, &place, &reason);
    if (outcome == LinkEditOutcome::Refused) {
        *error = reason;
        return false;
    }
    if (outcome == LinkEditOutcome::Applied && edit.kind == LinkEdit::Kind::Move && place.row == place.fromRow) {
        *error = QStringLiteral("That link cannot move there.");
        return false;
    }
    if (outcome == LinkEditOutcome::Gone) {
        // Not in this list; the file may still hold it if another writer
        // changed it since.
        if (!commit(edit, false, result, error))
            return false;
    } else {
        // Shown at once, row by row; the store saves this very list when
        // nobody else wrote the file.
        applyInMemory(edit, place);
        if (!commit(edit, true, result, error)) {
            takeBackInMemory(edit, place);
            // The file may have been changed by another writer meanwhile.
            reloadIfChanged();
            return false;
        }
        if (!result->rebased) {
            result->row = place.row;
            result->selectRow = place.selectRow;
        }
    }
    if (!result->applied) {
        *error = result->message;
        return false;
    }
    return true;
}

bool LinkListModel::commit(const LinkEdit &edit, bool editApplied, LinkCommit *result, QString *error)
{
    if (!m_store.commit(edit, &m_entries, result, error, editApplied))
        return false;
    // The store put the file's new contents in the list: shown whole.
    if (result->rebased) {
        beginResetModel();
        endResetModel();
    }
    return true;
}

void LinkListModel::applyInMemory(const LinkEdit &edit, const LinkEditPlace &place)
{
    const int row = place.row;
    switch (edit.kind) {
    case LinkEdit::Kind::Insert:
        beginInsertRows({}, row, row);
        ApplyLinkEditAt(&m_entries, edit, place);
        endInsertRows();
        break;
    case LinkEdit::Kind::Remove:
        beginRemoveRows({}, row, row);
        ApplyLinkEditAt(&m_entries, edit, place);
        endRemoveRows();
        break;
    case LinkEdit::Kind::Replace:
        ApplyLinkEditAt(&m_entries, edit, place);
        Q_EMIT dataChanged(index(row), index(row));
        break;
    case LinkEdit::Kind::Move: {
        const int from = place.fromRow;
        // Qt names the destination as the row the moved one goes before.
        beginMoveRows({}, from, from, {}, row > from ? row + 1 : row);
        ApplyLinkEditAt(&m_entries, edit, place);
        endMoveRows();
        break;
    }
    }
}

void LinkListModel::takeBackInMemory(const LinkEdit &edit, const LinkEditPlace &place)
{
    LinkEditPlace back = place;
    if (edit.kind == LinkEdit::Kind::Move)
        back = {place.fromRow, place.fromRow, place.row};
    applyInMemory(edit.inverse(), back);
}

int LinkListModel::findUrl(const QString &url) const
{
    return FindLinkUrl(m_entries, url);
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
        return Qt::convertFromPlainText(text(description(row)) + QLatin1Char('\n') + text(url(row)));
    case Qt::AccessibleTextRole: {
        // A screen reader says both; a row without a description, its URL.
        const QString said = text(description(row)).trimmed();
        const QString address = text(url(row));
        return said.isEmpty() ? address : said + QStringLiteral(", ") + address;
    }
    case FirstEntryRole:
        return row == 0;
    default:
        return {};
    }
}

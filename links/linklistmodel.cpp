#include "linklistmodel.h"

#include "linkedits.h"
#include "linktext.h"
#include "linkvalues.h"

#include <QFileInfo>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>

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

int LinkListModel::findLine(const LinkLine &line, int nearRow) const
{
    const auto isLine = [&](int row) {
        return description(row) == std::string_view(line.description) && url(row) == std::string_view(line.url);
    };
    const int rows = count();
    nearRow = std::clamp(nearRow, 0, std::max(rows - 1, 0));
    if (rows > 0 && isLine(nearRow))
        return nearRow;
    // One pass from the top, as the rows are read fastest in order; of two
    // equally near, the one below.
    int best = -1;
    int bestDistance = rows;
    for (int row = 0; row < rows; ++row) {
        const int distance = std::abs(row - nearRow);
        if (row > nearRow && distance > bestDistance)
            break;
        if (isLine(row) && (distance < bestDistance || (distance == bestDistance && row > nearRow))) {
            best = row;
            bestDistance = distance;
        }
    }
    return best;
}

bool LinkListModel::apply(const LinkEdit &edit, QString *error)
{
    LinkCommit result;
    return apply(LinkChange{edit}, &result, error);
}

bool LinkListModel::apply(const LinkChange &change, LinkCommit *result, QString *error)
{
    *result = LinkCommit{};
    if (!readOnlyReason().isEmpty()) {
        *error = readOnlyReason();
        return false;
    }
    if (!m_store.commit(change, m_entries, result, error)) {
        // Another writer may have changed the file meanwhile.
        reloadIfChanged();
        return false;
    }
    take(change, result);
    if (!result->applied) {
        *error = result->message;
        return false;
    }
    return true;
}

void LinkListModel::take(const LinkChange &change, LinkCommit *result)
{
    if (result->rebased || result->anchorAdded || change.size() != 1) {
        reset(std::move(result->entries));
        return;
    }
    if (!result->applied)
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

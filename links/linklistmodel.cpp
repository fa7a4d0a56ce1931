#include "linklistmodel.h"

#include "linktext.h"

#include <utility>

void LinkListModel::setDescriptions(ByteStringList descriptions)
{
    beginResetModel();
    m_descriptions = std::move(descriptions);
    endResetModel();
}

void LinkListModel::insertDescription(int row, std::string_view description)
{
    beginInsertRows({}, row, row);
    m_descriptions.insert(row, description);
    endInsertRows();
}

void LinkListModel::removeDescription(int row)
{
    beginRemoveRows({}, row, row);
    m_descriptions.removeAt(row);
    endRemoveRows();
}

int LinkListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_descriptions.count());
}

QVariant LinkListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_descriptions.count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return DecodeLinkText(m_descriptions.at(index.row()));
    default:
        return {};
    }
}

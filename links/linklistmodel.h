#pragma once

#include "bytestringlist.h"

#include <QAbstractListModel>

// The descriptions shown by the links list, one row each. The bytes are only
// decoded when a row is painted, so a million rows cost no strings.
class LinkListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setDescriptions(ByteStringList descriptions);
    const ByteStringList &descriptions() const { return m_descriptions; }
    std::string_view description(int row) const { return m_descriptions.at(row); }

    void insertDescription(int row, std::string_view description);
    void removeDescription(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    ByteStringList m_descriptions;
};

#pragma once

#include "linkmatch.h"

#include <QAbstractProxyModel>
#include <QList>
#include <QVector>
#include <QPersistentModelIndex>
#include <QString>

#include <string_view>
#include <vector>

class LinkListModel;

// Shows only the entries whose description or URL contains the filter text,
// case-insensitively, as they are shown. Filtering reads the bytes: a row
// that is plain ASCII is searched without being decoded, so a keystroke
// stays fast with a million links; a longer filter only searches the rows
// that matched the shorter one.
//
// It may show only the links "tolvane check" found dead or moved, looked up
// by each line's bytes, without or with a text.
//
// Without a filter it is the list itself, row for row, holding nothing per
// row: a million links cost no mapping, and a view laying every row out
// pays no lookup. With one, it holds the matching rows in order and turns
// each change of the list into the change it makes to them.
class LinkFilterModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    explicit LinkFilterModel(LinkListModel *links, QObject *parent = nullptr);

    const QString &filterText() const { return m_text; }
    void setFilterText(const QString &text);
    // Shows only the entries "tolvane check" found dead or moved
    // (LinkListModel::finding()), the filter text, when there is one,
    // narrowing them further.
    bool onlyFindings() const { return m_onlyFindings; }
    void setOnlyFindings(bool only);

    LinkListModel *links() const { return m_links; }
    int sourceRow(const QModelIndex &index) const;
    QModelIndex indexOfSourceRow(int row) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

private:
    bool filtering() const { return !m_text.isEmpty() || m_onlyFindings; }
    // Around a change of what is filtered for: the rows held across it
    // (persistent indexes) are told where they went.
    struct Refilter
    {
        QModelIndexList proxies;
        std::vector<int> sourceRows;
    };
    Refilter beginRefilter();
    // `narrowing`: no row is shown that was not shown before.
    void endRefilter(const Refilter &refilter, bool narrowing);
    bool passes(std::string_view description, std::string_view url, LinkEncoding encoding) const;
    int shownCount() const;
    int shownRowOf(int sourceRow) const;
    // Where source row `row` is or would go among the shown rows.
    int placeOf(int sourceRow) const;
    bool matches(int row) const;
    void searchAllRows();
    void narrowShownRows();
    void forgetRows();

    void sourceRowsAboutToBeInserted(const QModelIndex &parent, int first, int last);
    void sourceRowsInserted(const QModelIndex &parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex &parent, int first, int last);
    void sourceRowsAboutToBeMoved(const QModelIndex &parent, int first, int last, const QModelIndex &destinationParent,
                                  int destination);
    void sourceRowsMoved(const QModelIndex &parent, int first, int last, const QModelIndex &destinationParent,
                         int destination);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void sourceAboutToBeReset();
    void sourceReset();
    void sourceLayoutAboutToBeChanged();
    void sourceLayoutChanged();

    LinkListModel *m_links;
    QString m_text;
    bool m_onlyFindings = false;
    LinkMatcher m_matcher{QString()};
    QString m_folded;
    // While filtering, the source rows shown, in order; empty otherwise.
    std::vector<int> m_shown;
    std::vector<int> m_spare; // the last search's memory, for the next

    // What a change the source announced does to the shown rows, kept from
    // its announcement until it is made.
    bool m_removing = false; // shown rows are going
    bool m_moving = false;   // shown rows change places
    QList<QPersistentModelIndex> m_layoutSources;
    QModelIndexList m_layoutProxies;
};

#include "linkfiltermodel.h"

#include "linklistmodel.h"

#include <algorithm>
#include <string_view>

LinkFilterModel::LinkFilterModel(LinkListModel *links, QObject *parent)
    : QAbstractProxyModel(parent)
    , m_links(links)
{
    QAbstractProxyModel::setSourceModel(links);
    connect(links, &QAbstractItemModel::rowsAboutToBeInserted, this, &LinkFilterModel::sourceRowsAboutToBeInserted);
    connect(links, &QAbstractItemModel::rowsInserted, this, &LinkFilterModel::sourceRowsInserted);
    connect(links, &QAbstractItemModel::rowsAboutToBeRemoved, this, &LinkFilterModel::sourceRowsAboutToBeRemoved);
    connect(links, &QAbstractItemModel::rowsRemoved, this, &LinkFilterModel::sourceRowsRemoved);
    connect(links, &QAbstractItemModel::rowsAboutToBeMoved, this, &LinkFilterModel::sourceRowsAboutToBeMoved);
    connect(links, &QAbstractItemModel::rowsMoved, this, &LinkFilterModel::sourceRowsMoved);
    connect(links, &QAbstractItemModel::dataChanged, this, &LinkFilterModel::sourceDataChanged);
    connect(links, &QAbstractItemModel::modelAboutToBeReset, this, &LinkFilterModel::sourceAboutToBeReset);
    connect(links, &QAbstractItemModel::modelReset, this, &LinkFilterModel::sourceReset);
    connect(links, &QAbstractItemModel::layoutAboutToBeChanged, this, &LinkFilterModel::sourceLayoutAboutToBeChanged);
    connect(links, &QAbstractItemModel::layoutChanged, this, &LinkFilterModel::sourceLayoutChanged);
}

void LinkFilterModel::setFilterText(const QString &text)
{
    const Refilter refilter = beginRefilter();
    const QString folded = text.toCaseFolded();
    const bool narrowing = filtering() && folded.contains(m_folded);
    m_text = text;
    m_folded = folded;
    m_matcher = LinkMatcher(text);
    endRefilter(refilter, narrowing);
}

void LinkFilterModel::setOnlyFindings(bool only)
{
    if (only == m_onlyFindings)
        return;
    const Refilter refilter = beginRefilter();
    const bool narrowing = filtering() && only;
    m_onlyFindings = only;
    endRefilter(refilter, narrowing);
}

LinkFilterModel::Refilter LinkFilterModel::beginRefilter()
{
    // One relayout instead of a signal per hidden range of rows.
    Q_EMIT layoutAboutToBeChanged();
    Refilter refilter{persistentIndexList(), {}};
    refilter.sourceRows.reserve(size_t(refilter.proxies.size()));
    for (const QModelIndex &proxy : std::as_const(refilter.proxies))
        refilter.sourceRows.push_back(sourceRow(proxy));
    return refilter;
}

void LinkFilterModel::endRefilter(const Refilter &refilter, bool narrowing)
{
    if (!filtering())
        forgetRows();
    else if (narrowing)
        narrowShownRows();
    else
        searchAllRows();

    int i = 0;
    for (const QModelIndex &proxy : refilter.proxies)
        changePersistentIndex(proxy, indexOfSourceRow(refilter.sourceRows[size_t(i++)]));
    Q_EMIT layoutChanged();
}

int LinkFilterModel::sourceRow(const QModelIndex &index) const
{
    // An index kept across a change may name a row that is gone.
    if (!index.isValid() || index.model() != this || index.row() >= shownCount())
        return -1;
    return filtering() ? m_shown[size_t(index.row())] : index.row();
}

QModelIndex LinkFilterModel::indexOfSourceRow(int row) const
{
    if (row < 0 || row >= m_links->count())
        return {};
    const int shown = filtering() ? shownRowOf(row) : row;
    return shown < 0 ? QModelIndex() : createIndex(shown, 0);
}

QModelIndex LinkFilterModel::index(int row, int column, const QModelIndex &parent) const
{
    // A view laying out a million rows calls this for each: no lookup here.
    if (row < 0 || column != 0 || parent.isValid() || row >= shownCount())
        return {};
    return createIndex(row, column);
}

QModelIndex LinkFilterModel::parent(const QModelIndex &) const
{
    return {};
}

QModelIndex LinkFilterModel::sibling(int row, int column, const QModelIndex &index) const
{
    return index.isValid() ? this->index(row, column) : QModelIndex();
}

int LinkFilterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shownCount();
}

int LinkFilterModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

bool LinkFilterModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && shownCount() > 0;
}

QModelIndex LinkFilterModel::mapToSource(const QModelIndex &proxyIndex) const
{
    const int row = sourceRow(proxyIndex);
    return row < 0 ? QModelIndex() : m_links->index(row);
}

QModelIndex LinkFilterModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    return sourceIndex.isValid() ? indexOfSourceRow(sourceIndex.row()) : QModelIndex();
}

int LinkFilterModel::shownCount() const
{
    return filtering() ? int(m_shown.size()) : m_links->count();
}

int LinkFilterModel::shownRowOf(int sourceRow) const
{
    const int place = placeOf(sourceRow);
    return size_t(place) < m_shown.size() && m_shown[size_t(place)] == sourceRow ? place : -1;
}

int LinkFilterModel::placeOf(int sourceRow) const
{
    return int(std::lower_bound(m_shown.begin(), m_shown.end(), sourceRow) - m_shown.begin());
}

bool LinkFilterModel::matches(int row) const
{
    return passes(m_links->description(row), m_links->url(row), m_links->encoding());
}

bool LinkFilterModel::passes(std::string_view description, std::string_view url, LinkEncoding encoding) const
{
    // A finding is looked up by the bytes, cheaper than matching them.
    if (m_onlyFindings && !m_links->findings().find(description, url))
        return false;
    return m_text.isEmpty() || m_matcher.matches(description, url, encoding);
}

void LinkFilterModel::searchAllRows()
{
    // Into the spare table, which then changes places with the shown one:
    // typing and erasing reuse the same memory, where a million links would
    // otherwise be faulted in afresh at each keystroke.
    const LinkEncoding encoding = m_links->encoding();
    m_spare.clear();
    m_spare.reserve(size_t(m_links->count()));
    m_links->entries().forEachEntry([&](qsizetype row, std::string_view description, std::string_view url) {
        if (passes(description, url, encoding))
            m_spare.push_back(int(row));
    });
    m_shown.swap(m_spare);
}

void LinkFilterModel::narrowShownRows()
{
    // A longer text matches no row the shorter one did not: the rows shown
    // are searched and kept in place. One pass in order, even over a few
    // thousand of them, is far faster than reading a million rows one by
    // one; fewer (the dead or moved links, a rare word) are each read where
    // they are, sparing the pass.
    const LinkEncoding encoding = m_links->encoding();
    size_t read = 0, kept = 0;
    if (m_shown.size() < size_t(m_links->count()) / 64) {
        for (const int row : m_shown) {
            if (passes(m_links->description(row), m_links->url(row), encoding))
                m_shown[kept++] = row;
        }
        m_shown.resize(kept);
        return;
    }
    m_links->entries().forEachEntry([&](qsizetype row, std::string_view description, std::string_view url) {
        if (read == m_shown.size() || m_shown[read] != row)
            return;
        ++read;
        if (passes(description, url, encoding))
            m_shown[kept++] = int(row);
    });
    m_shown.resize(kept);
}

void LinkFilterModel::forgetRows()
{
    std::vector<int>().swap(m_shown);
    std::vector<int>().swap(m_spare);
}

void LinkFilterModel::sourceRowsAboutToBeInserted(const QModelIndex &, int first, int last)
{
    if (!filtering())
        beginInsertRows({}, first, last);
}

void LinkFilterModel::sourceRowsInserted(const QModelIndex &, int first, int last)
{
    if (!filtering()) {
        endInsertRows();
        return;
    }
    const int count = last - first + 1;
    const int place = placeOf(first);
    // The shown rows below keep their places here; only their source rows move.
    for (auto row = m_shown.begin() + place; row != m_shown.end(); ++row)
        *row += count;
    std::vector<int> added;
    for (int row = first; row <= last; ++row)
        if (matches(row))
            added.push_back(row);
    if (added.empty())
        return;
    beginInsertRows({}, place, place + int(added.size()) - 1);
    m_shown.insert(m_shown.begin() + place, added.begin(), added.end());
    endInsertRows();
}

void LinkFilterModel::sourceRowsAboutToBeRemoved(const QModelIndex &, int first, int last)
{
    if (!filtering()) {
        beginRemoveRows({}, first, last);
        m_removing = true;
        return;
    }
    const int from = placeOf(first);
    const int to = placeOf(last + 1);
    m_removing = from < to;
    if (m_removing)
        beginRemoveRows({}, from, to - 1);
}

void LinkFilterModel::sourceRowsRemoved(const QModelIndex &, int first, int last)
{
    if (filtering()) {
        const int count = last - first + 1;
        const auto from = m_shown.begin() + placeOf(first);
        const auto to = m_shown.begin() + placeOf(last + 1);
        for (auto row = to; row != m_shown.end(); ++row)
            *row -= count;
        m_shown.erase(from, to);
    }
    if (m_removing)
        endRemoveRows();
    m_removing = false;
}

void LinkFilterModel::sourceRowsAboutToBeMoved(const QModelIndex &, int first, int last, const QModelIndex &,
                                               int destination)
{
    if (!filtering()) {
        m_moving = beginMoveRows({}, first, last, {}, destination);
        return;
    }
    const int from = placeOf(first);
    const int to = placeOf(last + 1);
    const int place = placeOf(destination);
    // Rows moved past no shown row leave the shown order as it is.
    m_moving = from < to && (place < from || place > to);
    if (m_moving)
        m_moving = beginMoveRows({}, from, to - 1, {}, place);
}

void LinkFilterModel::sourceRowsMoved(const QModelIndex &, int first, int last, const QModelIndex &, int destination)
{
    if (filtering()) {
        const int count = last - first + 1;
        const bool down = destination > last;
        const int from = placeOf(first);
        const int to = placeOf(last + 1);
        const int place = placeOf(destination);
        // The shown rows the moved ones pass lie between them and `place`;
        // no other row changes.
        const auto begin = m_shown.begin() + std::min(from, place);
        const auto end = m_shown.begin() + std::max(to, place);
        const int start = down ? destination - count : destination;
        for (auto row = begin; row != end; ++row) {
            if (*row >= first && *row <= last)
                *row += start - first;
            else
                *row += down ? -count : count;
        }
        if (down)
            std::rotate(m_shown.begin() + from, m_shown.begin() + to, end);
        else
            std::rotate(begin, m_shown.begin() + from, m_shown.begin() + to);
    }
    if (m_moving)
        endMoveRows();
    m_moving = false;
}

void LinkFilterModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                        const QVector<int> &roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    if (!filtering()) {
        Q_EMIT dataChanged(createIndex(topLeft.row(), 0), createIndex(bottomRight.row(), 0), roles);
        return;
    }
    // Rows still shown are told in runs; a row that starts or stops matching
    // comes or goes on its own.
    int runFirst = -1;
    int runLast = -1;
    const auto flush = [&] {
        if (runFirst >= 0)
            Q_EMIT dataChanged(createIndex(runFirst, 0), createIndex(runLast, 0), roles);
        runFirst = -1;
    };
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const int place = placeOf(row);
        const bool shown = size_t(place) < m_shown.size() && m_shown[size_t(place)] == row;
        const bool match = matches(row);
        if (shown && match) {
            if (runFirst < 0 || place != runLast + 1) {
                flush();
                runFirst = place;
            }
            runLast = place;
        } else if (shown) {
            flush();
            beginRemoveRows({}, place, place);
            m_shown.erase(m_shown.begin() + place);
            endRemoveRows();
        } else if (match) {
            flush();
            beginInsertRows({}, place, place);
            m_shown.insert(m_shown.begin() + place, row);
            endInsertRows();
        }
    }
    flush();
}

void LinkFilterModel::sourceAboutToBeReset()
{
    beginResetModel();
}

void LinkFilterModel::sourceReset()
{
    if (filtering())
        searchAllRows();
    else
        forgetRows();
    endResetModel();
}

void LinkFilterModel::sourceLayoutAboutToBeChanged()
{
    Q_EMIT layoutAboutToBeChanged();
    m_layoutProxies = persistentIndexList();
    m_layoutSources.clear();
    for (const QModelIndex &proxy : std::as_const(m_layoutProxies))
        m_layoutSources.append(QPersistentModelIndex(mapToSource(proxy)));
}

void LinkFilterModel::sourceLayoutChanged()
{
    // The rows may be in any new order: search them again.
    if (filtering())
        searchAllRows();
    int i = 0;
    for (const QModelIndex &proxy : std::as_const(m_layoutProxies))
        changePersistentIndex(proxy, mapFromSource(m_layoutSources[i++]));
    m_layoutProxies.clear();
    m_layoutSources.clear();
    Q_EMIT layoutChanged();
}

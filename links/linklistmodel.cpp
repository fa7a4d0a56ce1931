#include "linklistmodel.h"

#include "linktext.h"

#include <QTextDocument>

#include <utility>

namespace {

std::string_view trimmed(std::string_view bytes)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; };
    while (!bytes.empty() && blank(bytes.front()))
        bytes.remove_prefix(1);
    while (!bytes.empty() && blank(bytes.back()))
        bytes.remove_suffix(1);
    return bytes;
}

bool isAscii(std::string_view bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

LinkListModel::LinkListModel(QString fileName, QObject *parent)
    : QAbstractListModel(parent)
    , m_fileName(std::move(fileName))
{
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

bool LinkListModel::apply(const LinkEdit &edit, QString *error)
{
    if (!applyInMemory(edit, error))
        return false;
    if (save(error))
        return true;
    QString ignored;
    applyInMemory(edit.inverse(), &ignored);
    return false;
}

bool LinkListModel::applyInMemory(const LinkEdit &edit, QString *error)
{
    using Kind = LinkEdit::Kind;
    const int row = edit.row;
    const bool insert = edit.kind == Kind::Insert;
    const bool inRange = row >= 0 && (insert ? row <= count() : row < count());
    // The edit was made on what this list shows, so its line must be there.
    if (!inRange || (!insert && line(row) != edit.line)) {
        *error = QStringLiteral("The link list has changed since this change was made; nothing was saved.");
        return false;
    }

    ByteStringList &descriptions = m_entries.descriptions;
    ByteStringList &urls = m_entries.urls;
    switch (edit.kind) {
    case Kind::Insert:
        beginInsertRows({}, row, row);
        descriptions.insert(row, edit.line.description);
        urls.insert(row, edit.line.url);
        endInsertRows();
        break;
    case Kind::Remove:
        beginRemoveRows({}, row, row);
        descriptions.removeAt(row);
        urls.removeAt(row);
        endRemoveRows();
        break;
    case Kind::Replace:
        descriptions.removeAt(row);
        descriptions.insert(row, edit.replacement.description);
        urls.removeAt(row);
        urls.insert(row, edit.replacement.url);
        Q_EMIT dataChanged(index(row), index(row));
        break;
    case Kind::Move: {
        const int to = row + edit.delta;
        if (to < 1 || to >= count() || edit.delta == 0) {
            *error = QStringLiteral("That link cannot move there.");
            return false;
        }
        // Qt names the destination as the row the moved one goes before.
        beginMoveRows({}, row, row, {}, edit.delta > 0 ? to + 1 : to);
        descriptions.removeAt(row);
        descriptions.insert(to, edit.line.description);
        urls.removeAt(row);
        urls.insert(to, edit.line.url);
        endMoveRows();
        break;
    }
    }
    return true;
}

bool LinkListModel::save(QString *error) const
{
    return SaveLinkEntries(m_fileName, m_entries.descriptions, m_entries.urls, m_entries.utf8Bom, error);
}

int LinkListModel::findUrl(const QString &url) const
{
    const QString wanted = url.trimmed();
    const QByteArray wantedBytes = EncodeLinkText(wanted);
    const std::string_view wantedView(wantedBytes.constData(), size_t(wantedBytes.size()));
    for (int row = 0; row < count(); ++row) {
        const std::string_view candidate = trimmed(this->url(row));
        if (candidate == wantedView)
            return row;
        // Bytes in another encoding can still show the same text.
        if (!isAscii(candidate) && DecodeLinkText(candidate) == wanted)
            return row;
    }
    return -1;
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
        return DecodeLinkText(description(row));
    case UrlRole:
        return DecodeLinkText(url(row));
    case Qt::ToolTipRole:
        // As plain text: a description may look like markup.
        return Qt::convertFromPlainText(DecodeLinkText(description(row)) + QLatin1Char('\n')
                                        + DecodeLinkText(url(row)));
    case FirstEntryRole:
        return row == 0;
    default:
        return {};
    }
}

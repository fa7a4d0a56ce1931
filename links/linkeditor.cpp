#include "linkeditor.h"

#include "linkhistory.h"
#include "linklistmodel.h"
#include "linkprompts.h"
#include "linkselection.h"
#include "linktext.h"

#include <QMessageBox>

namespace {

const QString Title = QStringLiteral("Tolvane");

std::string bytesOf(const QString &text)
{
    return EncodeLinkText(text).toStdString();
}

} // namespace

LinkEditor::LinkEditor(QWidget *dialog, LinkListModel *links, LinkSelection *selection)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_links(links)
    , m_selection(selection)
    , m_history(new LinkHistory(links, this))
{
}

bool LinkEditor::canUndo() const
{
    return m_history->canUndo();
}

bool LinkEditor::canRedo() const
{
    return m_history->canRedo();
}

void LinkEditor::insert()
{
    QString url;
    if (!askForNewUrl(&url))
        return;
    QString description;
    if (!PromptForLinkValue(m_dialog, url, QStringLiteral("Enter description"), &description, DescriptionRefusal))
        return;
    insertBelow(m_selection->row(), url, description);
}

void LinkEditor::insertDropped(const DroppedLink &link, int belowRow)
{
    const QString refusal = UrlRefusal(link.url);
    if (!refusal.isEmpty()) {
        QMessageBox::warning(m_dialog, Title, refusal);
        return;
    }
    if (!keepNewUrl(link.url))
        return;
    // The title that came along, unless the file cannot hold it.
    QString description = link.title;
    if ((description.isEmpty() || !DescriptionRefusal(description).isEmpty())
        && !PromptForLinkValue(m_dialog, link.url, QStringLiteral("Enter description"), &description,
                               DescriptionRefusal))
        return;
    insertBelow(belowRow, link.url, description);
}

bool LinkEditor::askForNewUrl(QString *url)
{
    *url = QStringLiteral("http://");
    return PromptForLinkValue(m_dialog, QStringLiteral("New Delphi Link"), QStringLiteral("Enter URL"), url,
                              UrlRefusal)
           && keepNewUrl(*url);
}

bool LinkEditor::keepNewUrl(const QString &url)
{
    const int existing = m_links->findUrl(url);
    if (existing < 0 || ConfirmDuplicateLink(m_dialog, url, DecodeLinkText(m_links->description(existing))))
        return true;
    Q_EMIT goToExisting(existing);
    return false;
}

void LinkEditor::insertBelow(int row, const QString &url, const QString &description)
{
    // Below the given entry, or at the end when there is none.
    LinkEdit edit;
    edit.kind = LinkEdit::Kind::Insert;
    edit.atEnd = row < 0;
    edit.row = edit.atEnd ? m_links->count() : row + 1;
    edit.line = {bytesOf(description), bytesOf(url)};
    if (edit.row > 0)
        edit.after = m_links->line(edit.row - 1);
    // The selection stays where it was; the status bar is not refreshed.
    apply(edit);
}

void LinkEditor::editDescription()
{
    edit(false);
}

void LinkEditor::editUrl()
{
    edit(true);
}

void LinkEditor::edit(bool url)
{
    const int row = m_selection->row();
    if (row < 0)
        return;
    if (row == 0) {
        QMessageBox::information(m_dialog, QStringLiteral("Edit Link"), FirstEntryIsFixed());
        return;
    }
    const QString before = DecodeLinkText(url ? m_links->url(row) : m_links->description(row));
    QString value = before;
    if (!PromptForLinkValue(m_dialog, QStringLiteral("Edit Link"),
                            url ? QStringLiteral("Enter URL") : QStringLiteral("Enter description"), &value,
                            url ? UrlRefusal : DescriptionRefusal)
        || value == before)
        return;
    LinkEdit edit{LinkEdit::Kind::Replace, row, m_links->line(row), {}, false, m_links->line(row), 0};
    (url ? edit.replacement.url : edit.replacement.description) = bytesOf(value);
    if (apply(edit))
        selectAfter(edit);
}

void LinkEditor::move(int delta)
{
    // Entry 0 never moves, and nothing moves above it.
    const int row = m_selection->row();
    const int to = row + delta;
    if (row <= 0 || to < 1 || to >= m_links->count())
        return;
    const LinkEdit edit{LinkEdit::Kind::Move, row, m_links->line(row), {}, false, {}, delta};
    if (apply(edit))
        selectAfter(edit);
}

void LinkEditor::remove()
{
    // The first entry is the anchor and is never deleted here.
    const int row = m_selection->row();
    if (row <= 0)
        return;
    const QString question = QStringLiteral("Delete \"%1\"?").arg(DecodeLinkText(m_links->description(row)));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                    QMessageBox::Ok | QMessageBox::Cancel, m_dialog);
    if (box.exec() != QMessageBox::Ok)
        return;
    const LinkEdit edit{LinkEdit::Kind::Remove, row, m_links->line(row), m_links->line(row - 1), false, {}, 0};
    if (apply(edit))
        selectAfter(edit);
    else
        m_selection->show(row);
}

void LinkEditor::undo()
{
    const LinkEdit *next = m_history->nextUndo();
    if (!next)
        return;
    const LinkEdit applied = next->inverse();
    clearSelectionBefore(applied);
    QString error;
    if (m_selection->quietly([&] { return m_history->undo(&error); }))
        selectAfter(applied);
    else
        QMessageBox::critical(m_dialog, Title, error);
    Q_EMIT changed();
}

void LinkEditor::redo()
{
    const LinkEdit *next = m_history->nextRedo();
    if (!next)
        return;
    const LinkEdit applied = *next;
    clearSelectionBefore(applied);
    QString error;
    if (m_selection->quietly([&] { return m_history->redo(&error); }))
        selectAfter(applied);
    else
        QMessageBox::critical(m_dialog, Title, error);
    Q_EMIT changed();
}

bool LinkEditor::apply(const LinkEdit &edit)
{
    clearSelectionBefore(edit);
    QString error;
    const bool saved = m_selection->quietly([&] { return m_history->apply(edit, &error); });
    if (!saved)
        QMessageBox::critical(m_dialog, Title, error);
    Q_EMIT changed();
    return saved;
}

void LinkEditor::clearSelectionBefore(const LinkEdit &edit)
{
    // Nothing is selected after a removal until the user picks an entry.
    // Clearing first also spares the view a full relayout inside the edit.
    if (edit.kind == LinkEdit::Kind::Remove)
        m_selection->select(-1);
}

void LinkEditor::selectAfter(const LinkEdit &applied)
{
    switch (applied.kind) {
    case LinkEdit::Kind::Insert:
    case LinkEdit::Kind::Replace:
        m_selection->show(applied.row);
        break;
    case LinkEdit::Kind::Remove:
        m_selection->show(-1);
        break;
    case LinkEdit::Kind::Move:
        m_selection->show(applied.row + applied.delta);
        break;
    }
}

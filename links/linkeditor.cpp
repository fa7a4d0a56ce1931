/*
 * Carries out the list's edits for the dialog. It prompts for values, checks them against the
 * file's encoding and the first-entry rules, and applies each edit through LinkHistory. Every
 * change ends in runOnSelected or runBesideSelection, which remember the selection and call save.
 * They then either place the selection by the kind of edit or restore it, before announce shows
 * any save warning and emits changed. Edits are built from lines read before a prompt opens,
 * because the list may be read again while a prompt is up.
 */
#include "linkeditor.h"

#include "linkhistory.h"
#include "linklistmodel.h"
#include "linkprompts.h"
#include "linkselection.h"
#include "linkvalues.h"
#include "plainmessage.h"

namespace {

const QString Title = QStringLiteral("Tolvane");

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

bool LinkEditor::refuseWhenReadOnly()
{
    // An empty reason means the list is writable. Any text is both the refusal and the message
    // shown.
    if (m_links->readOnlyReason().isEmpty())
        return false;
    ShowPlainMessage(m_dialog, QMessageBox::Warning, Title, m_links->readOnlyReason());
    return true;
}

QString LinkEditor::urlRefusal(const QString &url) const
{
    return UrlRefusal(url, m_links->encoding());
}

QString LinkEditor::descriptionRefusal(const QString &description) const
{
    return DescriptionRefusal(description, m_links->encoding());
}

void LinkEditor::insert()
{
    if (refuseWhenReadOnly())
        return;
    QString url;
    if (!askForNewUrl(&url))
        return;
    QString description;
    if (!PromptForLinkValue(m_dialog, url, QStringLiteral("Enter description"), &description,
                            [this](const QString &value) { return descriptionRefusal(value); }))
        return;
    // The file may have been read again while the prompts were up: the
    // selection followed its entry.
    const int row = m_selection->row();
    // With no selection, an empty line stands in for the entry above, and insertBelow appends.
    insertBelow(row, row < 0 ? LinkLine{} : m_links->line(row), url, description);
}

void LinkEditor::insertDropped(const DroppedLink &link, int belowRow)
{
    if (refuseWhenReadOnly())
        return;
    // Read before the prompts below, so insertBelow can find the same entry by its contents.
    const LinkLine after = belowRow < 0 ? LinkLine{} : m_links->line(belowRow);
    const QString refusal = urlRefusal(link.url);
    if (!refusal.isEmpty()) {
        ShowPlainMessage(m_dialog, QMessageBox::Warning, Title, refusal);
        return;
    }
    if (!keepNewUrl(link.url))
        return;
    // The title that came along, unless the file cannot hold it.
    QString description = link.title;
    // A dropped title is kept when the file can hold it. An empty or refused title sends the user
    // to the prompt, and cancelling that prompt drops the link.
    if ((description.isEmpty() || !descriptionRefusal(description).isEmpty())
        && !PromptForLinkValue(m_dialog, link.url, QStringLiteral("Enter description"), &description,
                               [this](const QString &value) { return descriptionRefusal(value); }))
        return;
    // Below the same entry, found by its bytes should the list have been
    // read again meanwhile.
    insertBelow(belowRow, after, link.url, description);
}

bool LinkEditor::insertAll(const LinkChange &change, QString *warning)
{
    // An empty change returns false without a message. A read-only list also returns false, after
    // its warning.
    if (change.empty() || refuseWhenReadOnly())
        return false;
    return runBesideSelection(LinkEdit::Kind::Insert, [&](LinkCommit *result) {
        const bool saved = m_history->apply(change, result);
        if (warning)
            *warning = result->warning;
        return saved;
    });
}

bool LinkEditor::askForNewUrl(QString *url)
{
    *url = QStringLiteral("http://");
    return PromptForLinkValue(m_dialog, QStringLiteral("New Delphi Link"), QStringLiteral("Enter URL"), url,
                              [this](const QString &value) { return urlRefusal(value); })
           && keepNewUrl(*url);
}

bool LinkEditor::keepNewUrl(const QString &url)
{
    const int existing = FindLinkUrl(m_links->entries(), url);
    // A URL already in the list is kept only if the user confirms the duplicate. Otherwise
    // goToExisting carries the existing row and nothing is inserted.
    if (existing < 0 || ConfirmDuplicateLink(m_dialog, url, m_links->text(m_links->description(existing))))
        return true;
    Q_EMIT goToExisting(existing);
    return false;
}

void LinkEditor::insertBelow(int row, const LinkLine &after, const QString &url, const QString &description)
{
    // Below the given entry, or at the end when there is none.
    // A dropped link's values come as they were dragged.
    LinkLine line;
    QString refusal;
    if (!TypedLine(url, description, m_links->encoding(), &line, &refusal)) {
        ShowPlainMessage(m_dialog, QMessageBox::Warning, Title, refusal);
        return;
    }
    // With 3 entries and no selection, the line is appended at 3. With row 1 selected, it goes
    // below that entry, which `after` identifies.
    const LinkEdit edit = row < 0 ? LinkEdit::append(m_links->count(), line) : LinkEdit::insertBelow(row, after, line);
    // The selection stays where it was; the status bar is not refreshed.
    apply(edit);
}

void LinkEditor::editDescription()
{
    editValue(&LinkLine::description, QStringLiteral("Enter description"),
              [this](const QString &text) { return descriptionRefusal(text); });
}

void LinkEditor::editUrl()
{
    editValue(&LinkLine::url, QStringLiteral("Enter URL"), [this](const QString &text) { return urlRefusal(text); });
}

void LinkEditor::editValue(std::string LinkLine::*field, const QString &label,
                           const std::function<QString(const QString &)> &refusal)
{
    const int row = m_selection->row();
    if (row < 0)
        return;
    if (const QString fixed = FirstEntryRefusal(LinkEdit::Kind::Replace, row); !fixed.isEmpty()) {
        ShowPlainMessage(m_dialog, QMessageBox::Information, QStringLiteral("Edit Link"), fixed);
        return;
    }
    if (refuseWhenReadOnly())
        return;
    // Taken now: the list may be read again while the prompt is up.
    const LinkLine line = m_links->line(row);
    // before is the stored value as text. The comparison below trims it, so an answer that differs
    // only by surrounding blanks changes nothing.
    const QString before = m_links->text(line.*field);
    QString value = before;
    // A value given back as it stood, blanks aside, changes nothing.
    if (!PromptForLinkValue(m_dialog, QStringLiteral("Edit Link"), label, &value, refusal)
        || value == TrimmedLinkValue(before))
        return;
    LinkLine replacement = line;
    QString refused;
    // The member pointer picks the converter: TypedUrl for the URL field, TypedDescription for any
    // other field.
    const auto typed = field == &LinkLine::url ? TypedUrl : TypedDescription;
    if (!typed(value, m_links->encoding(), &(replacement.*field), &refused)) {
        ShowPlainMessage(m_dialog, QMessageBox::Warning, Title, refused);
        return;
    }
    const LinkEdit edit = LinkEdit::replace(row, line, replacement);
    runOnSelected(edit.kind, [&](LinkCommit *result) { return m_history->apply(edit, result); });
}

void LinkEditor::move(int delta)
{
    const int row = m_selection->row();
    const int to = row + delta;
    // Targets out of range and refused moves return silently. For example, row 0 with delta -1
    // gives to = -1 and stops here.
    if (row < 0 || to < 0 || to >= m_links->count() || !FirstEntryRefusal(LinkEdit::Kind::Move, row, to).isEmpty())
        return;
    if (refuseWhenReadOnly())
        return;
    const LinkEdit edit = LinkEdit::move(row, m_links->line(row), delta);
    runOnSelected(edit.kind, [&](LinkCommit *result) { return m_history->apply(edit, result); });
}

void LinkEditor::remove()
{
    const int row = m_selection->row();
    if (row < 0)
        return;
    if (const QString refusal = FirstEntryRefusal(LinkEdit::Kind::Remove, row); !refusal.isEmpty()) {
        ShowPlainMessage(m_dialog, QMessageBox::Information, Title, refusal);
        return;
    }
    if (refuseWhenReadOnly())
        return;
    // Taken before asking: the list may be read again while the box is up.
    const LinkEdit edit = LinkEdit::remove(row, m_links->line(row), m_links->line(row - 1));
    // The question quotes the description from the edit's own line, not from the list, which may
    // change while the box is up.
    const QString question = QStringLiteral("Delete \"%1\"?").arg(m_links->text(edit.line.description));
    PlainMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                        QMessageBox::Ok | QMessageBox::Cancel, m_dialog);
    if (box.exec() != QMessageBox::Ok)
        return;
    runOnSelected(edit.kind, [&](LinkCommit *result) { return m_history->apply(edit, result); });
}

void LinkEditor::undo()
{
    const LinkEdit *next = m_history->nextUndo();
    if (!next || refuseWhenReadOnly())
        return;
    // The selection is placed by the kind of edit that undoing actually performs, which is the
    // inverse of the recorded one.
    runOnSelected(next->inverse().kind, [&](LinkCommit *result) { return m_history->undo(result); });
}

void LinkEditor::redo()
{
    const LinkEdit *next = m_history->nextRedo();
    if (!next || refuseWhenReadOnly())
        return;
    runOnSelected(next->kind, [&](LinkCommit *result) { return m_history->redo(result); });
}

bool LinkEditor::apply(const LinkEdit &edit)
{
    // Used for inserts and whole changes: the selection stays where it was instead of following
    // the new row.
    return runBesideSelection(edit.kind, [&](LinkCommit *result) { return m_history->apply(edit, result); });
}

bool LinkEditor::runOnSelected(LinkEdit::Kind kind, const Step &step)
{
    // Remembered before the step, so a failed save can put the selection back.
    const LinkSelection::Entry selected = m_selection->remember();
    LinkCommit result;
    const bool saved = save(kind, step, selected, &result);
    if (saved)
        selectAfter(kind, result);
    announce(kind, saved, result);
    return saved;
}

bool LinkEditor::runBesideSelection(LinkEdit::Kind kind, const Step &step)
{
    const LinkSelection::Entry selected = m_selection->remember();
    LinkCommit result;
    // On success, the remembered entry comes back only when the list was read again (rebased) or
    // when the step left no selection where there had been one.
    const bool saved = save(kind, step, selected, &result);
    // Read again, or taken whole (a change of many edits): back to the
    // entry the user was on.
    if (saved && (result.rebased || (m_selection->row() < 0 && selected.row >= 0)))
        m_selection->restore(selected);
    announce(kind, saved, result);
    return saved;
}

bool LinkEditor::save(LinkEdit::Kind kind, const Step &step, const LinkSelection::Entry &selected, LinkCommit *result)
{
    // Nothing is selected after a removal until the user picks an entry.
    // Clearing first also spares the view a full relayout inside the edit.
    if (kind == LinkEdit::Kind::Remove)
        m_selection->select(-1);
    // A removal cleared the selection before its step. If the save fails, restore below brings the
    // selection back.
    if (m_selection->quietly([&] { return step(result); }))
        return true;
    // The list is as the file is: as before, or as another writer left it.
    m_selection->restore(selected);
    // A Failed outcome gets a critical box and any other refusal a warning. result->message holds
    // the text in both cases.
    ShowPlainMessage(m_dialog, result->outcome == LinkCommitOutcome::Failed ? QMessageBox::Critical : QMessageBox::Warning,
                     Title, result->message);
    return false;
}

void LinkEditor::announce(LinkEdit::Kind kind, bool saved, const LinkCommit &result)
{
    if (saved && !result.warning.isEmpty())
        ShowPlainMessage(m_dialog, QMessageBox::Warning, Title, result.warning);
    Q_EMIT changed();
    // changed is emitted after every attempt, saved or not. inserted follows only for a saved
    // insert and carries the row it landed on.
    if (saved && kind == LinkEdit::Kind::Insert)
        Q_EMIT inserted(result.place.row);
}

void LinkEditor::selectAfter(LinkEdit::Kind kind, const LinkCommit &result)
{
    switch (kind) {
    case LinkEdit::Kind::Insert:
    case LinkEdit::Kind::Replace:
    case LinkEdit::Kind::Move:
        // Insert, replace and move select the row the edit ended on. A removal leaves nothing
        // selected.
        m_selection->show(result.place.row);
        break;
    case LinkEdit::Kind::Remove:
        m_selection->show(-1);
        break;
    }
}

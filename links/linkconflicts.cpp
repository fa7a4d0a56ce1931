/*
 * Tracks conflict copies beside the links file and merges them into the list. refresh counts the
 * copies and keeps a status-bar label in step with the count, making the label only once a copy is
 * found. mergeAll turns each copy into a change against the current entries and inserts it through
 * the editor. It removes each merged copy and gathers per-copy errors into one closing message.
 */
#include "linkconflicts.h"

#include "conflictcopies.h"
#include "linkeditor.h"
#include "linklistmodel.h"
#include "linkmergefile.h"
#include "linkstatusbar.h"
#include "plainmessage.h"

#include <QLabel>
#include <QStringList>

LinkConflicts::LinkConflicts(QWidget *dialog, LinkStatusBar *status, LinkListModel *links, LinkEditor *editor)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_status(status)
    , m_links(links)
    , m_editor(editor)
{
}

void LinkConflicts::refresh()
{
    m_waiting = int(FindConflictCopies(m_links->fileName()).size());
    if (!m_note) {
        // With no label yet and nothing waiting, there is nothing to hide, so no label is made.
        if (m_waiting == 0)
            return;
        m_note = new QLabel(m_status);
        m_note->setObjectName(QStringLiteral("conflictCopiesLabel"));
        m_status->addNote(m_note);
    }
    // Short, so that the selected link's URL keeps its room beside it.
    m_note->setText(m_waiting == 1 ? tr("1 conflict copy") : tr("%1 conflict copies").arg(m_waiting));
    m_note->setToolTip(tr("A sync tool left copies of the links file beside it. \"Merge conflict copies\" in the "
                          "context menu adds their links to the list."));
    m_note->setVisible(m_waiting > 0);
}

void LinkConflicts::mergeAll()
{
    const QString title = tr("Merge conflict copies");
    if (m_editor->refuseWhenReadOnly())
        return;
    int merged = 0;
    int added = 0;
    QStringList problems;
    for (const ConflictCopy &copy : FindConflictCopies(m_links->fileName())) {
        LinkChange change;
        FileStamp read;
        QString error;
        // A copy that cannot be read is reported and skipped, and the loop moves on to the next
        // copy.
        if (!ConflictCopyChange(m_links->entries(), copy.fileName, &change, &read, &error)) {
            problems.append(error);
            continue;
        }
        QString warning;
        // The editor has said why a change was not saved; the copy stays.
        if (!change.empty() && !m_editor->insertAll(change, &warning))
            break;
        ++merged;
        added += int(change.size());
        // A copy that adds nothing is counted as merged and removed too. Its read stamp and the
        // save warning are passed along so the removal can weigh them.
        if (!RemoveMergedConflictCopy(copy.fileName, read, warning, &error))
            problems.append(error);
    }
    refresh();
    // The summary is empty when nothing merged. If there are problems, the leading blank lines
    // before them are removed by trimmed().
    QString summary = merged == 0 ? QString() : tr("Conflict copies merged: %1. Links added: %2.").arg(merged).arg(added);
    if (!problems.isEmpty()) {
        summary += QStringLiteral("\n\n") + problems.join(QLatin1Char('\n'));
        ShowPlainMessage(m_dialog, QMessageBox::Warning, title, summary.trimmed());
    } else if (merged > 0) {
        ShowPlainMessage(m_dialog, QMessageBox::Information, title, summary);
    }
}

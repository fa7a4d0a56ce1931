/*
 * Runs bookmark import and export from the dialog, each through a file dialog rooted at the home
 * folder and ending in a message box. Import feeds every bookmark read into a planner seeded with
 * the current entries, then hands the planned edits to the editor as one change. Export writes the
 * current entries out and reports how many.
 */
#include "linkbookmarks.h"

#include "bookmarkexport.h"
#include "bookmarkhtml.h"
#include "bookmarkimport.h"
#include "linkeditor.h"
#include "linklistmodel.h"
#include "plainmessage.h"

#include <QDir>
#include <QFileDialog>

namespace {

QString filter()
{
    return LinkBookmarks::tr("Bookmark files (*.html *.htm);;All files (*)");
}

} // namespace

LinkBookmarks::LinkBookmarks(QWidget *dialog, LinkListModel *links, LinkEditor *editor)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_links(links)
    , m_editor(editor)
{
}

void LinkBookmarks::importFile()
{
    const QString title = tr("Import bookmarks");
    // The read-only check comes before the file dialog, so the user is not asked for a file whose
    // links could not be added.
    if (m_editor->refuseWhenReadOnly())
        return;
    const QString fileName = QFileDialog::getOpenFileName(m_dialog, title, QDir::homePath(), filter());
    if (fileName.isEmpty())
        return;
    BookmarkImportPlanner planner(m_links->entries(), BookmarkFolders::Dropped);
    QString error;
    if (!ReadBookmarks(fileName, [&planner](const Bookmark &bookmark) { planner.add(bookmark); }, &error)) {
        ShowPlainMessage(m_dialog, QMessageBox::Warning, title, error);
        return;
    }
    const BookmarkImport plan = planner.take();
    if (plan.isEmpty()) {
        ShowPlainMessage(m_dialog, QMessageBox::Warning, title,
                         tr("\"%1\" holds no bookmarks.").arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    // A plan that is not empty but adds nothing skips the editor and goes straight to the summary.
    // A false return from insertAll ends the import with no summary.
    if (!plan.added.empty() && !m_editor->insertAll(plan.edits(m_links->entries())))
        return;
    ShowPlainMessage(m_dialog, QMessageBox::Information, title, plan.summary());
}

void LinkBookmarks::exportFile()
{
    const QString title = tr("Export bookmarks");
    const QString fileName = QFileDialog::getSaveFileName(
        m_dialog, title, QDir(QDir::homePath()).filePath(QStringLiteral("bookmarks.html")), filter());
    if (fileName.isEmpty())
        return;
    QString error;
    if (!WriteBookmarkFile(fileName, m_links->entries(), &error)) {
        ShowPlainMessage(m_dialog, QMessageBox::Warning, title, error);
        return;
    }
    ShowPlainMessage(m_dialog, QMessageBox::Information, title,
                     tr("%1 links written to \"%2\".").arg(m_links->count()).arg(QDir::toNativeSeparators(fileName)));
}

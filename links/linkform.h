#pragma once

#include "linkopener.h"
#include "linktext.h"

#include <QDialog>
#include <QList>
#include <QUrl>

#include <memory>
#include <string_view>

namespace Ui {
class LinkForm;
}
class LinkActions;
class LinkBookmarks;
class LinkConflicts;
class LinkEditor;
class LinkFilterBar;
class LinkFilterModel;
class LinkListModel;
class LinkFileWatcher;
class QTimer;
class LinkSelection;
class QKeyEvent;
class QLabel;

// The links dialog: lists the descriptions, shows the selected URL in the
// status bar, and closes with the OK result on Jump or a double-click. The
// list's keys and its context menu find, add, edit, move, delete, copy and
// open entries; every change is saved at once and can be undone. The list
// follows the file: changes made by others while it is open are shown, and
// a change is saved onto what the file holds then. Links whose file cannot
// be written are shown read-only, with the reason.
class TLinkForm : public QDialog
{
    Q_OBJECT

public:
    // Over the links file `linkFileName`, as LinkStore opens it for the
    // program it runs in; Jump opens links with openers `openerMaker` makes
    // (none: the desktop's).
    explicit TLinkForm(const QString &linkFileName, QWidget *parent = nullptr, LinkOpenerMaker openerMaker = {});
    ~TLinkForm() override;

    // False when the links file could not be read or created. The form must
    // then not be shown, so that nothing can overwrite that file. Links that
    // could be read but not repaired are loaded, read-only.
    bool isLoaded() const { return m_loadError.isEmpty(); }
    const QString &loadError() const { return m_loadError; }

    // Why the links can only be shown, or empty when they can be changed.
    QString readOnlyReason() const;

    // The selected entry, or -1 when nothing is selected.
    int itemIndex() const;
    std::string_view url(int index) const;
    // The links file's encoding, for reading url().
    LinkEncoding encoding() const;
    int linkCount() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void lbLinksDblClick();
    bool lbLinksKeyDown(QKeyEvent *event);
    void lbLinksClick();
    void Image1DblClick();

    void connectActions();
    // A link to hand to an opener, and whether the dialog closes once it is.
    struct Opening
    {
        QUrl url;
        bool closesDialog = false;
    };
    void jump();
    void openKeepingDialog();
    bool jumpPending() const;
    QUrl selectedUrlToOpen();
    void queueOpening(const Opening &opening);
    void openNext();
    void openerAnswered(LinkOpener *opener, const QString &error);
    void openerTookTooLong();
    void forgetOpener();
    void stopOpening();
    void paste();
    void bringIntoView(int row);
    void showKeys();
    void copyUrl();
    void showContextMenu(const QPoint &position);
    void reloadChangedFile();
    void showReadOnlyState();
    void centerOnOwner();

    std::unique_ptr<Ui::LinkForm> ui;
    LinkListModel *m_links;
    LinkFilterModel *m_filter;
    LinkSelection *m_selection = nullptr;
    LinkFilterBar *m_filterBar = nullptr;
    LinkEditor *m_editor = nullptr;
    LinkBookmarks *m_bookmarks = nullptr;
    LinkConflicts *m_conflicts = nullptr;
    LinkActions *m_actions;
    LinkFileWatcher *m_watcher = nullptr;
    QLabel *m_readOnlyLabel = nullptr;
    QString m_loadError;
    // Links open one after another, in the order asked for: the opener
    // deciding now, and those waiting their turn.
    LinkOpenerMaker m_openerMaker;
    LinkOpener *m_opener = nullptr;
    // The dialog's own child, not QTimer::singleShot's: that one belongs to
    // Qt's event dispatcher and keeps this library's code until it fires,
    // which may be after the library is unloaded.
    QTimer *m_openerDeadline;
    Opening m_opening;
    QList<Opening> m_toOpen;
};

#pragma once

#include "droppedlink.h"
#include "linkedit.h"

#include <QDialog>

#include <memory>
#include <string_view>

namespace Ui {
class LinkForm;
}
class LinkActions;
class LinkFilterModel;
class LinkHistory;
class LinkListModel;
class QKeyEvent;
class QModelIndex;

// The links dialog: lists the descriptions, shows the selected URL in the
// status bar, and closes with the OK result on Jump or a double-click. The
// list's keys and its context menu find, add, edit, move, delete, copy and
// open entries; every change is saved at once and can be undone.
class TLinkForm : public QDialog
{
    Q_OBJECT

public:
    explicit TLinkForm(QWidget *parent = nullptr);
    ~TLinkForm() override;

    // False when the links file could not be read or created. The form must
    // then not be shown, so that nothing can overwrite that file.
    bool isLoaded() const { return m_loadError.isEmpty(); }
    const QString &loadError() const { return m_loadError; }

    // The selected entry, or -1 when nothing is selected.
    int itemIndex() const;
    std::string_view url(int index) const;
    int linkCount() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void lbLinksDblClick();
    bool lbLinksKeyDown(QKeyEvent *event);
    void lbLinksClick();
    void Image1DblClick();

    void jump();
    void openKeepingDialog();
    void copyUrl();
    void editDescription();
    void editUrl();
    void moveLink(int delta);
    void insertLink();
    void deleteLink();
    void undo();
    void redo();
    void insertDropped(const DroppedLink &link, const QModelIndex &below);

    bool askForNewUrl(QString *url);
    bool keepNewUrl(const QString &url);
    void insertBelow(int row, bool atEnd, const QString &url, const QString &description);
    void clearSelectionBefore(const LinkEdit &edit);
    bool apply(const LinkEdit &edit);
    void selectAfter(const LinkEdit &applied);

    bool filterKey(QKeyEvent *event);
    void setFilter(const QString &text);
    void closeFilter();
    void updateFilterBar();
    void showContextMenu(const QPoint &position);

    void selectItem(int index, bool announce = false);
    void centerOnScreen();

    std::unique_ptr<Ui::LinkForm> ui;
    LinkListModel *m_links;
    LinkFilterModel *m_filter;
    LinkHistory *m_history;
    LinkActions *m_actions;
    QString m_loadError;
    // Set while the code itself moves the selection: only the user's changes
    // update the status bar.
    bool m_selectingQuietly = false;
};

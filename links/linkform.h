#pragma once

#include <QDialog>

#include <memory>
#include <string_view>

namespace Ui {
class LinkForm;
}
class LinkActions;
class LinkEditor;
class LinkFilterBar;
class LinkFilterModel;
class LinkListModel;
class LinkSelection;
class QKeyEvent;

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

    void connectActions();
    void jump();
    void openKeepingDialog();
    void copyUrl();
    void showContextMenu(const QPoint &position);
    void centerOnScreen();

    std::unique_ptr<Ui::LinkForm> ui;
    LinkListModel *m_links;
    LinkFilterModel *m_filter;
    LinkSelection *m_selection = nullptr;
    LinkFilterBar *m_filterBar = nullptr;
    LinkEditor *m_editor = nullptr;
    LinkActions *m_actions;
    QString m_loadError;
};

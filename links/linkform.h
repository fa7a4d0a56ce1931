#pragma once

#include "bytestringlist.h"

#include <QDialog>

#include <memory>
#include <string_view>

namespace Ui {
class LinkForm;
}
class LinkListModel;
class QKeyEvent;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

// The links dialog: lists the descriptions, shows the selected URL in the
// status bar, adds (Insert) and deletes (Delete) entries, saving each change
// at once, and closes with the OK result on Jump or a double-click.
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
    std::string_view url(int index) const { return URLList.at(index); }
    int linkCount() const { return int(URLList.count()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void lbLinksDblClick();
    void lbLinksKeyDown(QKeyEvent *event);
    void lbLinksClick();
    void lbLinksDrawItem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    int lbLinksMeasureItem(int index) const;
    void Image1DblClick();
    void SaveLinks();

    void insertLink();
    void deleteLink();
    void selectItem(int index);
    void centerOnScreen();

    std::unique_ptr<Ui::LinkForm> ui;
    LinkListModel *m_items;
    ByteStringList URLList;
    bool m_utf8Bom = false;
    QString m_loadError;
    int m_itemHeight = 0;
    int m_firstItemHeight = 0;
    // Set while the code itself moves the selection: only the user's changes
    // update the status bar.
    bool m_selectingQuietly = false;
};

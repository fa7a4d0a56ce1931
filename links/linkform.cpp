#include "linkform.h"

#include "linkfile.h"
#include "linkfilename.h"
#include "linklistmodel.h"
#include "linkprompts.h"
#include "linktext.h"
#include "ownerdrawdelegate.h"
#include "ui_linkform.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <utility>

TLinkForm::TLinkForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::LinkForm>())
    , m_items(new LinkListModel(this))
{
    ui->setupUi(this);
    setFixedSize(size());
    // The hint's lines end in CR LF; uic turns them into bare LFs.
    ui->lbLinks->setToolTip(ui->lbLinks->toolTip().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    ui->btnJump->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ui->btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    ui->lbLinks->setModel(m_items);
    ui->lbLinks->setItemDelegate(new OwnerDrawDelegate(
        [this](QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) {
            lbLinksDrawItem(painter, option, index);
        },
        [this](int index) { return lbLinksMeasureItem(index); }, this));
    ui->lbLinks->installEventFilter(this);
    ui->Image1->installEventFilter(this);

    connect(ui->btnJump, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->lbLinks, &LinkListView::doubleClicked, this, &TLinkForm::lbLinksDblClick);
    connect(ui->lbLinks, &LinkListView::clicked, this, &TLinkForm::lbLinksClick);
    connect(ui->lbLinks->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_selectingQuietly)
            lbLinksClick();
    });

    centerOnScreen();
    FormCreate();
}

TLinkForm::~TLinkForm() = default;

int TLinkForm::itemIndex() const
{
    const QModelIndex current = ui->lbLinks->currentIndex();
    if (!current.isValid() || !ui->lbLinks->selectionModel()->isSelected(current))
        return -1;
    return current.row();
}

bool TLinkForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lbLinks && event->type() == QEvent::KeyPress)
        lbLinksKeyDown(static_cast<QKeyEvent *>(event));
    else if (watched == ui->Image1 && event->type() == QEvent::MouseButtonDblClick)
        Image1DblClick();
    return QDialog::eventFilter(watched, event);
}

void TLinkForm::FormCreate()
{
    const QFontMetrics plain(ui->lbLinks->font());
    QFont bold = ui->lbLinks->font();
    bold.setBold(true);
    m_itemHeight = plain.height() + 1;
    m_firstItemHeight = QFontMetrics(bold).height() + 1;

    LinkEntries entries;
    if (!LoadLinks(LinkFileName, &entries, &m_loadError))
        return;
    // Until the list can be shown read-only, links that cannot be saved are
    // not shown for editing.
    if (!entries.readOnlyReason.isEmpty()) {
        m_loadError = entries.readOnlyReason;
        return;
    }
    m_utf8Bom = entries.utf8Bom;
    URLList = std::move(entries.urls);
    m_items->setDescriptions(std::move(entries.descriptions));
    selectItem(0);
}

void TLinkForm::lbLinksDblClick()
{
    done(QDialog::Accepted);
}

void TLinkForm::lbLinksKeyDown(QKeyEvent *event)
{
    // Modifiers are ignored on purpose: Shift+Insert adds, Ctrl+Delete deletes.
    switch (event->key()) {
    case Qt::Key_Insert:
        insertLink();
        break;
    case Qt::Key_Delete:
        deleteLink();
        break;
    default:
        break;
    }
}

void TLinkForm::lbLinksClick()
{
    const int index = itemIndex();
    if (index < 0)
        return;
    ui->Status->showMessage(DecodeLinkText(URLList.at(index)));
    ui->btnJump->setToolTip(QStringLiteral("Click to visit ") + DecodeLinkText(m_items->description(index)));
}

void TLinkForm::lbLinksDrawItem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QFont font = option.font;
    if (index.row() == 0) {
        font.setBold(true);
        font.setItalic(selected);
    }

    const QPalette::ColorGroup group = !option.state.testFlag(QStyle::State_Enabled) ? QPalette::Disabled
                                       : option.state.testFlag(QStyle::State_Active) ? QPalette::Normal
                                                                                     : QPalette::Inactive;
    painter->save();
    painter->fillRect(option.rect, option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(font);
    painter->drawText(option.rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      DecodeLinkText(m_items->description(index.row())));
    painter->restore();

    if (option.state.testFlag(QStyle::State_HasFocus)) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, ui->lbLinks);
    }
}

int TLinkForm::lbLinksMeasureItem(int index) const
{
    // Heights come from the fonts alone, measured once: the view asks for
    // every row, and a million rows must not each be laid out as text.
    return index == 0 ? m_firstItemHeight : m_itemHeight;
}

void TLinkForm::Image1DblClick()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                    QStringLiteral("Thanks for using my Tolvane Expert!\r"
                                   "If you like this, please try my Pellux component package,\r"
                                   "which can be found at http://www.vandrell.com/pellux"),
                    QMessageBox::Ok, this);
    box.exec();
}

void TLinkForm::SaveLinks()
{
    QString error;
    if (!SaveLinkEntries(LinkFileName, m_items->descriptions(), URLList, m_utf8Bom, &error))
        QMessageBox::critical(this, QStringLiteral("Tolvane"), error);
}

void TLinkForm::insertLink()
{
    QString url = QStringLiteral("http://");
    if (!PromptForLinkValue(this, QStringLiteral("New Delphi Link"), QStringLiteral("Enter URL"), &url, UrlRefusal))
        return;
    QString description;
    if (!PromptForLinkValue(this, url, QStringLiteral("Enter description"), &description, DescriptionRefusal))
        return;

    // The new entry goes below the selection; the selection stays where it was.
    const int row = itemIndex() + 1;
    m_selectingQuietly = true;
    URLList.insert(row, EncodeLinkText(url).toStdString());
    m_items->insertDescription(row, EncodeLinkText(description).toStdString());
    m_selectingQuietly = false;
    SaveLinks();
}

void TLinkForm::deleteLink()
{
    // The first entry is the anchor and is never deleted here.
    const int row = itemIndex();
    if (row <= 0)
        return;
    const QString question = QStringLiteral("Delete \"%1\"?").arg(DecodeLinkText(m_items->description(row)));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    if (box.exec() != QMessageBox::Ok)
        return;

    // Nothing is selected after a deletion until the user picks an entry.
    // Clearing first also spares the view a full relayout inside the edit.
    m_selectingQuietly = true;
    ui->lbLinks->selectionModel()->clear();
    URLList.removeAt(row);
    m_items->removeDescription(row);
    m_selectingQuietly = false;
    SaveLinks();
}

void TLinkForm::selectItem(int index)
{
    if (index >= m_items->rowCount())
        return;
    m_selectingQuietly = true;
    ui->lbLinks->selectionModel()->setCurrentIndex(m_items->index(index), QItemSelectionModel::ClearAndSelect);
    m_selectingQuietly = false;
}

void TLinkForm::centerOnScreen()
{
    const QRect area = screen()->availableGeometry();
    move(area.center() - rect().center());
}

#include "linkform.h"

#include "linkactions.h"
#include "linkfile.h"
#include "linkfilename.h"
#include "linkfiltermodel.h"
#include "linkhistory.h"
#include "linklistmodel.h"
#include "linkopener.h"
#include "linkprompts.h"
#include "linktext.h"
#include "ownerdrawdelegate.h"
#include "ui_linkform.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include <utility>

namespace {

const QString Title = QStringLiteral("Tolvane");

std::string bytesOf(const QString &text)
{
    return EncodeLinkText(text).toStdString();
}

} // namespace

TLinkForm::TLinkForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::LinkForm>())
    , m_links(new LinkListModel(LinkFileName, this))
    , m_filter(new LinkFilterModel(m_links, this))
    , m_history(new LinkHistory(m_links, this))
    , m_actions(new LinkActions(this))
{
    ui->setupUi(this);
    setFixedSize(size());
    // The hint's lines end in CR LF; uic turns them into bare LFs.
    ui->lbLinks->setToolTip(ui->lbLinks->toolTip().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    ui->btnJump->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ui->btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui->filterBar->hide();

    auto *delegate = new OwnerDrawDelegate(ui->lbLinks->font(), this);
    ui->lbLinks->setItemDelegate(delegate);
    // Lets the view skip asking every row its height when they are all alike.
    ui->lbLinks->setUniformItemSizes(delegate->uniformHeights());
    ui->lbLinks->setModel(m_filter);
    ui->lbLinks->installEventFilter(this);
    ui->Image1->installEventFilter(this);

    connect(ui->btnJump, &QPushButton::clicked, this, &TLinkForm::jump);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->lbLinks, &LinkListView::doubleClicked, this, &TLinkForm::lbLinksDblClick);
    connect(ui->lbLinks, &LinkListView::clicked, this, &TLinkForm::lbLinksClick);
    connect(ui->lbLinks->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_selectingQuietly)
            lbLinksClick();
    });
    connect(ui->lbLinks, &LinkListView::customContextMenuRequested, this, &TLinkForm::showContextMenu);
    connect(ui->lbLinks, &LinkListView::middleClicked, this, &TLinkForm::openKeepingDialog);
    connect(ui->lbLinks, &LinkListView::linkDropped, this, &TLinkForm::insertDropped);

    connect(m_actions->jump, &QAction::triggered, this, &TLinkForm::jump);
    connect(m_actions->openKeepingDialog, &QAction::triggered, this, &TLinkForm::openKeepingDialog);
    connect(m_actions->copyUrl, &QAction::triggered, this, &TLinkForm::copyUrl);
    connect(m_actions->editDescription, &QAction::triggered, this, &TLinkForm::editDescription);
    connect(m_actions->editUrl, &QAction::triggered, this, &TLinkForm::editUrl);
    connect(m_actions->moveUp, &QAction::triggered, this, [this] { moveLink(-1); });
    connect(m_actions->moveDown, &QAction::triggered, this, [this] { moveLink(+1); });
    connect(m_actions->insert, &QAction::triggered, this, &TLinkForm::insertLink);
    connect(m_actions->remove, &QAction::triggered, this, &TLinkForm::deleteLink);
    connect(m_actions->undo, &QAction::triggered, this, &TLinkForm::undo);
    connect(m_actions->redo, &QAction::triggered, this, &TLinkForm::redo);
    connect(m_actions->find, &QAction::triggered, this, [this] { setFilter(m_filter->filterText()); });

    centerOnScreen();
    FormCreate();
}

TLinkForm::~TLinkForm() = default;

int TLinkForm::itemIndex() const
{
    const QModelIndex current = ui->lbLinks->currentIndex();
    if (!current.isValid() || !ui->lbLinks->selectionModel()->isSelected(current))
        return -1;
    return m_filter->sourceRow(current);
}

std::string_view TLinkForm::url(int index) const
{
    return m_links->url(index);
}

int TLinkForm::linkCount() const
{
    return m_links->count();
}

bool TLinkForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lbLinks && event->type() == QEvent::KeyPress) {
        if (lbLinksKeyDown(static_cast<QKeyEvent *>(event)))
            return true;
    } else if (watched == ui->Image1 && event->type() == QEvent::MouseButtonDblClick) {
        Image1DblClick();
    }
    return QDialog::eventFilter(watched, event);
}

void TLinkForm::FormCreate()
{
    LinkEntries entries;
    if (!LoadLinks(LinkFileName, &entries, &m_loadError))
        return;
    m_links->reset(std::move(entries));
    selectItem(0);
}

void TLinkForm::lbLinksDblClick()
{
    jump();
}

bool TLinkForm::lbLinksKeyDown(QKeyEvent *event)
{
    if (LinkActions::opensMenu(event)) {
        const QModelIndex current = ui->lbLinks->currentIndex();
        showContextMenu(current.isValid() ? ui->lbLinks->visualRect(current).center() : QPoint());
        return true;
    }
    if (QAction *action = m_actions->forKey(event)) {
        action->trigger();
        return true;
    }
    return filterKey(event);
}

void TLinkForm::lbLinksClick()
{
    const int index = itemIndex();
    if (index < 0) {
        ui->Status->clearMessage();
        ui->btnJump->setToolTip({});
        return;
    }
    ui->Status->showMessage(DecodeLinkText(m_links->url(index)));
    ui->btnJump->setToolTip(QStringLiteral("Click to visit ") + DecodeLinkText(m_links->description(index)));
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

void TLinkForm::jump()
{
    // A link that cannot be opened is said so while the dialog is still up.
    const int row = itemIndex();
    QString reason;
    if (row >= 0 && UrlToOpen(m_links->url(row), &reason).isEmpty()) {
        QMessageBox::warning(this, Title, reason);
        return;
    }
    done(QDialog::Accepted);
}

void TLinkForm::openKeepingDialog()
{
    const int row = itemIndex();
    QString error;
    if (row >= 0 && !OpenLink(m_links->url(row), &error))
        QMessageBox::warning(this, Title, error);
}

void TLinkForm::copyUrl()
{
    const int row = itemIndex();
    if (row < 0)
        return;
    const QString url = DecodeLinkText(m_links->url(row));
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(url, QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setText(url, QClipboard::Selection);
}

void TLinkForm::editDescription()
{
    const int row = itemIndex();
    if (row < 0)
        return;
    if (row == 0) {
        QMessageBox::information(this, QStringLiteral("Edit Link"), FirstEntryIsFixed());
        return;
    }
    const QString before = DecodeLinkText(m_links->description(row));
    QString value = before;
    if (!PromptForLinkValue(this, QStringLiteral("Edit Link"), QStringLiteral("Enter description"), &value,
                            DescriptionRefusal)
        || value == before)
        return;
    LinkEdit edit{LinkEdit::Kind::Replace, row, m_links->line(row), {}, false, m_links->line(row), 0};
    edit.replacement.description = bytesOf(value);
    if (apply(edit))
        selectAfter(edit);
}

void TLinkForm::editUrl()
{
    const int row = itemIndex();
    if (row < 0)
        return;
    if (row == 0) {
        QMessageBox::information(this, QStringLiteral("Edit Link"), FirstEntryIsFixed());
        return;
    }
    const QString before = DecodeLinkText(m_links->url(row));
    QString value = before;
    if (!PromptForLinkValue(this, QStringLiteral("Edit Link"), QStringLiteral("Enter URL"), &value, UrlRefusal)
        || value == before)
        return;
    LinkEdit edit{LinkEdit::Kind::Replace, row, m_links->line(row), {}, false, m_links->line(row), 0};
    edit.replacement.url = bytesOf(value);
    if (apply(edit))
        selectAfter(edit);
}

void TLinkForm::moveLink(int delta)
{
    // Entry 0 never moves, and nothing moves above it.
    const int row = itemIndex();
    const int to = row + delta;
    if (row <= 0 || to < 1 || to >= m_links->count())
        return;
    const LinkEdit edit{LinkEdit::Kind::Move, row, m_links->line(row), {}, false, {}, delta};
    if (apply(edit))
        selectAfter(edit);
}

void TLinkForm::insertLink()
{
    QString url;
    if (!askForNewUrl(&url))
        return;
    QString description;
    if (!PromptForLinkValue(this, url, QStringLiteral("Enter description"), &description, DescriptionRefusal))
        return;
    // Below the selection, or at the end when nothing is selected.
    const int row = itemIndex();
    insertBelow(row, row < 0, url, description);
}

void TLinkForm::insertDropped(const DroppedLink &link, const QModelIndex &below)
{
    const QString refusal = UrlRefusal(link.url);
    if (!refusal.isEmpty()) {
        QMessageBox::warning(this, Title, refusal);
        return;
    }
    if (!keepNewUrl(link.url))
        return;
    QString description = link.title;
    if ((description.isEmpty() || !DescriptionRefusal(description).isEmpty())
        && !PromptForLinkValue(this, link.url, QStringLiteral("Enter description"), &description, DescriptionRefusal))
        return;
    const int row = m_filter->sourceRow(below);
    insertBelow(row, row < 0, link.url, description);
}

bool TLinkForm::askForNewUrl(QString *url)
{
    *url = QStringLiteral("http://");
    return PromptForLinkValue(this, QStringLiteral("New Delphi Link"), QStringLiteral("Enter URL"), url, UrlRefusal)
           && keepNewUrl(*url);
}

bool TLinkForm::keepNewUrl(const QString &url)
{
    const int existing = m_links->findUrl(url);
    if (existing < 0 || ConfirmDuplicateLink(this, url, DecodeLinkText(m_links->description(existing))))
        return true;
    if (!m_filter->indexOfSourceRow(existing).isValid())
        closeFilter();
    selectItem(existing, true);
    return false;
}

void TLinkForm::insertBelow(int row, bool atEnd, const QString &url, const QString &description)
{
    LinkEdit edit;
    edit.kind = LinkEdit::Kind::Insert;
    edit.atEnd = atEnd;
    edit.row = atEnd ? m_links->count() : row + 1;
    edit.line = {bytesOf(description), bytesOf(url)};
    if (edit.row > 0)
        edit.after = m_links->line(edit.row - 1);
    // The selection stays where it was; the status bar is not refreshed.
    m_selectingQuietly = true;
    apply(edit);
    m_selectingQuietly = false;
}

void TLinkForm::deleteLink()
{
    // The first entry is the anchor and is never deleted here.
    const int row = itemIndex();
    if (row <= 0)
        return;
    const QString question = QStringLiteral("Delete \"%1\"?").arg(DecodeLinkText(m_links->description(row)));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    if (box.exec() != QMessageBox::Ok)
        return;
    const LinkEdit edit{LinkEdit::Kind::Remove, row, m_links->line(row), m_links->line(row - 1), false, {}, 0};
    if (apply(edit))
        selectAfter(edit);
    else
        selectItem(row, true);
}

void TLinkForm::undo()
{
    if (const LinkEdit *next = m_history->nextUndo()) {
        const LinkEdit applied = next->inverse();
        QString error;
        clearSelectionBefore(applied);
        if (m_history->undo(&error))
            selectAfter(applied);
        else
            QMessageBox::critical(this, Title, error);
    }
}

void TLinkForm::redo()
{
    if (const LinkEdit *next = m_history->nextRedo()) {
        const LinkEdit applied = *next;
        QString error;
        clearSelectionBefore(applied);
        if (m_history->redo(&error))
            selectAfter(applied);
        else
            QMessageBox::critical(this, Title, error);
    }
}

void TLinkForm::clearSelectionBefore(const LinkEdit &edit)
{
    // Nothing is selected after a removal until the user picks an entry.
    // Clearing first also spares the view a full relayout inside the edit.
    if (edit.kind == LinkEdit::Kind::Remove) {
        m_selectingQuietly = true;
        ui->lbLinks->selectionModel()->clear();
        m_selectingQuietly = false;
    }
}

bool TLinkForm::apply(const LinkEdit &edit)
{
    clearSelectionBefore(edit);
    QString error;
    const bool saved = m_history->apply(edit, &error);
    if (!saved)
        QMessageBox::critical(this, Title, error);
    updateFilterBar();
    return saved;
}

void TLinkForm::selectAfter(const LinkEdit &applied)
{
    switch (applied.kind) {
    case LinkEdit::Kind::Insert:
    case LinkEdit::Kind::Replace:
        selectItem(applied.row, true);
        break;
    case LinkEdit::Kind::Remove:
        selectItem(-1, true);
        break;
    case LinkEdit::Kind::Move:
        selectItem(applied.row + applied.delta, true);
        break;
    }
}

bool TLinkForm::filterKey(QKeyEvent *event)
{
    // Typing filters the list instead of jumping to the first letters.
    const Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = event->text();
    switch (event->key()) {
    case Qt::Key_Escape:
        if (!ui->filterBar->isVisible())
            return false; // the dialog's: Cancel
        closeFilter();
        return true;
    case Qt::Key_Backspace:
        if (!m_filter->filterText().isEmpty())
            setFilter(m_filter->filterText().chopped(1));
        return true;
    default:
        if (text.isEmpty() || !text.at(0).isPrint() || (event->modifiers() & commandKeys))
            return false;
        setFilter(m_filter->filterText() + text);
        return true;
    }
}

void TLinkForm::setFilter(const QString &text)
{
    const int selected = itemIndex();
    ui->filterBar->show();
    m_filter->setFilterText(text);
    // A shorter filter that shows everything keeps the entry the user was on.
    if (text.isEmpty())
        selectItem(selected, true);
    else
        selectItem(m_filter->sourceRow(m_filter->index(0, 0)), true);
    updateFilterBar();
}

void TLinkForm::closeFilter()
{
    const int selected = itemIndex();
    ui->filterBar->hide();
    m_filter->setFilterText({});
    selectItem(selected);
}

void TLinkForm::updateFilterBar()
{
    if (!ui->filterBar->isVisible())
        return;
    const QString text = m_filter->filterText();
    if (text.isEmpty())
        ui->filterBar->setText(QStringLiteral("Filter: type to show only the links that contain it"));
    else if (m_filter->rowCount() == 0)
        ui->filterBar->setText(QStringLiteral("Filter: %1 (no link contains it)").arg(text));
    else
        ui->filterBar->setText(QStringLiteral("Filter: %1").arg(text));
}

void TLinkForm::showContextMenu(const QPoint &position)
{
    const int row = itemIndex();
    const bool any = row >= 0;
    const bool editable = row > 0;
    m_actions->jump->setEnabled(any);
    m_actions->openKeepingDialog->setEnabled(any);
    m_actions->copyUrl->setEnabled(any);
    m_actions->editDescription->setEnabled(editable);
    m_actions->editUrl->setEnabled(editable);
    m_actions->moveUp->setEnabled(row > 1);
    m_actions->moveDown->setEnabled(editable && row + 1 < m_links->count());
    m_actions->remove->setEnabled(editable);
    m_actions->undo->setEnabled(m_history->canUndo());
    m_actions->redo->setEnabled(m_history->canRedo());

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("linkMenu"));
    m_actions->addToMenu(&menu);
    menu.exec(ui->lbLinks->viewport()->mapToGlobal(position));
    // Keys always reach the commands; each checks for itself what applies.
    for (QAction *action : menu.actions())
        action->setEnabled(true);
}

void TLinkForm::selectItem(int index, bool announce)
{
    const QModelIndex shown = m_filter->indexOfSourceRow(index < m_links->count() ? index : -1);
    m_selectingQuietly = true;
    if (shown.isValid())
        ui->lbLinks->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect);
    else
        ui->lbLinks->selectionModel()->clear();
    m_selectingQuietly = false;
    if (shown.isValid())
        ui->lbLinks->scrollTo(shown);
    if (announce)
        lbLinksClick();
}

void TLinkForm::centerOnScreen()
{
    const QRect area = screen()->availableGeometry();
    move(area.center() - rect().center());
}

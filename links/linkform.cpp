#include "linkform.h"

#include "dialogbuttonicon.h"
#include "droppedlink.h"
#include "linkactions.h"
#include "linkbookmarks.h"
#include "linkconflicts.h"
#include "linkeditor.h"
#include "linkfilewatcher.h"
#include "linkfilterbar.h"
#include "linkfiltermodel.h"
#include "linklistmodel.h"
#include "linkopener.h"
#include "linkselection.h"
#include "linktext.h"
#include "linkvalues.h"
#include "ownerdrawdelegate.h"
#include "plainmessage.h"
#include "ui_linkform.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <utility>

namespace {

// Long enough for xdg-open to find a handler and hand the link over; an
// opener still busy then is taken as having started the browser, which it
// may wait for until that browser exits.
constexpr int OpenerAnswerMs = 3000;

// Read as the BMP it is: a reader left to find the format out loads every
// image format plugin first, to ask each.
QPixmap portrait()
{
    QImageReader reader(QStringLiteral(":/links/portrait.bmp"), "bmp");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

TLinkForm::TLinkForm(const QString &linkFileName, QWidget *parent, LinkOpenerMaker openerMaker)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::LinkForm>())
    , m_links(new LinkListModel(LinkStore(linkFileName, QCoreApplication::applicationDirPath()), this))
    , m_filter(new LinkFilterModel(m_links, this))
    , m_actions(new LinkActions(this))
    , m_openerMaker(std::move(openerMaker))
    , m_openerDeadline(new QTimer(this))
{
    ui->setupUi(this);
    setFixedSize(size());
    // The hint's lines end in CR LF; uic turns them into bare LFs.
    ui->lbLinks->setToolTip(ui->lbLinks->toolTip().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    ui->Image1->setPixmap(portrait());
    ui->btnJump->setIcon(DialogButtonIcon(ui->btnJump, QStyle::SP_DialogOkButton));
    ui->btnCancel->setIcon(DialogButtonIcon(ui->btnCancel, QStyle::SP_DialogCancelButton));

    auto *delegate = new OwnerDrawDelegate(ui->lbLinks->font(), this);
    ui->lbLinks->setItemDelegate(delegate);
    // Lets the view skip asking every row its height when they are all alike.
    ui->lbLinks->setUniformItemSizes(delegate->uniformHeights());
    ui->lbLinks->setModel(m_filter);
    m_selection = new LinkSelection(ui->lbLinks, m_filter, this);
    m_filterBar = new LinkFilterBar(ui->filterBar, ui->lbLinks, m_filter, m_selection, this);
    m_editor = new LinkEditor(this, m_links, m_selection);
    m_bookmarks = new LinkBookmarks(this, m_links, m_editor);
    m_conflicts = new LinkConflicts(this, ui->Status, m_links, m_editor);
    ui->lbLinks->installEventFilter(this);
    ui->Image1->installEventFilter(this);

    connect(ui->btnJump, &QPushButton::clicked, this, &TLinkForm::jump);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->lbLinks, &LinkListView::doubleClicked, this, &TLinkForm::lbLinksDblClick);
    connect(ui->lbLinks, &LinkListView::clicked, this, &TLinkForm::lbLinksClick);
    connect(m_selection, &LinkSelection::shown, this, &TLinkForm::lbLinksClick);
    connect(ui->lbLinks, &LinkListView::customContextMenuRequested, this, &TLinkForm::showContextMenu);
    connect(ui->lbLinks, &LinkListView::middleClicked, this, &TLinkForm::openKeepingDialog);
    connect(ui->lbLinks, &LinkListView::linkDropped, this, [this](const DroppedLink &link, const QModelIndex &below) {
        m_editor->insertDropped(link, m_filter->sourceRow(below));
    });
    connect(m_editor, &LinkEditor::changed, m_filterBar, &LinkFilterBar::update);
    connect(m_editor, &LinkEditor::inserted, this, &TLinkForm::bringIntoView);
    connect(m_editor, &LinkEditor::goToExisting, this, [this](int row) {
        m_filterBar->reveal(row);
        m_selection->show(row);
    });
    connectActions();
    // Closed while an opener decides (Cancel, Escape): its answer no longer
    // matters, and links waiting their turn are not opened. What it started
    // cannot be taken back; it is left to run.
    connect(this, &QDialog::finished, this, &TLinkForm::stopOpening);
    m_openerDeadline->setSingleShot(true);
    m_openerDeadline->setInterval(OpenerAnswerMs);
    connect(m_openerDeadline, &QTimer::timeout, this, &TLinkForm::openerTookTooLong);

    centerOnOwner();
    FormCreate();
}

TLinkForm::~TLinkForm() = default;

void TLinkForm::connectActions()
{
    connect(m_actions->jump, &QAction::triggered, this, &TLinkForm::jump);
    connect(m_actions->openKeepingDialog, &QAction::triggered, this, &TLinkForm::openKeepingDialog);
    connect(m_actions->copyUrl, &QAction::triggered, this, &TLinkForm::copyUrl);
    connect(m_actions->editDescription, &QAction::triggered, m_editor, &LinkEditor::editDescription);
    connect(m_actions->editUrl, &QAction::triggered, m_editor, &LinkEditor::editUrl);
    connect(m_actions->moveUp, &QAction::triggered, m_editor, [this] { m_editor->move(-1); });
    connect(m_actions->moveDown, &QAction::triggered, m_editor, [this] { m_editor->move(+1); });
    connect(m_actions->insert, &QAction::triggered, m_editor, &LinkEditor::insert);
    connect(m_actions->remove, &QAction::triggered, m_editor, &LinkEditor::remove);
    connect(m_actions->undo, &QAction::triggered, m_editor, &LinkEditor::undo);
    connect(m_actions->redo, &QAction::triggered, m_editor, &LinkEditor::redo);
    connect(m_actions->find, &QAction::triggered, m_filterBar, &LinkFilterBar::open);
    connect(m_actions->onlyFindings, &QAction::triggered, m_filterBar, &LinkFilterBar::setOnlyFindings);
    connect(m_filterBar, &LinkFilterBar::onlyFindingsChanged, m_actions->onlyFindings, &QAction::setChecked);
    connect(m_actions->paste, &QAction::triggered, this, &TLinkForm::paste);
    connect(m_actions->showKeys, &QAction::triggered, this, &TLinkForm::showKeys);
    connect(m_actions->importBookmarks, &QAction::triggered, m_bookmarks, &LinkBookmarks::importFile);
    connect(m_actions->exportBookmarks, &QAction::triggered, m_bookmarks, &LinkBookmarks::exportFile);
    connect(m_actions->mergeConflictCopies, &QAction::triggered, m_conflicts, &LinkConflicts::mergeAll);
}

QString TLinkForm::readOnlyReason() const
{
    return m_links->readOnlyReason();
}

int TLinkForm::itemIndex() const
{
    return m_selection->row();
}

std::string_view TLinkForm::url(int index) const
{
    return m_links->url(index);
}

LinkEncoding TLinkForm::encoding() const
{
    return m_links->encoding();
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
    if (!m_links->load(&m_loadError))
        return;
    m_selection->select(0);
    showReadOnlyState();
    // Shown until the user picks an entry, which shows its URL instead.
    if (!m_links->readOnlyReason().isEmpty())
        ui->Status->showMessage(m_links->readOnlyReason());
    m_conflicts->refresh();
    m_watcher = new LinkFileWatcher(m_links->fileName(), this);
    connect(m_watcher, &LinkFileWatcher::changed, this, &TLinkForm::reloadChangedFile);
}

void TLinkForm::reloadChangedFile()
{
    // A sync tool that keeps one machine's list leaves the other's beside it,
    // whether or not it changed ours; a copy merged elsewhere goes.
    m_conflicts->refresh();
    // Our own saves leave the file as the list knows it: nothing to read.
    const LinkSelection::Entry selected = m_selection->remember();
    if (!m_links->reloadIfChanged())
        return;
    m_selection->restore(selected);
    m_filterBar->update();
    showReadOnlyState();
}

void TLinkForm::showReadOnlyState()
{
    const QString reason = m_links->readOnlyReason();
    if (reason.isEmpty()) {
        if (m_readOnlyLabel)
            m_readOnlyLabel->hide();
        return;
    }
    if (!m_readOnlyLabel) {
        m_readOnlyLabel = new QLabel(tr("Read-only"), ui->Status);
        m_readOnlyLabel->setObjectName(QStringLiteral("readOnlyLabel"));
        ui->Status->addPermanentWidget(m_readOnlyLabel);
    }
    m_readOnlyLabel->setToolTip(PlainToolTip(reason));
    m_readOnlyLabel->show();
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
    if (m_filterBar->handleKey(event))
        return true;
    return m_selection->moveFromNothing(event);
}

void TLinkForm::lbLinksClick()
{
    const int index = itemIndex();
    if (index < 0) {
        ui->Status->clearMessage();
        ui->btnJump->setToolTip({});
        return;
    }
    ui->Status->showMessage(m_links->text(m_links->url(index)));
    ui->btnJump->setToolTip(PlainToolTip(QStringLiteral("Click to visit ") + m_links->text(m_links->description(index))));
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
    // The dialog already closes once Jump's link is opened.
    if (jumpPending())
        return;
    // Nothing shown, nothing to jump to: the filter bar says so.
    if (m_filter->rowCount() == 0 && (!m_filter->filterText().isEmpty() || m_filter->onlyFindings()))
        return;
    // After a deletion nothing is selected: the dialog closes, opening nothing.
    if (itemIndex() < 0) {
        done(QDialog::Accepted);
        return;
    }
    // A link that cannot be opened is said so while the dialog stays up.
    const QUrl url = selectedUrlToOpen();
    if (!url.isEmpty())
        queueOpening({url, true});
}

void TLinkForm::openKeepingDialog()
{
    if (jumpPending() || itemIndex() < 0)
        return;
    const QUrl url = selectedUrlToOpen();
    if (!url.isEmpty())
        queueOpening({url, false});
}

bool TLinkForm::jumpPending() const
{
    // Nothing is queued after Jump's link.
    return m_toOpen.isEmpty() ? m_opener && m_opening.closesDialog : m_toOpen.constLast().closesDialog;
}

QUrl TLinkForm::selectedUrlToOpen()
{
    QString error;
    const QUrl url = UrlToOpen(m_links->url(itemIndex()), &error, m_links->encoding());
    if (url.isEmpty())
        ShowPlainMessage(this, QMessageBox::Warning, QStringLiteral("Tolvane"), error);
    return url;
}

void TLinkForm::queueOpening(const Opening &opening)
{
    m_toOpen.append(opening);
    if (!m_opener)
        openNext();
}

void TLinkForm::openNext()
{
    if (m_toOpen.isEmpty()) {
        unsetCursor();
        return;
    }
    // The dialog keeps answering while the opener decides.
    setCursor(Qt::BusyCursor);
    m_opening = m_toOpen.takeFirst();
    LinkOpener *opener = MakeLinkOpener(m_openerMaker, this);
    m_opener = opener;
    // Queued: the answer may show a message, whose event loop must not run
    // while the opener (or its process) is still inside its own signal.
    connect(
        opener, &LinkOpener::finished, this, [this, opener](const QString &error) { openerAnswered(opener, error); },
        Qt::QueuedConnection);
    m_openerDeadline->start();
    opener->open(m_opening.url);
}

void TLinkForm::openerAnswered(LinkOpener *opener, const QString &error)
{
    // Its answer and its time running out may both be on their way.
    if (opener != m_opener)
        return;
    forgetOpener();
    if (!error.isEmpty()) {
        ShowPlainMessage(this, QMessageBox::Warning, QStringLiteral("Tolvane"), error);
    } else if (m_opening.closesDialog) {
        done(QDialog::Accepted);
        return;
    }
    openNext();
}

void TLinkForm::openerTookTooLong()
{
    if (m_opener)
        openerAnswered(m_opener, QString());
}

void TLinkForm::forgetOpener()
{
    m_openerDeadline->stop();
    // Deleted from the event loop, as it may be answering right now.
    m_opener->disconnect(this);
    m_opener->deleteLater();
    m_opener = nullptr;
}

void TLinkForm::stopOpening()
{
    m_toOpen.clear();
    if (m_opener)
        forgetOpener();
    unsetCursor();
}

void TLinkForm::paste()
{
    DroppedLink link;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !DroppedLinkFrom(mime, &link)) {
        ShowPlainMessage(this, QMessageBox::Information, QStringLiteral("Tolvane"),
                         tr("The clipboard holds no link to add. Copy a web address first, then press Ctrl+V."));
        return;
    }
    m_editor->insertDropped(link, itemIndex());
}

void TLinkForm::bringIntoView(int row)
{
    // Added while a filter hides it: the filter goes, so the link is seen.
    m_filterBar->reveal(row);
    ui->lbLinks->scrollTo(m_filter->indexOfSourceRow(row));
}

void TLinkForm::showKeys()
{
    ShowPlainMessage(this, QMessageBox::Information, tr("Tolvane keys"), LinkActions::keysText());
}

void TLinkForm::copyUrl()
{
    const int row = itemIndex();
    if (row < 0)
        return;
    const QString url = m_links->text(m_links->url(row));
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(url, QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setText(url, QClipboard::Selection);
}

void TLinkForm::showContextMenu(const QPoint &position)
{
    m_actions->enableFor(itemIndex(), m_links->count(), m_editor->canUndo(), m_editor->canRedo());
    m_conflicts->refresh();
    m_actions->mergeConflictCopies->setVisible(m_conflicts->waiting());
    QMenu menu(this);
    m_actions->addToMenu(&menu);
    menu.exec(ui->lbLinks->viewport()->mapToGlobal(position));
    // Keys always reach the commands; each checks for itself what applies.
    m_actions->enableAll();
}

void TLinkForm::centerOnOwner()
{
    // Over the window that owns the dialog (an editor's), else the screen.
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = owner ? owner->frameGeometry() : screen()->availableGeometry();
    move(area.center() - rect().center());
}

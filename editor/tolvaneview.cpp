#include "tolvaneview.h"

#include "expertintf.h"
#include "linkdialog.h"

#include <KAcceleratorManager>
#include <KActionCollection>
#include <KTextEditor/MainWindow>
#include <KXMLGUIFactory>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>

namespace {

// KDE gives buttons and labels accelerators of its own; the dialog and its
// prompts keep their exact texts.
class NoAcceleratorsForDialogs : public QObject
{
public:
    NoAcceleratorsForDialogs() { qApp->installEventFilter(this); }
    ~NoAcceleratorsForDialogs() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<QDialog *>(watched))
                KAcceleratorManager::setNoAccel(dialog);
        }
        return false;
    }
};

} // namespace

TolvaneView::TolvaneView(TIExpert *expert, const QString &linkFileName, LinkOpenerMaker openerMaker,
                         KTextEditor::MainWindow *mainWindow)
    : QObject(mainWindow)
    , KXMLGUIClient()
    , m_expert(expert)
    , m_linkFileName(linkFileName)
    , m_openerMaker(std::move(openerMaker))
    , m_mainWindow(mainWindow)
{
    setComponentName(QStringLiteral("tolvane"), QStringLiteral("Tolvane"));
    setXMLFile(QStringLiteral("ui.rc"));
    m_action = actionCollection()->addAction(QStringLiteral("tolvane_expert"));
    updateAction();
    connect(m_action, &QAction::triggered, this, &TolvaneView::runDialog);
    m_mainWindow->guiFactory()->addClient(this);
}

TolvaneView::~TolvaneView()
{
    m_mainWindow->guiFactory()->removeClient(this);
}

void TolvaneView::updateAction()
{
    m_action->setText(QString::fromUtf8(m_expert->GetMenuText()));
    m_action->setEnabled(m_expert->GetState().testFlag(TExpertStateFlag::Enabled));
}

void TolvaneView::runDialog()
{
    updateAction();
    if (!m_action->isEnabled())
        return;
    NoAcceleratorsForDialogs noAccelerators;
    QString error;
    if (!RunLinkDialog(m_linkFileName, m_mainWindow->window(), &error, m_openerMaker))
        QMessageBox::critical(m_mainWindow->window(), QStringLiteral("Tolvane"), error);
    updateAction();
}

#include "tolvaneview.h"

#include "expertintf.h"

#include <KAcceleratorManager>
#include <KActionCollection>
#include <KTextEditor/MainWindow>
#include <KXMLGUIFactory>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>

#include <exception>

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

TolvaneView::TolvaneView(TIExpert *expert, KTextEditor::MainWindow *mainWindow)
    : QObject(mainWindow)
    , KXMLGUIClient()
    , m_expert(expert)
    , m_mainWindow(mainWindow)
{
    setComponentName(QStringLiteral("tolvane"), QStringLiteral("Tolvane"));
    setXMLFile(QStringLiteral("ui.rc"));
    m_action = actionCollection()->addAction(QStringLiteral("tolvane_expert"));
    updateAction();
    connect(m_action, &QAction::triggered, this, &TolvaneView::runExpert);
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

void TolvaneView::runExpert()
{
    updateAction();
    if (!m_action->isEnabled())
        return;
    // The dialog belongs to the active window. This one is, when a user
    // chose the command; without a window manager nothing may be.
    QApplication::setActiveWindow(m_mainWindow->window());
    try {
        NoAcceleratorsForDialogs noAccelerators;
        m_expert->Execute();
    } catch (const std::exception &e) {
        QMessageBox::critical(m_mainWindow->window(), QStringLiteral("Tolvane"), QString::fromUtf8(e.what()));
    }
    updateAction();
}

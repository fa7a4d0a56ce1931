/*
 * Builds the main window and puts one Help-menu action for each registered menu-command expert
 * ahead of About. Each action is kept in m_commands, paired with its expert. Those pairs are
 * refreshed from the experts' own states when the Help menu is about to show and after every run.
 * So the enabled and checked marks show what the expert reports, not what Qt toggled. File >
 * Packages opens a modal dialog over the loader's package list.
 */
#include "hostwindow.h"

#include "expertintf.h"
#include "expertregistry.h"
#include "expertrunner.h"
#include "packageloader.h"
#include "packagesdialog.h"
#include "ui_hostwindow.h"

#include <QMessageBox>
#include <QPixmap>

HostWindow::HostWindow(const PackageLoader &loader, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::HostWindow>())
    , m_loader(loader)
{
    ui->setupUi(this);
    connect(ui->actionPackages, &QAction::triggered, this, &HostWindow::showPackages);
    connect(ui->actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(ui->actionAbout, &QAction::triggered, this, &HostWindow::showAbout);
    connect(ui->menuHelp, &QMenu::aboutToShow, this, &HostWindow::updateExpertStates);
    addExpertCommands();
}

HostWindow::~HostWindow() = default;

void HostWindow::showMessages(const QStringList &messages)
{
    if (messages.isEmpty())
        return;
    for (const QString &message : messages)
        ui->messages->appendPlainText(message);
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(), messages.join(QLatin1Char('\n')),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the box without blocking, and WA_DeleteOnClose frees it once it is dismissed,
    // so this method returns at once.
    box->open();
}

void HostWindow::addExpertCommands()
{
    // Every expert action is inserted before the same About action, so the entries keep registry
    // order and About stays last.
    QAction *before = ui->actionAbout;
    for (TIExpert *expert : ExpertRegistry::experts()) {
        if (expert->GetStyle() != TExpertStyle::MenuCommand)
            continue;
        auto *action = new QAction(QString::fromUtf8(expert->GetMenuText()), this);
        action->setObjectName(QString::fromUtf8(expert->GetIDString()));
        action->setStatusTip(QString::fromUtf8(expert->GetComment()));
        const QImage glyph = expert->GetGlyph();
        if (!glyph.isNull())
            action->setIcon(QPixmap::fromImage(glyph));
        connect(action, &QAction::triggered, this, [this, expert] { runExpert(expert); });
        ui->menuHelp->insertAction(before, action);
        m_commands.push_back({action, expert});
    }
    // A single separator goes between the expert entries and About, and only when at least one
    // entry was added.
    if (!m_commands.empty())
        ui->menuHelp->insertSeparator(before);
    updateExpertStates();
}

void HostWindow::updateExpertStates()
{
    for (const Command &command : m_commands) {
        const TExpertState state = command.expert->GetState();
        command.action->setEnabled(state.testFlag(TExpertStateFlag::Enabled));
        // Checkable follows the Checked flag, so an expert that is not checked shows as a plain
        // command rather than as an empty check box.
        command.action->setCheckable(state.testFlag(TExpertStateFlag::Checked));
        command.action->setChecked(state.testFlag(TExpertStateFlag::Checked));
    }
}

void HostWindow::runExpert(TIExpert *expert)
{
    QString error;
    if (!ExecuteExpert(expert, &error))
        QMessageBox::critical(this, windowTitle(), error);
    // Triggering a checkable action flips its mark; the expert decides it.
    updateExpertStates();
}

void HostWindow::showPackages()
{
    // The dialog is modal and on the stack: exec() returns when it closes, and it is destroyed on
    // leaving this method.
    PackagesDialog dialog(m_loader.packages(), this);
    dialog.exec();
}

void HostWindow::showAbout()
{
    QMessageBox::about(this, windowTitle(),
                       tr("Tolvane Host loads design-time packages and offers their experts in the Help menu."));
}

#pragma once

#include <QMainWindow>

#include <memory>
#include <vector>

namespace Ui {
class HostWindow;
}
class PackageLoader;
class QAction;
class TIExpert;

// The host's main window. Its Help menu offers every registered menu-command
// expert; File > Packages shows what is loaded.
class HostWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The experts' menu entries are made here, from the registry as it is now;
    // the window must be gone before any package is unloaded.
    explicit HostWindow(const PackageLoader &loader, QWidget *parent = nullptr);
    ~HostWindow() override;

    // Adds the messages to the window and shows them in a message box.
    void showMessages(const QStringList &messages);

private:
    void addExpertCommands();
    void updateExpertStates();
    void runExpert(TIExpert *expert);
    void showPackages();
    void showAbout();

    struct Command
    {
        QAction *action;
        TIExpert *expert;
    };

    std::unique_ptr<Ui::HostWindow> ui;
    const PackageLoader &m_loader;
    std::vector<Command> m_commands;
};

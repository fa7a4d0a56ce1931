#pragma once

#include <KXMLGUIClient>

#include <QObject>

class QAction;
class TIExpert;
namespace KTextEditor {
class MainWindow;
}

// The expert's command in one editor window's Tools menu. Its text and state
// come from the expert each time, and choosing it runs the expert.
class TolvaneView : public QObject, public KXMLGUIClient
{
    Q_OBJECT

public:
    TolvaneView(TIExpert *expert, KTextEditor::MainWindow *mainWindow);
    ~TolvaneView() override;

    QAction *action() const { return m_action; }

private:
    void updateAction();
    void runExpert();

    TIExpert *m_expert;
    KTextEditor::MainWindow *m_mainWindow;
    QAction *m_action;
};

#pragma once

#include "linkopener.h"

#include <KXMLGUIClient>

#include <QObject>
#include <QString>

class QAction;
class TIExpert;
namespace KTextEditor {
class MainWindow;
}

// The expert's command in one editor window's Tools menu. Its text and state
// come from the expert each time, and choosing it runs the links dialog over
// `linkFileName`, owned by the window, its links opened by openers
// `openerMaker` makes.
class TolvaneView : public QObject, public KXMLGUIClient
{
    Q_OBJECT

public:
    TolvaneView(TIExpert *expert, const QString &linkFileName, LinkOpenerMaker openerMaker,
                KTextEditor::MainWindow *mainWindow);
    ~TolvaneView() override;

    QAction *action() const { return m_action; }

private:
    void updateAction();
    void runDialog();

    TIExpert *m_expert;
    QString m_linkFileName;
    LinkOpenerMaker m_openerMaker;
    KTextEditor::MainWindow *m_mainWindow;
    QAction *m_action;
};

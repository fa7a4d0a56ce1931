#pragma once

#include "linkopener.h"

#include <KTextEditor/Plugin>

#include <QVariantList>

class TIExpert;

// The editor's side of the links package: holds the one expert, as the host
// would, and gives each editor window a view that offers its command.
class TolvanePlugin : public KTextEditor::Plugin
{
    Q_OBJECT

public:
    explicit TolvanePlugin(QObject *parent, const QVariantList & = {});
    ~TolvanePlugin() override;

    QObject *createView(KTextEditor::MainWindow *mainWindow) override;

private:
    TIExpert *m_expert;
    // An editor's folder is never the place for the links: the user's file
    // is the one the installed host uses too.
    QString m_linkFileName;
    // Links open as the editor opens them, through KIO.
    LinkOpenerMaker m_openerMaker;
};

#include "tolvaneplugin.h"

#include "kiolinkopener.h"
#include "linkdialog.h"
#include "linkexpert.h"
#include "linkstore.h"
#include "tolvaneview.h"

#include <KPluginFactory>

#include <QCoreApplication>

K_PLUGIN_CLASS_WITH_JSON(TolvanePlugin, "tolvaneplugin.json")

TolvanePlugin::TolvanePlugin(QObject *parent, const QVariantList &)
    : KTextEditor::Plugin(parent)
    , m_linkFileName(LinkStore::forUser(QCoreApplication::applicationDirPath()).fileName())
    , m_openerMaker([](QObject *owner) { return new KioLinkOpener(owner); })
{
    LinkDialogInitialization();
    m_expert = new TVdTolvaneExpert(m_linkFileName, m_openerMaker);
}

TolvanePlugin::~TolvanePlugin()
{
    m_expert->Release();
    LinkDialogFinalization();
}

QObject *TolvanePlugin::createView(KTextEditor::MainWindow *mainWindow)
{
    return new TolvaneView(m_expert, m_linkFileName, m_openerMaker, mainWindow);
}

#include "tolvaneplugin.moc"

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
{
    LinkDialogInitialization();
    // Links open as the editor opens them, through KIO.
    m_expert = new TVdTolvaneExpert(m_linkFileName, [](QObject *owner) { return new KioLinkOpener(owner); });
}

TolvanePlugin::~TolvanePlugin()
{
    m_expert->Release();
    LinkDialogFinalization();
}

QObject *TolvanePlugin::createView(KTextEditor::MainWindow *mainWindow)
{
    return new TolvaneView(m_expert, m_linkFileName, mainWindow);
}

#include "tolvaneplugin.moc"

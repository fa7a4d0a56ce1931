#include "linkdialog.h"

#include "linkfilename.h"
#include "linkform.h"
#include "linkstore.h"
#include "linktranslation.h"
#include "plainmessage.h"

#include <QApplication>

void DisplayLinkDialog(const QString &linkFileName, QWidget *parent)
{
    QString error;
    if (!RunLinkDialog(linkFileName, parent, &error))
        ShowPlainMessage(parent, QMessageBox::Critical, QStringLiteral("Tolvane"), error);
}

bool RunLinkDialog(const QString &linkFileName, QWidget *parent, QString *error, const LinkOpenerMaker &openerMaker)
{
    // A missing file is made when the dialog loads it, not when the package
    // loads: listing the packages writes nothing.
    TLinkForm form(linkFileName, parent, openerMaker);
    if (!form.isLoaded()) {
        *error = form.loadError();
        return false;
    }
    // Jump opens the link itself before it closes the dialog, so that a link
    // that cannot be opened is said while the dialog is still up.
    form.exec();
    return true;
}

void LinkDialogInitialization()
{
    // The portrait is a resource of this static library: nothing refers to it
    // by symbol, so it must be registered by hand, and unregistered before a
    // package that carries it is unloaded.
    Q_INIT_RESOURCE(links);
    // The application's executable, not this library's file: the links live
    // beside the program that loads us, when they can.
    LinkFileName = LinkStore::forProgram(QApplication::applicationDirPath()).fileName();
    InstallLinkTranslation(LinkTranslationFolder(), QLocale());
}

void LinkDialogFinalization()
{
    LinkFileName.clear();
    RemoveLinkTranslation();
    Q_CLEANUP_RESOURCE(links);
}

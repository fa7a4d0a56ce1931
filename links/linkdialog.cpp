#include "linkdialog.h"

#include "linkfilelocation.h"
#include "linkfilename.h"
#include "linkform.h"
#include "linkopener.h"

#include <QApplication>
#include <QMessageBox>

void DisplayLinkDialog()
{
    QString error;
    if (!RunLinkDialog(&error))
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Tolvane"), error);
}

bool RunLinkDialog(QString *error)
{
    // A missing file is made when the dialog loads it, not when the package
    // loads: listing the packages writes nothing. The user's data folder may
    // not be there yet.
    if (LinkFileName == UserLinkFileName() && !MakeLinkFileFolder(LinkFileName, error))
        return false;
    // The window the command was chosen in owns the dialog, which so centres
    // on it: the host's, or an editor's.
    QWidget *window = QApplication::activeWindow();
    TLinkForm form(window);
    if (!form.isLoaded()) {
        *error = form.loadError();
        return false;
    }
    if (form.exec() != QDialog::Accepted)
        return true;

    // After a deletion nothing is selected: there is nothing to open then.
    const int index = form.itemIndex();
    if (index < 0)
        return true;
    QString openError;
    if (!OpenLink(form.url(index), &openError, form.encoding()))
        QMessageBox::warning(window, QStringLiteral("Tolvane"), openError);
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
    LinkFileName = ChooseLinkFileName(QApplication::applicationDirPath());
}

void LinkDialogFinalization()
{
    LinkFileName.clear();
    Q_CLEANUP_RESOURCE(links);
}

#include "linkdialog.h"

#include "linkfilename.h"
#include "linkform.h"
#include "linkopener.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

void DisplayLinkDialog()
{
    TLinkForm form;
    if (!form.isLoaded()) {
        QMessageBox::critical(nullptr, QStringLiteral("Tolvane"), form.loadError());
        return;
    }
    if (form.exec() != QDialog::Accepted)
        return;

    // After a deletion nothing is selected: there is nothing to open then.
    const int index = form.itemIndex();
    if (index < 0)
        return;
    QString error;
    if (!OpenLink(form.url(index), &error))
        QMessageBox::warning(nullptr, QStringLiteral("Tolvane"), error);
}

void LinkDialogInitialization()
{
    // The portrait is a resource of this static library: nothing refers to it
    // by symbol, so it must be registered by hand, and unregistered before a
    // package that carries it is unloaded.
    Q_INIT_RESOURCE(links);
    // The application's executable, not this library's file: the links live
    // beside the program that loads us.
    LinkFileName = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/'))
                   + QStringLiteral("VdTolvane.dat");
}

void LinkDialogFinalization()
{
    LinkFileName.clear();
    Q_CLEANUP_RESOURCE(links);
}

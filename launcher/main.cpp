// Shows the links dialog once, as the menu command will.
#include "linkdialog.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    LinkDialogInitialization();
    DisplayLinkDialog();
    LinkDialogFinalization();
    return 0;
}

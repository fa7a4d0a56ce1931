// Renders the links dialog as a user first sees it, with the default links
// and the third one picked, into a PNG file.
#include "linkdialog.h"
#include "linkfilename.h"
#include "linkform.h"

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    LinkDialogInitialization();
    LinkFileName = dir.filePath(QStringLiteral("VdTolvane.dat"));

    TLinkForm form;
    if (!form.isLoaded()) {
        std::fprintf(stderr, "%s\n", qPrintable(form.loadError()));
        return 1;
    }
    form.show();
    auto *list = form.findChild<QListView *>(QStringLiteral("lbLinks"));
    list->setFocus();
    list->setCurrentIndex(list->model()->index(2, 0)); // as a click would: the status bar shows its URL
    QApplication::processEvents();
    if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

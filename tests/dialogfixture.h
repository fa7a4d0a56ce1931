#pragma once

// What the links dialog suites share: a links file of their own in a
// temporary folder for each test, the desktop's URL handler replaced by a
// recorder, and ways to reach the dialog's widgets by their names.

#include "linkdialog.h"
#include "linkfilename.h"
#include "linkfiles.h"
#include "linkform.h"

#include <QDesktopServices>
#include <QListView>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

// Three entries after the anchor; their URLs are what Jump must open.
inline const QByteArray ThreeLinks = anchor() + "\r\nOne|http://one.example/\r\nTwo|http://two.example/\r\n"
                                                "Three|http://three.example/\r\n";

inline QListView *listOf(QWidget *form)
{
    return form->findChild<QListView *>(QStringLiteral("lbLinks"));
}

inline QStringList shownDescriptions(QWidget *form)
{
    QStringList rows;
    const QAbstractItemModel *model = listOf(form)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append(model->index(row, 0).data().toString());
    return rows;
}

inline QString statusText(QWidget *form)
{
    return form->findChild<QStatusBar *>(QStringLiteral("Status"))->currentMessage();
}

inline QPushButton *button(QWidget *form, const char *name)
{
    return form->findChild<QPushButton *>(QString::fromLatin1(name));
}

inline QPoint rowCenter(QWidget *form, int row)
{
    QListView *view = listOf(form);
    return view->visualRect(view->model()->index(row, 0)).center();
}

inline void clickRow(QWidget *form, int row, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(listOf(form)->viewport(), button, {}, rowCenter(form, row));
}

// Stands in for the desktop's default handler.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

    QStringList urls() const
    {
        QStringList list;
        for (const QUrl &url : opened)
            list.append(url.toString());
        return list;
    }

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// Call from the suite's initTestCase, init and cleanupTestCase.
class DialogFixture
{
public:
    void initTestCase()
    {
        LinkDialogInitialization();
        for (const char *scheme : {"http", "https", "file", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }

    void cleanupTestCase()
    {
        LinkDialogFinalization();
        for (const char *scheme : {"http", "https", "file", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    bool init()
    {
        dir = std::make_unique<QTemporaryDir>();
        LinkFileName = dir->filePath(QStringLiteral("VdTolvane.dat"));
        recorder.opened.clear();
        return dir->isValid();
    }

    // A form on screen over the current links file, or null.
    static std::unique_ptr<TLinkForm> shownForm()
    {
        auto form = std::make_unique<TLinkForm>();
        if (!form->isLoaded())
            qWarning("%s", qPrintable(form->loadError()));
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        return form;
    }

    std::unique_ptr<QTemporaryDir> dir;
    UrlRecorder recorder;
};

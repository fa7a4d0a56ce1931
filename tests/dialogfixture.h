#pragma once

// What the links dialog suites share: a links file of their own in a
// temporary folder for each test, with a cache of its own, the desktop's opener replaced by one that
// notes what it opens, and ways to reach the dialog's widgets by their names.

#include "linkdialog.h"
#include "linkfilename.h"
#include "linkfiles.h"
#include "linkform.h"

#include <QFile>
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

// Stands in for the desktop's opener: an xdg-open put first on PATH that
// notes each link it opens, or fails as xdg-open does when no program is set
// up for a link (exit status 3, a message on stderr). It may take its time to
// answer, as xdg-open does while it looks for a program; its log tells when
// it was asked and when it answered.
class FakeOpener
{
public:
    bool install()
    {
        if (!m_dir.isValid())
            return false;
        QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write("#!/bin/sh\n"
                     "cd \"$(dirname \"$0\")\"\n"
                     "printf 'asked %s\\n' \"$1\" >> log\n"
                     "[ -e slow ] && sleep \"$(cat slow)\"\n"
                     "if [ -e fail ]; then\n"
                     "  echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                     "  printf 'answered %s\\n' \"$1\" >> log\n"
                     "  exit 3\n"
                     "fi\n"
                     "printf '%s\\n' \"$1\" >> opened\n"
                     "printf 'answered %s\\n' \"$1\" >> log\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + qgetenv("PATH"));
        return true;
    }

    void reset()
    {
        for (const char *name : {"opened", "fail", "slow", "log"})
            QFile::remove(m_dir.filePath(QLatin1String(name)));
    }

    // From now on no link opens.
    void failFromNow()
    {
        QFile fail(m_dir.filePath(QStringLiteral("fail")));
        QVERIFY(fail.open(QIODevice::WriteOnly));
    }

    // From now on every answer takes this long.
    void answerAfter(const char *seconds)
    {
        QFile slow(m_dir.filePath(QStringLiteral("slow")));
        QVERIFY(slow.open(QIODevice::WriteOnly));
        slow.write(seconds);
    }

    QStringList urls() const { return lines("opened"); }

    // "asked URL" when it starts, "answered URL" when it is about to exit.
    QStringList log() const { return lines("log"); }

private:
    QStringList lines(const char *name) const
    {
        QFile file(m_dir.filePath(QLatin1String(name)));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
};

// Call from the suite's initTestCase, init and cleanupTestCase.
class DialogFixture
{
public:
    void initTestCase()
    {
        LinkDialogInitialization();
        QVERIFY(opener.install());
    }

    void cleanupTestCase()
    {
        LinkDialogFinalization();
    }

    bool init()
    {
        dir = std::make_unique<QTemporaryDir>();
        LinkFileName = dir->filePath(QStringLiteral("VdTolvane.dat"));
        // The sites' icons of the test's own, none until it keeps some.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir->filePath(QStringLiteral("cache"))));
        // The findings of link checks are the test's, never the user's.
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir->filePath(QStringLiteral("state"))));
        opener.reset();
        return dir->isValid();
    }

    // A form on screen over the current links file, or null.
    static std::unique_ptr<TLinkForm> shownForm()
    {
        auto form = std::make_unique<TLinkForm>(LinkFileName);
        if (!form->isLoaded())
            qWarning("%s", qPrintable(form->loadError()));
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        return form;
    }

    std::unique_ptr<QTemporaryDir> dir;
    FakeOpener opener;
};

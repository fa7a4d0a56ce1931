// The real VdLinksExpert package through the real loader and the host's
// window: its information, its expert, the "&Tolvane" command running the
// links dialog, and unloading. Runs from a temporary copy of itself, since
// the package keeps its links file beside the running executable.

#include "contextmenu.h"
#include "expertintf.h"
#include "expertregistry.h"
#include "hostwindow.h"
#include "packageloader.h"
#include "relocate.h"
#include "modalanswers.h"
#include "testsupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The built package's canonical path, resolved once from a compile-time define; paths the loader
// and registry report are compared against this form.
const QString PackagePath = QFileInfo(QStringLiteral(VDLINKSEXPERT_PATH)).canonicalFilePath();

QString linksFile()
{
    // The package keeps its links file beside the running executable, which here is the temporary
    // copy.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/VdTolvane.dat");
}

QMenu *helpMenu(HostWindow &window)
{
    return window.findChild<QMenu *>(QStringLiteral("menuHelp"));
}

// The Help menu's entries that run experts.
QList<QAction *> expertCommands(HostWindow &window)
{
    // Every Help menu action except separators and About counts as an expert's command.
    QList<QAction *> commands;
    for (QAction *action : helpMenu(window)->actions()) {
        if (!action->isSeparator() && action->objectName() != QLatin1String("actionAbout"))
            commands.append(action);
    }
    return commands;
}

bool libxml2Mapped()
{
    // Each line of this process's memory map names a mapped file; a mapping of libxml2's shared
    // object means it has been loaded.
    const QStringList maps = ReadLines(QStringLiteral("/proc/self/maps"));
    return std::any_of(maps.begin(), maps.end(),
                       [](const QString &line) { return line.contains(QLatin1String("/libxml2.so")); });
}

// Triggers the command, and returns the descriptions that the links dialog it
// opens lists; the dialog is cancelled.
QStringList runAndReadDialog(QAction *command, bool *shown)
{
    QStringList rows;
    ModalAnswers answers;
    answers.then([&](QWidget *modal) {
        // Any other modal is closed so that it cannot block; it still counts as seen, which makes
        // shown false.
        if (modal->objectName() != QLatin1String("LinkForm")) {
            modal->close();
            return;
        }
        // The first column of every row in the list's model, read while the dialog is open.
        const QAbstractItemModel *model = modal->findChild<QListView *>(QStringLiteral("lbLinks"))->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows.append(model->index(row, 0).data().toString());
        modal->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
    // The dialog runs modally inside trigger, and the answer is given from within it.
    command->trigger();
    *shown = answers.allAnswered() && answers.seen.size() == 1;
    return rows;
}

} // namespace

class TestLinksPackage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void packageInformation_data();
    void packageInformation();
    void versionBlock_data();
    void versionBlock();
    void expertIdentity_data();
    void expertIdentity();
    void expertKindAndState();
    void exactlyOneCommand();
    void twoRunsReadTheFileAfresh();
    void buttonIconsAreTheStyles_data();
    void buttonIconsAreTheStyles();
    void bookmarksReadOnlyWhenImported();
    void unloadAndReload();
    void jumpThenUnloadAndLoadAgain_data();
    void jumpThenUnloadAndLoadAgain();
    void packagesDialogListsThePackage();

private:
    PackageLoader m_loader;
};

void TestLinksPackage::initTestCase()
{
    // Never the build tree: the links file is written here.
    QVERIFY(!QCoreApplication::applicationDirPath().startsWith(QFileInfo(PackagePath).path()));
    // No links file yet, so the first run in each test creates it.
    QVERIFY(!QFile::exists(linksFile()));
}

void TestLinksPackage::init()
{
    QString error;
    // The package is loaded before each test and unloaded after it.
    QVERIFY2(m_loader.load(PackagePath, &error), qPrintable(error));
}

void TestLinksPackage::cleanup()
{
    m_loader.unloadAll();
    // The links file is deleted after each test, so the next one starts from the defaults.
    QFile::remove(linksFile());
}

void TestLinksPackage::packageInformation_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file") << QStringLiteral("file") << PackagePath;
    QTest::newRow("description") << QStringLiteral("description")
                                 << QStringLiteral("Tolvane Experts (D3 version 1.0) - Copyright © 1998 Vandrell");
    QTest::newRow("version") << QStringLiteral("version") << QStringLiteral("1.0.0.0");
    QTest::newRow("design-only") << QStringLiteral("designOnly") << QStringLiteral("true");
    QTest::newRow("runtime") << QStringLiteral("runtime") << QStringLiteral("hostrt");
    QTest::newRow("units") << QStringLiteral("units") << QStringLiteral("LinkDialog,linkexpert,exp_reg");
}

void TestLinksPackage::packageInformation()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const QList<PackageInfo> packages = m_loader.packages();
    QCOMPARE(packages.size(), 1);
    const PackageInfo &p = packages[0];
    // Field names map to PackageInfo members so that one test function covers each; designOnly is
    // rendered as "true" or "false".
    const QHash<QString, QString> fields = {
        {QStringLiteral("file"), p.fileName},
        {QStringLiteral("description"), p.description},
        {QStringLiteral("version"), p.version},
        {QStringLiteral("designOnly"), p.designOnly ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("runtime"), p.requiredRuntime},
        {QStringLiteral("units"), p.units.join(QLatin1Char(','))},
    };
    // An unknown field gives an empty string, which fails the comparison.
    QCOMPARE(fields.value(field), expected);
}

void TestLinksPackage::versionBlock_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("expected");
    const auto text = [](const char *s) { return QJsonValue(QString::fromUtf8(s)); };
    const QJsonValue numbers = QJsonArray({1, 0, 0, 0});
    QTest::newRow("FileVersionNumber") << QStringLiteral("FileVersionNumber") << numbers;
    QTest::newRow("ProductVersionNumber") << QStringLiteral("ProductVersionNumber") << numbers;
    QTest::newRow("FileVersion") << QStringLiteral("FileVersion") << text("1.0.0.0");
    QTest::newRow("ProductVersion") << QStringLiteral("ProductVersion") << text("1.0.0.0");
    QTest::newRow("FileDescription") << QStringLiteral("FileDescription") << text("Vandrell's Tolvane Expert");
    QTest::newRow("ProductName") << QStringLiteral("ProductName") << text("Vandrell's Tolvane Expert");
    // These four keys are present, with empty text.
    for (const char *empty : {"InternalName", "LegalTrademarks", "OriginalFilename", "Comments"})
        QTest::newRow(empty) << QString::fromLatin1(empty) << text("");
    QTest::newRow("Translation") << QStringLiteral("Translation")
                                 << QJsonValue(QJsonArray({QJsonObject({{QStringLiteral("Language"), 0x0409},
                                                                        {QStringLiteral("CodePage"), 1252}})}));
    QTest::newRow("FileType") << QStringLiteral("FileType") << text("Application");
    QTest::newRow("FileOS") << QStringLiteral("FileOS") << text("Win32");
}

void TestLinksPackage::versionBlock()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, expected);
    // Read from the file alone, as well as through the loaded package.
    PackageInfo info;
    QString error;
    // Read from the file without loading it; the result must match the loaded package's version
    // block.
    QVERIFY2(ReadPackageMetadata(PackagePath, &info, &error), qPrintable(error));
    QCOMPARE(info.versionInfo.value(key), expected);
    // value(0) gives a default PackageInfo when no package is listed, so the check fails instead
    // of crashing.
    QCOMPARE(m_loader.packages().value(0).versionInfo.value(key), expected);
}

void TestLinksPackage::expertIdentity_data()
{
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("GetName") << QByteArray("GetName") << QByteArray("Vandrell Tolvane Expert");
    QTest::newRow("GetAuthor") << QByteArray("GetAuthor") << QByteArray("Vandrell");
    QTest::newRow("GetComment") << QByteArray("GetComment") << QByteArray("Vandrell's Tolvane expert");
    QTest::newRow("GetPage") << QByteArray("GetPage") << QByteArray("");
    QTest::newRow("GetIDString") << QByteArray("GetIDString") << QByteArray("VandrellTolvane.Expert");
    QTest::newRow("GetMenuText") << QByteArray("GetMenuText") << QByteArray("&Tolvane");
}

void TestLinksPackage::expertIdentity()
{
    QFETCH(QByteArray, operation);
    QFETCH(QByteArray, expected);
    const QList<TIExpert *> experts = ExpertRegistry::experts();
    // Loading the package registers exactly one expert.
    QCOMPARE(experts.size(), 1);
    TIExpert *e = experts[0];
    const QHash<QByteArray, QByteArray> values = {
        {"GetName", e->GetName()},         {"GetAuthor", e->GetAuthor()},     {"GetComment", e->GetComment()},
        {"GetPage", e->GetPage()},         {"GetIDString", e->GetIDString()}, {"GetMenuText", e->GetMenuText()},
    };
    QVERIFY(values.contains(operation));
    QCOMPARE(values.value(operation), expected);
}

void TestLinksPackage::expertKindAndState()
{
    // Looked up by its ID string, the same string GetIDString returns.
    TIExpert *e = ExpertRegistry::find("VandrellTolvane.Expert");
    QVERIFY(e);
    QCOMPARE(int(e->GetStyle()), 0);
    QCOMPARE(e->GetState().toInt(), 1u);
    QVERIFY(e->GetGlyph().isNull());
    QCOMPARE(e->GetVersion(), ExpertInterfaceVersion);
    // The registry knows which package registered the expert, by the canonical path.
    QCOMPARE(ExpertRegistry::packageOf(e), PackagePath);
}

void TestLinksPackage::exactlyOneCommand()
{
    // The window builds its Help menu from the experts of the loader's packages.
    HostWindow window(m_loader);
    const QList<QAction *> commands = expertCommands(window);
    QCOMPARE(commands.size(), 1);
    QAction *command = commands[0];
    QCOMPARE(command->text(), QStringLiteral("&Tolvane"));
    // The command is named after the expert's ID string.
    QCOMPARE(command->objectName(), QStringLiteral("VandrellTolvane.Expert"));
    QVERIFY(command->isEnabled());
    QVERIFY(!command->isChecked());
    QVERIFY(!command->isCheckable());
    QVERIFY(command->icon().isNull());
}

void TestLinksPackage::twoRunsReadTheFileAfresh()
{
    HostWindow window(m_loader);
    window.show();
    QAction *command = expertCommands(window).value(0);
    QVERIFY(command);

    bool shown = false;
    const QStringList first = runAndReadDialog(command, &shown);
    QVERIFY(shown);
    // The first run lists six rows, the defaults, from the anchor to the last default entry.
    QCOMPARE(first.size(), 6);
    QCOMPARE(first[0], QStringLiteral("Vandrell's Delphi Resources"));
    QCOMPARE(first[5], QStringLiteral("Quenby's Delphi Pages"));

    // The first run created the file; replace everything below its anchor.
    const QStringList lines = ReadLines(linksFile());
    // The first run wrote the six rows to disk, one line each.
    QCOMPARE(lines.size(), 6);
    QFile file(linksFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Only the first line is kept, followed by one new entry with an LF line end.
    file.write(lines[0].toUtf8() + "\nEdited by hand|http://example.org/\n");
    file.close();

    const QStringList second = runAndReadDialog(command, &shown);
    QVERIFY(shown);
    // The second run read the file again rather than reusing the first run's list.
    QCOMPARE(second, QStringList({first[0], QStringLiteral("Edited by hand")}));
}

void TestLinksPackage::buttonIconsAreTheStyles_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("standard");
    QTest::addColumn<int>("size");
    for (int size : {16, 32}) {
        // Each dialog button is checked at 16 and 32 pixels against the style's standard icon for
        // it.
        QTest::addRow("Jump, %d pixels", size) << QStringLiteral("btnJump") << int(QStyle::SP_DialogOkButton) << size;
        QTest::addRow("Cancel, %d pixels", size)
            << QStringLiteral("btnCancel") << int(QStyle::SP_DialogCancelButton) << size;
    }
}

void TestLinksPackage::buttonIconsAreTheStyles()
{
    QFETCH(QString, button);
    QFETCH(int, standard);
    QFETCH(int, size);
    HostWindow window(m_loader);
    QImage shown;
    QImage expected;
    ModalAnswers answers;
    answers.then([&](QWidget *modal) {
        const auto *pushButton = modal->findChild<QPushButton *>(button);
        shown = pushButton->icon().pixmap(size).toImage();
        // Rendered with the button as the widget, so the same style and size apply to both images.
        expected = pushButton->style()
                       ->standardIcon(QStyle::StandardPixmap(standard), nullptr, pushButton)
                       .pixmap(size)
                       .toImage();
        modal->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
    expertCommands(window).value(0)->trigger();
    QVERIFY(answers.allAnswered() && answers.seen.size() == 1);
    // The icon has a pixmap of the asked size, and it equals the style's.
    QCOMPARE(shown.size(), QSize(size, size));
    QCOMPARE(shown, expected);
}

void TestLinksPackage::bookmarksReadOnlyWhenImported()
{
    // The package loads, and its dialog shows, without libxml2.
    QVERIFY(!libxml2Mapped());
    HostWindow window(m_loader);
    // The links dialog, the file dialog over it, the summary, the links
    // dialog again: each answered once, from a fresh event. Whatever is
    // still open after half a minute is closed, so that the test fails
    // instead of hanging.
    enum Step { Dialog, FileDialog, Summary, Closing, Done } step = Dialog;
    // Starts true, so the check below fails if the links dialog never appears.
    bool mappedWhenShown = true;
    QString summary;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        // The poll only acts on a visible modal dialog; between dialogs it does nothing.
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        if (clock.elapsed() > 30000) {
            // Past 30 seconds whatever is open is rejected, so the test fails instead of hanging.
            modal->reject();
            return;
        }
        if (step == Dialog && modal->objectName() == QLatin1String("LinkForm")) {
            step = FileDialog;
            // Whether libxml2 is mapped is recorded the moment the dialog shows, before any
            // import.
            mappedWhenShown = libxml2Mapped();
            // Each action runs from a zero-delay timer, a fresh event after the poll's slot
            // returns.
            QTimer::singleShot(0, modal, [modal] {
                auto *list = modal->findChild<QListView *>(QStringLiteral("lbLinks"));
                // The Menu key opens the list's context menu, and the import entry is chosen from
                // it.
                withContextMenu([list] { QTest::keyClick(list, Qt::Key_Menu); },
                                [](QMenu *menu) { choose(menu, QStringLiteral("Import bookmarks...")); });
            });
        } else if (step == FileDialog && qobject_cast<QFileDialog *>(modal)) {
            step = Summary;
            QTimer::singleShot(0, modal, [modal] {
                auto *name = modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                // The file dialog's name field takes the path of the test bookmarks file; Return
                // accepts it.
                name->setText(QStringLiteral(TOLVANE_TEST_DATA "/bookmarks/chromium.html"));
                QTest::keyClick(name, Qt::Key_Return);
            });
        } else if (auto *box = qobject_cast<QMessageBox *>(modal); box && step == Summary) {
            step = Closing;
            // The summary box's text is kept for the check, and Ok closes it.
            summary = box->text();
            QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
        } else if (step == Closing && modal->objectName() == QLatin1String("LinkForm")) {
            step = Done;
            auto *cancel = modal->findChild<QPushButton *>(QStringLiteral("btnCancel"));
            QTimer::singleShot(0, cancel, [cancel] { cancel->click(); });
        }
    });
    poll.start(5);
    // trigger returns only after the links dialog closes, so every step has run by the checks
    // below.
    expertCommands(window).value(0)->trigger();
    QCOMPARE(step, Done);
    QVERIFY(!mappedWhenShown);
    QCOMPARE(summary, QStringLiteral("Added 4, duplicates 1, skipped 1."));
    // libxml2 is mapped now: it was loaded only for the import.
    QVERIFY(libxml2Mapped());
    const QStringList lines = ReadLines(linksFile());
    // The six default lines plus the four added entries make ten.
    QCOMPARE(lines.size(), 10);
    // The last line keeps its CR, since ReadLines splits at LF only.
    QCOMPARE(lines.last(), QStringLiteral("Hacker News|https://news.ycombinator.com/\r"));
}

void TestLinksPackage::unloadAndReload()
{
    {
        // The window and its dialog run are gone at the end of this block, before the unload.
        HostWindow window(m_loader);
        bool shown = false;
        QCOMPARE(runAndReadDialog(expertCommands(window).value(0), &shown).size(), 6);
        QVERIFY(shown);
    }
    QString error;
    QVERIFY2(m_loader.unload(PackagePath, &error), qPrintable(error));
    QVERIFY(ExpertRegistry::experts().isEmpty());
    QVERIFY(m_loader.packages().isEmpty());
    // After the unload no expert or package is left and the library is no longer mapped.
    QVERIFY(!IsMapped(PackagePath));

    QVERIFY2(m_loader.load(PackagePath, &error), qPrintable(error));
    QVERIFY(IsMapped(PackagePath));
    HostWindow window(m_loader);
    const QList<QAction *> commands = expertCommands(window);
    QCOMPARE(commands.size(), 1);
    bool shown = false;
    // The reloaded package found the file the first load wrote.
    QCOMPARE(runAndReadDialog(commands[0], &shown).size(), 6);
    QVERIFY(shown);
    // The file still has its six lines; nothing was written again.
    QCOMPARE(ReadLines(linksFile()).size(), 6);
}

void TestLinksPackage::jumpThenUnloadAndLoadAgain_data()
{
    // How long the desktop's opener takes: longer than the dialog waits for
    // it leaves it running past the unload.
    QTest::addColumn<QByteArray>("answerAfter");
    QTest::newRow("opener answers at once") << QByteArray("0");
    QTest::newRow("opener still busy at the unload") << QByteArray("4");
}

void TestLinksPackage::jumpThenUnloadAndLoadAgain()
{
    QFETCH(QByteArray, answerAfter);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString log = bin.filePath(QStringLiteral("log"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // The fake opener logs "asked URL", sleeps answerAfter seconds, then logs "answered URL", into
    // a log beside itself.
    opener.write("#!/bin/sh\nprintf 'asked %s\\n' \"$1\" >> \"$(dirname \"$0\")/log\"\nsleep " + answerAfter
                 + "\nprintf 'answered %s\\n' \"$1\" >> \"$(dirname \"$0\")/log\"\n");
    opener.close();
    QVERIFY(opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    // Putting its directory first in PATH makes the desktop's opener resolve to the fake.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    // PATH is restored when the function returns, a failed check included.
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });

    // The URL of the second row: Down moves the selection to it and Return jumps to it.
    const QString url = QStringLiteral("http://www.dejanews.com/");
    // Two rounds of jump, unload and load again: the second shows that the reloaded package still
    // works after the first round's leftovers have run.
    for (int round = 1; round <= 2; ++round) {
        {
            HostWindow window(m_loader);
            ModalAnswers answers;
            answers.then([](QWidget *modal) {
                auto *list = modal->findChild<QListView *>(QStringLiteral("lbLinks"));
                QTest::keyClick(list, Qt::Key_Down);
                QTest::keyClick(list, Qt::Key_Return);
            });
            expertCommands(window).value(0)->trigger();
            QVERIFY(answers.allAnswered());
        }
        QString error;
        // Unloaded right after the dialog closes, possibly while the opener is still sleeping.
        QVERIFY2(m_loader.unload(PackagePath, &error), qPrintable(error));
        QVERIFY(!IsMapped(PackagePath));
        // What the dialog left behind runs now, with its code gone: its wait
        // for the opener ending, the opener's process ending.
        QTRY_VERIFY_WITH_TIMEOUT(ReadLines(log).count(QStringLiteral("answered ") + url) == round, 10000);
        QTest::qWait(3500);
        QVERIFY2(m_loader.load(PackagePath, &error), qPrintable(error));
    }
    // Two "asked" lines in all: one jump per round, none repeated.
    QCOMPARE(ReadLines(log).count(QStringLiteral("asked ") + url), 2);
}

void TestLinksPackage::packagesDialogListsThePackage()
{
    HostWindow window(m_loader);
    QStringList top;
    QStringList details;
    ModalAnswers answers;
    answers.then([&](QWidget *modal) {
        const auto *tree = modal->findChild<QTreeWidget *>(QStringLiteral("packageTree"));
        // The first top-level item gives its two columns; each child row becomes "name: value".
        const QTreeWidgetItem *item = tree->topLevelItem(0);
        top = QStringList({item->text(0), item->text(1)});
        for (int i = 0; i < item->childCount(); ++i)
            details.append(item->child(i)->text(0) + QLatin1String(": ") + item->child(i)->text(1));
        static_cast<QDialog *>(modal)->reject();
    });
    window.findChild<QAction *>(QStringLiteral("actionPackages"))->trigger();
    QVERIFY(answers.allAnswered() && answers.seen.size() == 1);
    // The top row shows the file's base name, not its path.
    QCOMPARE(top, QStringList({QStringLiteral("VdLinksExpert.so"),
                               QStringLiteral("Tolvane Experts (D3 version 1.0) - Copyright © 1998 Vandrell")}));
    QVERIFY(details.contains(QStringLiteral("File: ") + PackagePath));
    QVERIFY(details.contains(QStringLiteral("Version: 1.0.0.0")));
    QVERIFY(details.contains(QStringLiteral("Design-only: yes")));
    QVERIFY(details.contains(QStringLiteral("Requires: hostrt")));
    // The units are joined with ", " here, unlike the comma-only join of packageInformation.
    QVERIFY(details.contains(QStringLiteral("Units: LinkDialog, linkexpert, exp_reg")));
}

int main(int argc, char *argv[])
{
    // A status of zero or more ends this process with it; only a negative status goes on to run
    // the tests in this process.
    if (const int status = RunFromTemporaryCopy(argv); status >= 0)
        return status;
    QApplication app(argc, argv);
    TestLinksPackage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linkspackage.moc"

// The editor plugin as Kate and KDevelop load it: its metadata, its factory,
// the view that puts the expert's command into an editor window, and links
// opened from its dialog as the editor opens them, through KIO.
#include "modalanswers.h"

#include <KAcceleratorManager>
#include <KActionCollection>
#include <KPluginFactory>
#include <KPluginMetaData>
#include <KTextEditor/MainWindow>
#include <KTextEditor/Plugin>
#include <KXMLGUIClient>
#include <KXMLGUIFactory>
#include <KXmlGuiWindow>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString PluginFile = QStringLiteral(PLUGIN_PATH);
const QByteArray FirstLink = "Vandrell's Delphi Resources|http://www.vandrell.com/delphi.shtml";

// What KTextEditor::MainWindow asks of its editor window, by slot name.
class EditorWindow : public KXmlGuiWindow
{
    Q_OBJECT

public Q_SLOTS:
    QWidget *window() { return this; }
    KXMLGUIFactory *guiFactory() { return KXmlGuiWindow::guiFactory(); }
};

// The plugin loaded as the editor loads it, with a view in an editor window.
struct EditorWithPlugin
{
    bool load(QString *error)
    {
        const auto loaded = KPluginFactory::instantiatePlugin<KTextEditor::Plugin>(KPluginMetaData(PluginFile));
        plugin.reset(loaded.plugin);
        *error = loaded.errorString;
        if (!plugin)
            return false;
        window.setupGUI(KXmlGuiWindow::Create);
        window.show();
        view.reset(plugin->createView(&mainWindow));
        client = dynamic_cast<KXMLGUIClient *>(view.get());
        return client;
    }
    // As the editor does when the plugin is disabled in its settings.
    void unload()
    {
        view.reset();
        plugin.reset();
    }
    void runCommand() { client->actionCollection()->action(QStringLiteral("tolvane_expert"))->trigger(); }

    std::unique_ptr<KTextEditor::Plugin> plugin;
    EditorWindow window;
    KTextEditor::MainWindow mainWindow{&window};
    std::unique_ptr<QObject> view;
    KXMLGUIClient *client = nullptr;
};

// Selects the second link and presses Jump, noting how the dialog ends.
ModalAnswers::Answer jumpToSecondLink(int *finished)
{
    return [finished](QWidget *dialog) {
        QObject::connect(static_cast<QDialog *>(dialog), &QDialog::finished, dialog, [finished](int r) { *finished = r; });
        auto *list = dialog->findChild<QListView *>();
        const QRect row = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnJump")), Qt::LeftButton);
    };
}

} // namespace

class TestEditorPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void metadata_data();
    void metadata();
    void commandRunsTheDialogOnTheUsersFile();
    void jumpOpensThroughKio_data();
    void jumpOpensThroughKio();
    void jumpThenThePluginIsDisabled();

private:
    void writeLinks(const QString &link);
    QString homeFile(const QString &name) const { return m_home.filePath(name); }
    QStringList handled() const;

    QTemporaryDir m_home;
};

void TestEditorPlugin::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(homeFile(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(homeFile(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(homeFile(QStringLiteral("cache"))));
    // The system's types of files, but none of its applications: a link
    // opened here must not start a real program.
    QVERIFY(QDir().mkpath(homeFile(QStringLiteral("system"))));
    QVERIFY(QFile::link(QStringLiteral("/usr/share/mime"), homeFile(QStringLiteral("system/mime"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(homeFile(QStringLiteral("system"))));

    // The desktop's program for "tolvanetest:" links, as an application
    // installed for the user sets one up: it notes each time it runs, with
    // the link it is given.
    QVERIFY(QDir().mkpath(homeFile(QStringLiteral("data/applications"))));
    QVERIFY(QDir().mkpath(homeFile(QStringLiteral("config"))));
    QFile handler(homeFile(QStringLiteral("handler")));
    QVERIFY(handler.open(QIODevice::WriteOnly));
    handler.write("#!/bin/sh\nprintf '[%s]\\n' \"$1\" >> \"$(dirname \"$0\")/handled\"\n");
    handler.close();
    QVERIFY(handler.setPermissions(handler.permissions() | QFileDevice::ExeOwner));
    QFile desktop(homeFile(QStringLiteral("data/applications/tolvanetest.desktop")));
    QVERIFY(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=Tolvane test links\nExec=" + QFile::encodeName(handler.fileName())
                  + " %u\nMimeType=x-scheme-handler/tolvanetest;\nNoDisplay=true\n");
    desktop.close();
    QFile defaults(homeFile(QStringLiteral("config/mimeapps.list")));
    QVERIFY(defaults.open(QIODevice::WriteOnly));
    defaults.write("[Default Applications]\nx-scheme-handler/tolvanetest=tolvanetest.desktop\n");

    // The dialog's own way, xdg-open, must not be the one taken: it would
    // say it opened every link.
    QVERIFY(QDir().mkpath(homeFile(QStringLiteral("bin"))));
    QFile xdgOpen(homeFile(QStringLiteral("bin/xdg-open")));
    QVERIFY(xdgOpen.open(QIODevice::WriteOnly));
    xdgOpen.write("#!/bin/sh\nprintf '[xdg-open %s]\\n' \"$1\" >> \"$(dirname \"$0\")/../handled\"\n");
    xdgOpen.close();
    QVERIFY(xdgOpen.setPermissions(xdgOpen.permissions() | QFileDevice::ExeOwner));
    qputenv("PATH", QFile::encodeName(homeFile(QStringLiteral("bin"))) + ':' + qgetenv("PATH"));
}

QStringList TestEditorPlugin::handled() const
{
    QFile log(homeFile(QStringLiteral("handled")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestEditorPlugin::metadata_data()
{
    QTest::addColumn<QString>("serviceType");
    QTest::newRow("Kate") << QStringLiteral("KTextEditor/Plugin");
    QTest::newRow("KDevelop") << QStringLiteral("KDevelop/Plugin");
}

void TestEditorPlugin::metadata()
{
    QFETCH(QString, serviceType);
    const KPluginMetaData metaData(PluginFile);
    QVERIFY2(metaData.isValid(), qPrintable(PluginFile));
    QCOMPARE(metaData.pluginId(), QStringLiteral("tolvaneplugin"));
    QVERIFY(!metaData.name().isEmpty());
    // Read from the JSON itself: the accessor for it is deprecated, and the
    // editors still read the key.
    const QJsonArray serviceTypes =
        metaData.rawData().value(QStringLiteral("KPlugin")).toObject().value(QStringLiteral("ServiceTypes")).toArray();
    QVERIFY(serviceTypes.contains(serviceType));

    // Where the editors look: the ktexteditor folder of a plugin path.
    const QVector<KPluginMetaData> found = KPluginMetaData::findPlugins(QStringLiteral("ktexteditor"));
    QVERIFY(std::any_of(found.begin(), found.end(),
                        [](const KPluginMetaData &m) { return m.pluginId() == QLatin1String("tolvaneplugin"); }));
}

void TestEditorPlugin::commandRunsTheDialogOnTheUsersFile()
{
    const auto result = KPluginFactory::instantiatePlugin<KTextEditor::Plugin>(KPluginMetaData(PluginFile));
    QVERIFY2(result.plugin, qPrintable(result.errorString));
    std::unique_ptr<KTextEditor::Plugin> plugin(result.plugin);

    EditorWindow window;
    window.setupGUI(KXmlGuiWindow::Create);
    window.show();
    KTextEditor::MainWindow mainWindow(&window);
    std::unique_ptr<QObject> view(plugin->createView(&mainWindow));
    auto *client = dynamic_cast<KXMLGUIClient *>(view.get());
    QVERIFY(client);
    QAction *action = client->actionCollection()->action(QStringLiteral("tolvane_expert"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("&Tolvane"));
    QVERIFY(action->isEnabled());
    QVERIFY(window.guiFactory()->clients().contains(client));

    QString title;
    QStringList buttons;
    QWidget *parent = nullptr;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget *dialog = QApplication::activeModalWidget();
        // What KDE does to the dialogs it sees: give every button and label
        // an accelerator. The dialog keeps its exact texts.
        KAcceleratorManager::manage(dialog);
        title = dialog->windowTitle();
        parent = dialog->parentWidget();
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            buttons.append(button->text());
        static_cast<QDialog *>(dialog)->reject();
    });
    action->trigger();

    QCOMPARE(title, QStringLiteral("Tolvane"));
    QCOMPARE(parent, &window);
    buttons.sort();
    QCOMPARE(buttons, QStringList({QStringLiteral("Cancel"), QStringLiteral("Jump")}));
    QFile file(homeFile(QStringLiteral("data/tolvane/VdTolvane.dat")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(FirstLink + "\r\n"));

    view.reset();
    QVERIFY(!window.guiFactory()->clients().contains(client));
}

void TestEditorPlugin::jumpOpensThroughKio_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("handled");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("message");
    QTest::newRow("a program is set up for it: it gets the link, the dialog closes")
        << QStringLiteral("tolvanetest:one") << QStringList{QStringLiteral("[tolvanetest:one]")}
        << int(QDialog::Accepted) << QStringList();
    // What KIO says comes after the dialog's own words.
    QTest::newRow("a file that is not there: said, the dialog stays")
        << QStringLiteral("file:///nonexistent/tolvane.html") << QStringList() << int(QDialog::Rejected)
        << QStringList{QStringLiteral("\"file:///nonexistent/tolvane.html\" could not be opened"),
                       QStringLiteral("The desktop said: "), QStringLiteral("/nonexistent/tolvane.html")};
    // A link to a program opens it as a file at most; it is never run.
    QTest::newRow("a program of its own is not run")
        << QUrl::fromLocalFile(homeFile(QStringLiteral("handler"))).toString() << QStringList() << int(QDialog::Rejected)
        << QStringList{QStringLiteral("could not be opened")};
}

void TestEditorPlugin::jumpOpensThroughKio()
{
    QFETCH(QString, link);
    QFETCH(QStringList, handled);
    QFETCH(int, result);
    QFETCH(QStringList, message);
    QFile::remove(homeFile(QStringLiteral("handled")));
    writeLinks(link);
    EditorWithPlugin editor;
    QString error;
    QVERIFY2(editor.load(&error), qPrintable(error));

    int finished = -1;
    ModalAnswers answers;
    answers.then(jumpToSecondLink(&finished));
    // A failure is said, and the dialog is there again after it.
    if (!message.isEmpty())
        answers.then(ModalAnswers::press(QMessageBox::Ok)).then([](QWidget *dialog) {
            static_cast<QDialog *>(dialog)->reject();
        });
    editor.runCommand();

    QCOMPARE(finished, result);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen.size(), message.isEmpty() ? 1 : 3);
    for (const QString &words : message)
        QVERIFY2(answers.seen[1].label.contains(words), qPrintable(answers.seen[1].label));
    if (!handled.isEmpty())
        QTRY_COMPARE(this->handled(), handled);
    QTest::qWait(200);
    QCOMPARE(this->handled(), handled);
}

void TestEditorPlugin::jumpThenThePluginIsDisabled()
{
    QFile::remove(homeFile(QStringLiteral("handled")));
    writeLinks(QStringLiteral("tolvanetest:gone"));
    for (int round = 1; round <= 2; ++round) {
        EditorWithPlugin editor;
        QString error;
        QVERIFY2(editor.load(&error), qPrintable(error));
        int finished = -1;
        ModalAnswers answers;
        answers.then(jumpToSecondLink(&finished));
        editor.runCommand();
        QCOMPARE(finished, int(QDialog::Accepted));
        // Disabled at once; what the dialog left runs on without it: the
        // link still arrives, and the dialog's wait for it ends harmlessly.
        editor.unload();
        QTRY_COMPARE(handled().size(), round);
        QTest::qWait(3500);
    }
    QCOMPARE(handled(), QStringList({QStringLiteral("[tolvanetest:gone]"), QStringLiteral("[tolvanetest:gone]")}));
}

void TestEditorPlugin::writeLinks(const QString &link)
{
    QFile file(homeFile(QStringLiteral("data/tolvane/VdTolvane.dat")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FirstLink + "\r\nTest|" + link.toUtf8() + "\r\n");
}

QTEST_MAIN(TestEditorPlugin)
#include "tst_editorplugin.moc"

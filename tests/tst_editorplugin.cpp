// The editor plugin as Kate and KDevelop load it: its metadata, its factory,
// and the view that puts the expert's command into an editor window.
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
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString PluginFile = QStringLiteral(PLUGIN_PATH);

// What KTextEditor::MainWindow asks of its editor window, by slot name.
class EditorWindow : public KXmlGuiWindow
{
    Q_OBJECT

public Q_SLOTS:
    QWidget *window() { return this; }
    KXMLGUIFactory *guiFactory() { return KXmlGuiWindow::guiFactory(); }
};

} // namespace

class TestEditorPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void metadata_data();
    void metadata();
    void commandRunsTheDialogOnTheUsersFile();

private:
    QTemporaryDir m_home;
};

void TestEditorPlugin::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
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
    QFile file(m_home.filePath(QStringLiteral("tolvane/VdTolvane.dat")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("Vandrell's Delphi Resources|http://www.vandrell.com/delphi.shtml\r\n"));

    view.reset();
    QVERIFY(!window.guiFactory()->clients().contains(client));
}

QTEST_MAIN(TestEditorPlugin)
#include "tst_editorplugin.moc"

// The links dialog, driven through its real widgets with real files in a
// temporary folder. Modal prompts and messages are answered as a user would.
#include "dialogfixture.h"
#include "formgestures.h"
#include "iconcachelocation.h"
#include "linkfile.h"
#include "modalanswers.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

class TestLinkDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void formLayout();
    void childLayout_data();
    void childLayout();
    void opensWithDefaultsAndFirstEntrySelected();
    void drawsDescriptionsFirstOneBold_data();
    void drawsDescriptionsFirstOneBold();
    void drawsSiteIconsFromTheCache_data();
    void drawsSiteIconsFromTheCache();
    void selectionShowsUrlAndJumpHint_data();
    void selectionShowsUrlAndJumpHint();

    void insertAddsBelowSelectionAndSaves_data();
    void insertAddsBelowSelectionAndSaves();
    void insertWithoutSelectionGoesToEnd();
    void insertIntoAnEmptyFileGoesBelowTheAnchor();
    void cancelledPromptChangesNothing_data();
    void cancelledPromptChangesNothing();
    void refusesValuesTheFileCannotHold_data();
    void refusesValuesTheFileCannotHold();
    void storesTypedTextInTheFilesEncoding_data();
    void storesTypedTextInTheFilesEncoding();
    void refusesCharactersTheFileCannotHold_data();
    void refusesCharactersTheFileCannotHold();

    void deleteAsksAndRemoves_data();
    void deleteAsksAndRemoves();
    void deleteCancelledKeepsEntry();
    void firstEntryIsNeverDeleted();
    void pageKeysSelectFromNothing_data();
    void pageKeysSelectFromNothing();
    void refusesLinksThatWouldNeverOpen_data();
    void refusesLinksThatWouldNeverOpen();

    void closingOpensSelectedUrlOnlyOnJump_data();
    void closingOpensSelectedUrlOnlyOnJump();
    void enterActsOnFocusedButton_data();
    void enterActsOnFocusedButton();
    void editsSurviveCancel();
    void jumpWithoutSelectionOpensNothing();
    void refusedUrlIsReportedWhileDialogIsOpen_data();
    void refusedUrlIsReportedWhileDialogIsOpen();
    void urlWithoutSchemeOpensAsWebAddress_data();
    void urlWithoutSchemeOpensAsWebAddress();
    void failedOpenIsReportedAndDialogStays_data();
    void failedOpenIsReportedAndDialogStays();
    void missingOpenerIsReported();
    void dialogAnswersWhileTheOpenerDecides_data();
    void dialogAnswersWhileTheOpenerDecides();
    void closingWhileTheOpenerDecidesLeavesItToRun_data();
    void closingWhileTheOpenerDecidesLeavesItToRun();
    void openerStillBusyAfterAWhileIsTakenAsStarted();
    void linksOpenOneAfterAnotherInTheOrderAsked();

    void loadFailureShowsMessageAndNoDialog_data();
    void loadFailureShowsMessageAndNoDialog();
    void failedSaveLeavesListEqualToFile();
    void readOnlyViewRefusesChanges_data();
    void readOnlyViewRefusesChanges();
    void centresOnOwnerWindow();
    void portraitDoubleClickShowsAbout();

private:
    static std::unique_ptr<TLinkForm> shownForm() { return DialogFixture::shownForm(); }
    QStringList openedUrls() const { return m_fixture.opener.urls(); }

    DialogFixture m_fixture;
};

void TestLinkDialog::initTestCase()
{
    m_fixture.initTestCase();
}

void TestLinkDialog::cleanupTestCase()
{
    m_fixture.cleanupTestCase();
}

void TestLinkDialog::init()
{
    QVERIFY(m_fixture.init());
}

void TestLinkDialog::formLayout()
{
    TLinkForm form(LinkFileName);
    QCOMPARE(form.objectName(), QStringLiteral("LinkForm"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tolvane"));
    QCOMPARE(form.size(), QSize(292, 301));
    QCOMPARE(form.minimumSize(), QSize(292, 301));
    QCOMPARE(form.maximumSize(), QSize(292, 301));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form.font().pointSize(), 8);

    // Centred on the screen.
    const QRect screen = form.screen()->availableGeometry();
    QVERIFY(qAbs(form.geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(form.geometry().center().y() - screen.center().y()) <= 1);

    QCOMPARE(listOf(&form)->toolTip(), QStringLiteral("Use the Insert and Delete key to add \r\n"
                                                      "and delete links from this list. You may \r\n"
                                                      "also directly edit the VdTolvane.dat\r\n"
                                                      "file in your Delphi BIN directory."));
    QCOMPARE(button(&form, "btnJump")->text(), QStringLiteral("Jump"));
    QVERIFY(button(&form, "btnJump")->isDefault());
    QVERIFY(!button(&form, "btnJump")->icon().isNull());
    QCOMPARE(button(&form, "btnCancel")->text(), QStringLiteral("Cancel"));
    QCOMPARE(button(&form, "btnCancel")->toolTip(), QStringLiteral("Return to IDE"));
    QVERIFY(!button(&form, "btnCancel")->icon().isNull());
    QVERIFY(!form.findChild<QStatusBar *>(QStringLiteral("Status"))->isSizeGripEnabled());

    auto *title = form.findChild<QLabel *>(QStringLiteral("Label1"));
    QCOMPARE(title->text(), QStringLiteral("Vandrell's Tolvane Expert"));
    QVERIFY(title->font().bold());
    QCOMPARE(title->font().pointSize(), 12);
    QVERIFY(form.findChild<QLabel *>(QStringLiteral("Label2"))->text().contains(QLatin1String("1998")));

    // Through the property: pixmap() returns a pointer in Qt 5 and a value in Qt 6.
    const QImage portrait =
        form.findChild<QLabel *>(QStringLiteral("Image1"))->property("pixmap").value<QPixmap>().toImage();
    QCOMPARE(portrait.size(), QSize(43, 72));
    QImage original(QStringLiteral(":/links/portrait.bmp"));
    QCOMPARE(original.format(), QImage::Format_Indexed8);
    QCOMPARE(original.colorCount(), 256);
    QVERIFY(original.isGrayscale());

    // Tab order: list, Jump, Cancel.
    const auto nextTabStop = [](QWidget *widget) {
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus));
        return widget;
    };
    QCOMPARE(nextTabStop(listOf(&form)), button(&form, "btnJump"));
    QCOMPARE(nextTabStop(button(&form, "btnJump")), button(&form, "btnCancel"));
}

void TestLinkDialog::childLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("Label1") << QStringLiteral("Label1") << QRect(22, 168, 249, 20);
    QTest::newRow("Label2") << QStringLiteral("Label2") << QRect(142, 219, 129, 13);
    QTest::newRow("Image1") << QStringLiteral("Image1") << QRect(16, 200, 43, 72);
    QTest::newRow("lbLinks") << QStringLiteral("lbLinks") << QRect(0, 0, 292, 161);
    QTest::newRow("btnJump") << QStringLiteral("btnJump") << QRect(117, 248, 75, 25);
    QTest::newRow("btnCancel") << QStringLiteral("btnCancel") << QRect(197, 248, 75, 25);
    QTest::newRow("Status") << QStringLiteral("Status") << QRect(0, 282, 292, 19);
}

void TestLinkDialog::childLayout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    TLinkForm form(LinkFileName);
    QWidget *child = form.findChild<QWidget *>(name);
    QVERIFY(child);
    QCOMPARE(child->geometry(), geometry);
}

void TestLinkDialog::opensWithDefaultsAndFirstEntrySelected()
{
    auto form = shownForm();
    QVERIFY(form);
    QStringList defaults;
    for (const DefaultLink &link : DefaultLinks)
        defaults.append(QString::fromUtf8(link.description.data(), qsizetype(link.description.size())));
    QCOMPARE(shownDescriptions(form.get()), defaults);
    QCOMPARE(form->itemIndex(), 0);
    QCOMPARE(statusText(form.get()), QString());
    QCOMPARE(button(form.get(), "btnJump")->toolTip(), QString());
    QVERIFY(readAll(LinkFileName).startsWith(anchor() + "\r\n"));
}

void TestLinkDialog::drawsDescriptionsFirstOneBold_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::newRow("first, selected: bold italic") << 0 << true << true << true;
    QTest::newRow("first: bold") << 0 << false << true << false;
    QTest::newRow("other, selected: plain") << 1 << true << false << false;
    QTest::newRow("other: plain") << 1 << false << false << false;
}

void TestLinkDialog::drawsDescriptionsFirstOneBold()
{
    QFETCH(int, row);
    QFETCH(bool, selected);
    QFETCH(bool, bold);
    QFETCH(bool, italic);

    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    TLinkForm form(LinkFileName);
    QListView *view = listOf(&form);
    const QModelIndex index = view->model()->index(row, 0);

    QStyleOptionViewItem option;
    option.font = view->font();
    option.palette = view->palette();
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (selected)
        option.state |= QStyle::State_Selected;
    const QSize size = view->itemDelegate()->sizeHint(option, index);
    option.rect = QRect(QPoint(0, 0), QSize(200, size.height()));

    QFont expectedFont = view->font();
    expectedFont.setBold(bold);
    expectedFont.setItalic(italic);
    QCOMPARE(size.height(), QFontMetrics(expectedFont).height() + 1);

    QImage drawn(option.rect.size(), QImage::Format_ARGB32);
    drawn.fill(Qt::black);
    {
        QPainter painter(&drawn);
        view->itemDelegate()->paint(&painter, option, index);
    }

    // What the row must look like: its filled rectangle and only the
    // description, at one pixel in from the top left.
    QImage expected(drawn.size(), QImage::Format_ARGB32);
    {
        QPainter painter(&expected);
        painter.fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        painter.setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.setFont(expectedFont);
        painter.drawText(option.rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         row == 0 ? QStringLiteral("Vandrell's Delphi Resources") : QStringLiteral("One"));
    }
    QVERIFY(drawn == expected);
}

void TestLinkDialog::drawsSiteIconsFromTheCache_data()
{
    QTest::addColumn<QByteArray>("twoUrl");
    QTest::addColumn<QByteArray>("twoIcon");
    QTest::addColumn<bool>("drawn");

    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(red.save(&buffer, "PNG"));
    const QByteArray two = "http://two.example/";
    QTest::newRow("an icon kept") << two << png << true;
    QTest::newRow("a link without a scheme") << QByteArray("two.example/page") << png << true;
    QTest::newRow("a broken file") << two << png.left(40) << false;
    QTest::newRow("not a PNG") << two << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>") << false;
}

// The icon kept for a link's site is drawn at the left of its row, and only
// there; a broken cache file draws nothing, and the rows stay as high.
void TestLinkDialog::drawsSiteIconsFromTheCache()
{
    QFETCH(QByteArray, twoUrl);
    QFETCH(QByteArray, twoIcon);
    QFETCH(bool, drawn);

    QVERIFY(writeAll(LinkFileName, anchor() + "\r\nOne|http://one.example/\r\nTwo|" + twoUrl
                                       + "\r\nThree|http://three.example/\r\n"));
    const QString cache = IconCacheFolder();
    QVERIFY(cache.startsWith(m_fixture.dir->path()));
    QVERIFY(QDir().mkpath(cache));
    QVERIFY(writeAll(IconFileIn(cache, IconSiteOf(QUrl(QStringLiteral("http://two.example/")))), twoIcon));
    // Another site's file, never drawn on row 2.
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    QVERIFY(blue.save(IconFileIn(cache, IconSiteOf(QUrl(QStringLiteral("http://elsewhere.example/")))), "PNG"));

    const std::unique_ptr<TLinkForm> form = shownForm();
    QVERIFY(form);
    QListView *view = listOf(form.get());
    const QImage shot = view->viewport()->grab().toImage();
    const int height = QFontMetrics(view->font()).height() + 1;
    const auto iconPixel = [view, &shot, height](int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        // The middle of the square left of the text.
        const qreal ratio = shot.devicePixelRatio();
        return shot.pixelColor(QPoint(rect.left() + height / 2, rect.top() + height / 2) * ratio);
    };
    for (int row = 1; row <= 3; ++row)
        QCOMPARE(view->visualRect(view->model()->index(row, 0)).height(), height);
    QCOMPARE(iconPixel(2) == QColor(Qt::red), drawn);
    const QColor base = view->palette().color(QPalette::Base);
    QCOMPARE(iconPixel(1), base);
    QCOMPARE(iconPixel(3), base);
    QVERIFY(iconPixel(2) != QColor(Qt::blue));
    if (!drawn)
        QCOMPARE(iconPixel(2), base);
}

void TestLinkDialog::selectionShowsUrlAndJumpHint_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("mouse") << true;
    QTest::newRow("keyboard") << false;
}

void TestLinkDialog::selectionShowsUrlAndJumpHint()
{
    QFETCH(bool, byMouse);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = shownForm();
    QVERIFY(form);

    if (byMouse) {
        clickRow(form.get(), 2);
    } else {
        QTest::keyClick(listOf(form.get()), Qt::Key_Down);
        QTest::keyClick(listOf(form.get()), Qt::Key_Down);
    }
    QCOMPARE(form->itemIndex(), 2);
    QCOMPARE(statusText(form.get()), QStringLiteral("http://two.example/"));
    QCOMPARE(button(form.get(), "btnJump")->toolTip(), QStringLiteral("Click to visit Two"));

    // A click below the entries or a Ctrl+click on the selected entry keeps
    // the selection, as in a plain list box.
    QListView *view = listOf(form.get());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, view->viewport()->height() - 5));
    QCOMPARE(form->itemIndex(), 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(view->model()->index(2, 0)).center());
    QCOMPARE(form->itemIndex(), 2);
    QCOMPARE(statusText(form.get()), QStringLiteral("http://two.example/"));

    // Back to the first entry: its URL, not the last one shown.
    if (byMouse)
        clickRow(form.get(), 0);
    else
        QTest::keyClick(listOf(form.get()), Qt::Key_Home);
    QCOMPARE(statusText(form.get()), QString::fromLatin1(anchor().mid(anchor().indexOf('|') + 1)));
}

void TestLinkDialog::insertAddsBelowSelectionAndSaves_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Insert") << Qt::KeyboardModifiers();
    QTest::newRow("Shift+Insert") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Insert") << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestLinkDialog::insertAddsBelowSelectionAndSaves()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = shownForm();
    QVERIFY(form);
    clickRow(form.get(), 2);

    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://new.example/")))
        .then(ModalAnswers::type(QStringLiteral("New one")));
    QTest::keyClick(listOf(form.get()), Qt::Key_Insert, modifiers);

    QCOMPARE(answers.seen.size(), 2);
    QCOMPARE(answers.seen[0].title, QStringLiteral("New Delphi Link"));
    QCOMPARE(answers.seen[0].label, QStringLiteral("Enter URL"));
    QCOMPARE(answers.seen[0].value, QStringLiteral("http://"));
    QCOMPARE(answers.seen[1].title, QStringLiteral("http://new.example/"));
    QCOMPARE(answers.seen[1].label, QStringLiteral("Enter description"));
    QCOMPARE(answers.seen[1].value, QString());

    QCOMPARE(shownDescriptions(form.get()),
             (QStringList{QStringLiteral("Vandrell's Delphi Resources"), QStringLiteral("One"), QStringLiteral("Two"),
                          QStringLiteral("New one"), QStringLiteral("Three")}));
    QCOMPARE(form->url(3), "http://new.example/");
    QCOMPARE(readAll(LinkFileName), anchor() + "\r\nOne|http://one.example/\r\nTwo|http://two.example/\r\n"
                                               "New one|http://new.example/\r\nThree|http://three.example/\r\n");
    // The selection stays on the entry it was on; the status bar is not refreshed.
    QCOMPARE(form->itemIndex(), 2);
    QCOMPARE(statusText(form.get()), QStringLiteral("http://two.example/"));
}

void TestLinkDialog::insertWithoutSelectionGoesToEnd()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    {
        auto form = shownForm();
        QVERIFY(form);
        clickRow(form.get(), 1);
        ModalAnswers answers;
        answers.then(ModalAnswers::press(QMessageBox::Ok))
            .then(ModalAnswers::type(QStringLiteral("http://end.example/")))
            .then(ModalAnswers::type(QStringLiteral("End")));
        QTest::keyClick(listOf(form.get()), Qt::Key_Delete);
        QCOMPARE(form->itemIndex(), -1);
        QTest::keyClick(listOf(form.get()), Qt::Key_Insert);
        QVERIFY(answers.allAnswered());
        QCOMPARE(shownDescriptions(form.get()).last(), QStringLiteral("End"));
        QCOMPARE(form->itemIndex(), -1);
    }
    // The anchor keeps its place: the next opening finds nothing to repair.
    const QByteArray expected = anchor() + "\r\nTwo|http://two.example/\r\nThree|http://three.example/\r\n"
                                           "End|http://end.example/\r\n";
    QCOMPARE(readAll(LinkFileName), expected);
    auto form = shownForm();
    QVERIFY(form);
    QCOMPARE(form->linkCount(), 4);
    QCOMPARE(readAll(LinkFileName), expected);
}

void TestLinkDialog::insertIntoAnEmptyFileGoesBelowTheAnchor()
{
    QVERIFY(writeAll(LinkFileName, QByteArray()));
    auto form = shownForm();
    QVERIFY(form);
    QCOMPARE(form->linkCount(), 0);
    QCOMPARE(readAll(LinkFileName), QByteArray());
    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://first.example/")))
        .then(ModalAnswers::type(QStringLiteral("First")));
    QTest::keyClick(listOf(form.get()), Qt::Key_Insert);
    QVERIFY(answers.allAnswered());
    // The anchor, as the next opening would put it, and the link below it.
    const QByteArray expected = anchor() + "\r\nFirst|http://first.example/\r\n";
    QCOMPARE(readAll(LinkFileName), expected);
    QCOMPARE(shownDescriptions(form.get()),
             (QStringList{QStringLiteral("Vandrell's Delphi Resources"), QStringLiteral("First")}));
    QCOMPARE(form->url(1), "http://first.example/");
    // Undo takes the link back; the anchor stays, as it stays everywhere.
    QTest::keyClick(listOf(form.get()), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(readAll(LinkFileName), anchor() + "\r\n");
    QCOMPARE(form->linkCount(), 1);
    auto again = shownForm();
    QVERIFY(again);
    QCOMPARE(again->linkCount(), 1);
    QCOMPARE(readAll(LinkFileName), anchor() + "\r\n");
}

void TestLinkDialog::cancelledPromptChangesNothing_data()
{
    QTest::addColumn<bool>("atDescription");
    QTest::newRow("URL prompt cancelled") << false;
    QTest::newRow("description prompt cancelled") << true;
}

void TestLinkDialog::cancelledPromptChangesNothing()
{
    QFETCH(bool, atDescription);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = shownForm();
    QVERIFY(form);

    ModalAnswers answers;
    if (atDescription)
        answers.then(ModalAnswers::type(QStringLiteral("http://x.example/")));
    answers.then(ModalAnswers::escape());
    QTest::keyClick(listOf(form.get()), Qt::Key_Insert);

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(form->linkCount(), 4);
    QCOMPARE(shownDescriptions(form.get()).size(), 4);
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

void TestLinkDialog::refusesValuesTheFileCannotHold_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("reason");
    QTest::newRow("line feed in URL") << QStringLiteral("http://a/\nb") << QString() << QStringLiteral("line break");
    QTest::newRow("carriage return in URL") << QStringLiteral("http://a/\rb") << QString()
                                            << QStringLiteral("line break");
    QTest::newRow("line break in description") << QStringLiteral("http://a/") << QStringLiteral("a\r\nb")
                                               << QStringLiteral("line break");
    QTest::newRow("empty URL") << QString() << QString() << QStringLiteral("A link needs a URL");
    QTest::newRow("URL of blanks") << QStringLiteral(" \t ") << QString() << QStringLiteral("A link needs a URL");
    QTest::newRow("control character in URL") << QStringLiteral("http://a/\x7f") << QString()
                                              << QStringLiteral("control character U+007F");
    QTest::newRow("tab inside a description") << QStringLiteral("http://a/") << QStringLiteral("a\tb")
                                              << QStringLiteral("control character U+0009");
}

void TestLinkDialog::refusesValuesTheFileCannotHold()
{
    QFETCH(QString, url);
    QFETCH(QString, description);
    QFETCH(QString, reason);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = shownForm();
    QVERIFY(form);

    ModalAnswers answers;
    const bool badDescription = !description.isEmpty();
    const QString refused = badDescription ? description : url;
    answers.then(ModalAnswers::paste(url));
    if (badDescription)
        answers.then(ModalAnswers::paste(description));
    // Refused: a message, then the same prompt again with the value kept.
    answers.then(ModalAnswers::press(QMessageBox::Ok)).then(ModalAnswers::escape());
    QTest::keyClick(listOf(form.get()), Qt::Key_Insert);

    QVERIFY(answers.allAnswered());
    const int message = badDescription ? 2 : 1;
    QCOMPARE(answers.seen.size(), message + 2);
    QCOMPARE(answers.seen[message].kind, QStringLiteral("message"));
    QVERIFY2(answers.seen[message].label.contains(reason), qPrintable(answers.seen[message].label));
    QCOMPARE(answers.seen[message + 1].kind, QStringLiteral("input"));
    QCOMPARE(answers.seen[message + 1].value, refused);
    QCOMPARE(form->linkCount(), 4);
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

void TestLinkDialog::storesTypedTextInTheFilesEncoding_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("added");
    // A hand-written Latin-1 entry is shown readably, written back as it
    // was, and what is typed into its file is Windows-1252 too.
    QTest::newRow("Windows-1252 file") << anchor() + "\r\nCaf\xe9|http://caf\xe9.example/\r\n"
                                       << QStringLiteral("Caf\u00e9") << QStringLiteral("Caf\u00e9")
                                       << QByteArray("Caf\xe9|http://\xfc" "ber.example/\x80\r\n");
    // Its bytes, C3 A9, are valid UTF-8 too: in this file they are still "Ã©".
    QTest::newRow("Windows-1252 file, text whose bytes look like UTF-8")
        << anchor() + "\r\nCaf\xe9|http://caf\xe9.example/\r\n" << QStringLiteral("Caf\u00e9")
        << QStringLiteral("\u00c3\u00a9") << QByteArray("\xc3\xa9|http://\xfc" "ber.example/\x80\r\n");
    QTest::newRow("UTF-8 file") << anchor() + "\r\nCaf\xc3\xa9|http://caf\xc3\xa9.example/\r\n"
                                << QStringLiteral("Caf\u00e9") << QStringLiteral("Caf\u00e9")
                                << QByteArray("Caf\xc3\xa9|http://\xc3\xbc" "ber.example/\xe2\x82\xac\r\n");
}

void TestLinkDialog::storesTypedTextInTheFilesEncoding()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QByteArray, added);
    QVERIFY(writeAll(LinkFileName, file));
    auto form = shownForm();
    QVERIFY(form);
    QCOMPARE(shownDescriptions(form.get()).at(1), shown);
    clickRow(form.get(), 1);
    QCOMPARE(statusText(form.get()), QStringLiteral("http://caf\u00e9.example/"));

    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://\u00fcber.example/\u20ac")))
        .then(ModalAnswers::type(typed));
    QTest::keyClick(listOf(form.get()), Qt::Key_Insert);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(shownDescriptions(form.get()).at(2), typed);
    QCOMPARE(readAll(LinkFileName), file + added);
}

void TestLinkDialog::refusesCharactersTheFileCannotHold_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("description");
    const QString omega = QStringLiteral("\u03a9mega");
    QTest::newRow("Insert: URL") << int(Qt::Key_Insert) << QStringLiteral("http://%1.example/").arg(omega) << QString();
    QTest::newRow("Insert: description") << int(Qt::Key_Insert) << QStringLiteral("http://ok.example/") << omega;
    QTest::newRow("F2: description") << int(Qt::Key_F2) << QString() << omega;
    QTest::newRow("F3: URL") << int(Qt::Key_F3) << QStringLiteral("http://%1.example/").arg(omega) << QString();
}

void TestLinkDialog::refusesCharactersTheFileCannotHold()
{
    // A Windows-1252 file has no byte for it; the file never mixes encodings.
    QFETCH(int, key);
    QFETCH(QString, url);
    QFETCH(QString, description);
    const QByteArray latin1 = anchor() + "\r\nCaf\xe9|http://caf\xe9.example/\r\n";
    QVERIFY(writeAll(LinkFileName, latin1));
    auto form = shownForm();
    QVERIFY(form);
    clickRow(form.get(), 1);

    ModalAnswers answers;
    const bool insert = key == Qt::Key_Insert;
    const bool badDescription = !description.isEmpty();
    const QString refused = badDescription ? description : url;
    if (insert) {
        answers.then(ModalAnswers::paste(url));
        if (badDescription)
            answers.then(ModalAnswers::paste(description));
    } else {
        answers.then(ModalAnswers::paste(refused));
    }
    answers.then(ModalAnswers::press(QMessageBox::Ok)).then(ModalAnswers::escape());
    QTest::keyClick(listOf(form.get()), Qt::Key(key));

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    const qsizetype message = answers.seen.size() - 2;
    QCOMPARE(answers.seen[message].title, QStringLiteral("Tolvane"));
    QVERIFY2(answers.seen[message].label.contains(QStringLiteral("\u03a9"))
                 && answers.seen[message].label.contains(QLatin1String("cannot be written")),
             qPrintable(answers.seen[message].label));
    // The prompt again, with what was typed.
    QCOMPARE(answers.seen[message + 1].kind, QStringLiteral("input"));
    QCOMPARE(answers.seen[message + 1].value, refused);
    QCOMPARE(readAll(LinkFileName), latin1);
}

void TestLinkDialog::deleteAsksAndRemoves_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Delete") << Qt::KeyboardModifiers();
    QTest::newRow("Shift+Delete") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Delete") << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestLinkDialog::deleteAsksAndRemoves()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = shownForm();
    QVERIFY(form);
    clickRow(form.get(), 3);

    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    QTest::keyClick(listOf(form.get()), Qt::Key_Delete, modifiers);

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].label, QStringLiteral("Delete \"Three\"?"));
    QCOMPARE(answers.seen[0].icon, QMessageBox::Question);
    QCOMPARE(shownDescriptions(form.get()),
             (QStringList{QStringLiteral("Vandrell's Delphi Resources"), QStringLiteral("One"), QStringLiteral("Two")}));
    QCOMPARE(readAll(LinkFileName), anchor() + "\r\nOne|http://one.example/\r\nTwo|http://two.example/\r\n");
    QCOMPARE(form->itemIndex(), -1);
    QVERIFY(listOf(form.get())->selectionModel()->selectedIndexes().isEmpty());
    // What was shown of the deleted entry goes with the selection.
    QCOMPARE(statusText(form.get()), QString());
    QCOMPARE(button(form.get(), "btnJump")->toolTip(), QString());
}

void TestLinkDialog::deleteCancelledKeepsEntry()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = shownForm();
    QVERIFY(form);
    clickRow(form.get(), 2);
    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Cancel));
    QTest::keyClick(listOf(form.get()), Qt::Key_Delete);
    QVERIFY(answers.allAnswered());
    QCOMPARE(form->linkCount(), 4);
    QCOMPARE(form->itemIndex(), 2);
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

void TestLinkDialog::firstEntryIsNeverDeleted()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = shownForm();
    QVERIFY(form);
    QCOMPARE(form->itemIndex(), 0);
    // Not asked about, but told why, as F2 and F3 tell.
    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    QTest::keyClick(listOf(form.get()), Qt::Key_Delete);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].icon, QMessageBox::Information);
    QVERIFY2(answers.seen[0].label.contains(QLatin1String("first link cannot be deleted")),
             qPrintable(answers.seen[0].label));
    QCOMPARE(form->linkCount(), 4);
    QCOMPARE(form->itemIndex(), 0);
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

void TestLinkDialog::pageKeysSelectFromNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("selected");
    // 30 links; after deleting the third, nothing is selected and the list
    // still shows its top rows.
    QTest::newRow("Home") << int(Qt::Key_Home) << 0;
    QTest::newRow("End") << int(Qt::Key_End) << 29;
    QTest::newRow("PageUp: the first row in view") << int(Qt::Key_PageUp) << 0;
    QTest::newRow("PageDown: the last row in view") << int(Qt::Key_PageDown) << -2;
}

void TestLinkDialog::pageKeysSelectFromNothing()
{
    QFETCH(int, key);
    QFETCH(int, selected);
    QByteArray file = anchor() + "\r\n";
    for (int i = 1; i <= 30; ++i)
        file += "Link " + QByteArray::number(i) + "|http://" + QByteArray::number(i) + ".example/\r\n";
    QVERIFY(writeAll(LinkFileName, file));
    auto form = shownForm();
    QVERIFY(form);
    QListView *view = listOf(form.get());
    clickRow(form.get(), 3);
    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    QTest::keyClick(view, Qt::Key_Delete);
    QVERIFY(answers.allAnswered());
    QCOMPARE(form->itemIndex(), -1);

    if (selected == -2) { // the last row wholly in view
        const QModelIndex bottom = view->indexAt(QPoint(1, view->viewport()->height() - 2));
        selected = bottom.isValid() ? bottom.row() : 29;
        QVERIFY(selected > 3);
    }
    QTest::keyClick(view, Qt::Key(key));
    QCOMPARE(form->itemIndex(), selected);
    QCOMPARE(statusText(form.get()), QString::fromUtf8(form->url(selected).data(), qsizetype(form->url(selected).size())));
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
}

void TestLinkDialog::refusesLinksThatWouldNeverOpen_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("reason");
    const QString script = QStringLiteral("javascript: and data: links are not opened");
    const QString option = QStringLiteral("a link must not start with \"-\"");
    QTest::newRow("Insert: javascript") << int(Qt::Key_Insert) << QStringLiteral("javascript:alert(1)") << script;
    QTest::newRow("Insert: JavaScript, blanks") << int(Qt::Key_Insert) << QStringLiteral(" JavaScript:void(0)") << script;
    QTest::newRow("Insert: data") << int(Qt::Key_Insert) << QStringLiteral("data:text/html,<b>hi</b>") << script;
    QTest::newRow("Insert: option") << int(Qt::Key_Insert) << QStringLiteral("--version") << option;
    QTest::newRow("F3: javascript") << int(Qt::Key_F3) << QStringLiteral("javascript:alert(1)") << script;
    QTest::newRow("F3: option") << int(Qt::Key_F3) << QStringLiteral("-x") << option;
}

void TestLinkDialog::refusesLinksThatWouldNeverOpen()
{
    QFETCH(int, key);
    QFETCH(QString, url);
    QFETCH(QString, reason);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = shownForm();
    QVERIFY(form);
    clickRow(form.get(), 1);
    ModalAnswers answers;
    answers.then(ModalAnswers::paste(url)).then(ModalAnswers::press(QMessageBox::Ok)).then(ModalAnswers::escape());
    QTest::keyClick(listOf(form.get()), Qt::Key(key));

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen.size(), 3);
    // Jump's own words, naming the value.
    QCOMPARE(answers.seen[1].icon, QMessageBox::Warning);
    QVERIFY2(answers.seen[1].label.contains(reason) && answers.seen[1].label.contains(url.trimmed()),
             qPrintable(answers.seen[1].label));
    // The same prompt again, with what was typed.
    QCOMPARE(answers.seen[2].kind, QStringLiteral("input"));
    QCOMPARE(answers.seen[2].title, answers.seen[0].title);
    QCOMPARE(answers.seen[2].value, url);
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
}

void TestLinkDialog::closingOpensSelectedUrlOnlyOnJump_data()
{
    QTest::addColumn<FormGesture>("close");
    QTest::addColumn<QStringList>("opened");
    const QStringList two{QStringLiteral("http://two.example/")};
    QTest::newRow("Jump") << clickButtonGesture("btnJump") << two;
    QTest::newRow("double-click") << doubleClickGesture(2) << two;
    QTest::newRow("Enter") << keyGesture(Qt::Key_Return) << two;
    QTest::newRow("Cancel") << clickButtonGesture("btnCancel") << QStringList();
    QTest::newRow("Escape") << keyGesture(Qt::Key_Escape) << QStringList();
    QTest::newRow("close box") << closeBoxGesture() << QStringList();
}

void TestLinkDialog::closingOpensSelectedUrlOnlyOnJump()
{
    QFETCH(FormGesture, close);
    QFETCH(QStringList, opened);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));

    int result = -1;
    ModalAnswers answers;
    answers.then([&](QWidget *dialog) {
        auto *form = qobject_cast<TLinkForm *>(dialog);
        QVERIFY(form);
        connect(form, &QDialog::finished, form, [&result](int r) { result = r; });
        QListView *view = listOf(form);
        const QRect row = view->visualRect(view->model()->index(2, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
        close(form);
    });
    DisplayLinkDialog(LinkFileName, nullptr);

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(result, opened.isEmpty() ? int(QDialog::Rejected) : 1);
    QCOMPARE(openedUrls(), opened);
}

void TestLinkDialog::enterActsOnFocusedButton_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("Jump focused") << 1 << 1 << QStringList{QStringLiteral("http://two.example/")};
    QTest::newRow("Cancel focused") << 2 << int(QDialog::Rejected) << QStringList();
}

void TestLinkDialog::enterActsOnFocusedButton()
{
    QFETCH(int, tabs);
    QFETCH(int, result);
    QFETCH(QStringList, opened);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    int finished = -1;
    QString focused;
    ModalAnswers answers;
    answers.then([&](QWidget *form) {
        connect(static_cast<QDialog *>(form), &QDialog::finished, form, [&finished](int r) { finished = r; });
        clickRow(form, 2);
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        focused = QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    DisplayLinkDialog(LinkFileName, nullptr);
    QVERIFY(answers.allAnswered());
    QCOMPARE(focused, QString::fromLatin1(tabs == 1 ? "btnJump" : "btnCancel"));
    QCOMPARE(finished, result);
    QCOMPARE(openedUrls(), opened);
}

void TestLinkDialog::editsSurviveCancel()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    ModalAnswers answers;
    answers
        .then([](QWidget *form) {
            QTest::keyClick(listOf(form), Qt::Key_Insert);
            QTest::mouseClick(button(form, "btnCancel"), Qt::LeftButton);
        })
        .then(ModalAnswers::type(QStringLiteral("http://kept.example/")))
        .then(ModalAnswers::type(QStringLiteral("Kept")));
    DisplayLinkDialog(LinkFileName, nullptr);
    QVERIFY(answers.allAnswered());
    QVERIFY(openedUrls().isEmpty());

    auto form = shownForm();
    QVERIFY(form);
    QCOMPARE(shownDescriptions(form.get()).at(1), QStringLiteral("Kept"));
}

void TestLinkDialog::jumpWithoutSelectionOpensNothing()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    ModalAnswers answers;
    answers
        .then([](QWidget *form) {
            clickRow(form, 3);
            QTest::keyClick(listOf(form), Qt::Key_Delete);
            QTest::mouseClick(button(form, "btnJump"), Qt::LeftButton);
        })
        .then(ModalAnswers::press(QMessageBox::Ok));
    DisplayLinkDialog(LinkFileName, nullptr);

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0); // no error message either
    QCOMPARE(answers.seen.size(), 2);
    QVERIFY(openedUrls().isEmpty());
}

void TestLinkDialog::refusedUrlIsReportedWhileDialogIsOpen_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QString>("reason");
    QTest::newRow("command-line option") << QByteArray("--version") << QStringLiteral("must not start with \"-\"");
    QTest::newRow("option after blanks") << QByteArray("  -x") << QStringLiteral("must not start with \"-\"");
    QTest::newRow("javascript") << QByteArray("javascript:alert(1)") << QStringLiteral("javascript: and data:");
    QTest::newRow("JavaScript, other case") << QByteArray("JavaScript:alert(1)")
                                            << QStringLiteral("javascript: and data:");
    QTest::newRow("data") << QByteArray("data:text/html,<b>hi</b>") << QStringLiteral("javascript: and data:");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("This link has no URL.");
}

void TestLinkDialog::refusedUrlIsReportedWhileDialogIsOpen()
{
    QFETCH(QByteArray, url);
    QFETCH(QString, reason);
    QVERIFY(writeAll(LinkFileName, anchor() + "\r\nOdd|" + url + "\r\n"));

    bool stillOpen = false;
    ModalAnswers answers;
    answers
        .then([](QWidget *form) {
            clickRow(form, 1);
            QTest::mouseClick(button(form, "btnJump"), Qt::LeftButton);
        })
        .then(ModalAnswers::press(QMessageBox::Ok))
        .then([&stillOpen](QWidget *form) {
            // The message came and went; the dialog is the modal one again.
            stillOpen = form->isVisible() && qobject_cast<TLinkForm *>(form);
            QTest::mouseClick(button(form, "btnCancel"), Qt::LeftButton);
        });
    DisplayLinkDialog(LinkFileName, nullptr);

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen.size(), 3);
    QCOMPARE(answers.seen[1].icon, QMessageBox::Warning);
    QVERIFY2(answers.seen[1].label.contains(reason), qPrintable(answers.seen[1].label));
    QVERIFY2(answers.seen[1].label.contains(QString::fromUtf8(url.trimmed())), qPrintable(answers.seen[1].label));
    QVERIFY(stillOpen);
    QVERIFY(openedUrls().isEmpty());
}

void TestLinkDialog::urlWithoutSchemeOpensAsWebAddress_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("opened");
    QTest::newRow("host") << QByteArray("example.com") << QStringLiteral("http://example.com");
    QTest::newRow("www host and path") << QByteArray("www.example.com/a/b.html")
                                       << QStringLiteral("http://www.example.com/a/b.html");
    QTest::newRow("host and port") << QByteArray("localhost:8080/x") << QStringLiteral("http://localhost:8080/x");
    QTest::newRow("blanks around") << QByteArray("  www.example.com  ") << QStringLiteral("http://www.example.com");
}

void TestLinkDialog::urlWithoutSchemeOpensAsWebAddress()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, opened);
    QVERIFY(writeAll(LinkFileName, anchor() + "\r\nBare|" + value + "\r\n"));
    ModalAnswers answers;
    answers.then([](QWidget *form) {
        clickRow(form, 1);
        QTest::keyClick(listOf(form), Qt::Key_Return);
    });
    DisplayLinkDialog(LinkFileName, nullptr);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(openedUrls(), QStringList{opened});
}

void TestLinkDialog::failedOpenIsReportedAndDialogStays_data()
{
    QTest::addColumn<FormGesture>("open");
    QTest::newRow("Jump") << clickButtonGesture("btnJump");
    QTest::newRow("Enter") << keyGesture(Qt::Key_Return);
    QTest::newRow("Shift+Enter") << keyGesture(Qt::Key_Return, Qt::ShiftModifier);
}

void TestLinkDialog::failedOpenIsReportedAndDialogStays()
{
    // The opener finds no program for the link and exits non-zero.
    QFETCH(FormGesture, open);
    QVERIFY(writeAll(LinkFileName, anchor() + "\r\nOdd|nohandler:thing\r\n"));
    m_fixture.opener.failFromNow();
    bool stillOpen = false;
    ModalAnswers answers;
    answers
        .then([&open](QWidget *form) {
            clickRow(form, 1);
            open(form);
        })
        .then(ModalAnswers::press(QMessageBox::Ok))
        .then([&stillOpen](QWidget *form) {
            stillOpen = form->isVisible() && qobject_cast<TLinkForm *>(form);
            QTest::mouseClick(button(form, "btnCancel"), Qt::LeftButton);
        });
    DisplayLinkDialog(LinkFileName, nullptr);

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen.size(), 3);
    QCOMPARE(answers.seen[1].icon, QMessageBox::Warning);
    const QString said = answers.seen[1].label;
    QVERIFY2(said.contains(QLatin1String("\"nohandler:thing\" could not be opened")), qPrintable(said));
    QVERIFY2(said.contains(QLatin1String("no program on this computer")), qPrintable(said));
    // What the opener said comes along, for whoever can fix it.
    QVERIFY2(said.contains(QLatin1String("no method available")), qPrintable(said));
    QVERIFY(stillOpen);
    QVERIFY(openedUrls().isEmpty());
}

void TestLinkDialog::missingOpenerIsReported()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = shownForm();
    QVERIFY(form);
    clickRow(form.get(), 1);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_fixture.dir->path()));
    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    QTest::mouseClick(button(form.get(), "btnJump"), Qt::LeftButton);
    qputenv("PATH", path);
    QTRY_VERIFY(answers.allAnswered());
    QVERIFY2(answers.seen.value(0).label.contains(QLatin1String("\"http://one.example/\" could not be opened"))
                 && answers.seen.value(0).label.contains(QLatin1String("xdg-open")),
             qPrintable(answers.seen.value(0).label));
    QVERIFY(form->isVisible());
    QCOMPARE(form->result(), 0);
}

namespace {

class PaintCounter : public QObject
{
public:
    int painted = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++painted;
        return false;
    }
};

QStringList asked(const QString &url)
{
    return {QStringLiteral("asked ") + url};
}

QStringList askedAndAnswered(const QString &url)
{
    return {QStringLiteral("asked ") + url, QStringLiteral("answered ") + url};
}

} // namespace

void TestLinkDialog::dialogAnswersWhileTheOpenerDecides_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("message");
    QTest::newRow("the link opens: the dialog closes") << false << int(QDialog::Accepted)
                                                       << QStringList{QStringLiteral("http://one.example/")} << QString();
    QTest::newRow("it cannot be opened: the dialog stays")
        << true << 0 << QStringList() << QStringLiteral("\"http://one.example/\" could not be opened");
}

void TestLinkDialog::dialogAnswersWhileTheOpenerDecides()
{
    QFETCH(bool, fails);
    QFETCH(int, result);
    QFETCH(QStringList, opened);
    QFETCH(QString, message);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    m_fixture.opener.answerAfter("1.5");
    if (fails)
        m_fixture.opener.failFromNow();
    auto form = shownForm();
    QVERIFY(form);
    QListView *list = listOf(form.get());
    PaintCounter paints;
    list->viewport()->installEventFilter(&paints);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    ModalAnswers answers;
    if (fails)
        answers.then(ModalAnswers::press(QMessageBox::Ok));

    clickRow(form.get(), 1);
    QTest::mouseClick(button(form.get(), "btnJump"), Qt::LeftButton);
    QTRY_COMPARE(m_fixture.opener.log(), asked(QStringLiteral("http://one.example/")));
    // The opener has not answered, and the dialog goes on: timers fire, it
    // paints, keys move in the list, and asking again starts no second one.
    QCOMPARE(form->cursor().shape(), Qt::BusyCursor);
    const int paintedBefore = paints.painted;
    list->viewport()->update();
    QTRY_VERIFY(ticks >= 10 && paints.painted > paintedBefore);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(form->itemIndex(), 2);
    QTest::mouseClick(button(form.get(), "btnJump"), Qt::LeftButton);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCenter(form.get(), 2));
    QVERIFY(form->isVisible());
    QCOMPARE(m_fixture.opener.log(), asked(QStringLiteral("http://one.example/")));

    // Then its answer counts, for the link Jump was pressed on.
    QTRY_COMPARE_WITH_TIMEOUT(form->cursor().shape(), Qt::ArrowCursor, 10000);
    QCOMPARE(form->isVisible(), result == 0);
    QCOMPARE(form->result(), result);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen.size(), message.isEmpty() ? 0 : 1);
    QVERIFY(answers.seen.isEmpty() || answers.seen[0].label.contains(message));
    QCOMPARE(m_fixture.opener.log(), askedAndAnswered(QStringLiteral("http://one.example/")));
    QCOMPARE(openedUrls(), opened);
}

void TestLinkDialog::closingWhileTheOpenerDecidesLeavesItToRun_data()
{
    QTest::addColumn<FormGesture>("close");
    QTest::newRow("Cancel") << clickButtonGesture("btnCancel");
    QTest::newRow("Escape") << keyGesture(Qt::Key_Escape);
    QTest::newRow("close box") << closeBoxGesture();
}

void TestLinkDialog::closingWhileTheOpenerDecidesLeavesItToRun()
{
    // It will fail: a message about it would show if it were still waited for.
    QFETCH(FormGesture, close);
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    m_fixture.opener.answerAfter("1");
    m_fixture.opener.failFromNow();
    int result = -1;
    QStringList askedWhenClosed;
    ModalAnswers answers;
    answers.then([&](QWidget *form) {
        connect(static_cast<QDialog *>(form), &QDialog::finished, form, [&result](int r) { result = r; });
        clickRow(form, 1);
        QTest::keyClick(listOf(form), Qt::Key_Return);
        QTRY_VERIFY(!m_fixture.opener.log().isEmpty());
        askedWhenClosed = m_fixture.opener.log();
        close(form);
    });
    DisplayLinkDialog(LinkFileName, nullptr);

    // Closed at once, as asked; the dialog is gone, its opener not killed.
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(askedWhenClosed, asked(QStringLiteral("http://one.example/")));
    QTRY_COMPARE(m_fixture.opener.log(), askedAndAnswered(QStringLiteral("http://one.example/")));
    QTest::qWait(200);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
}

void TestLinkDialog::openerStillBusyAfterAWhileIsTakenAsStarted()
{
    // xdg-open may wait for the browser it started until that browser exits.
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    m_fixture.opener.answerAfter("4.5");
    m_fixture.opener.failFromNow();
    auto form = shownForm();
    QVERIFY(form);
    ModalAnswers answers;
    clickRow(form.get(), 2);
    QTest::keyClick(listOf(form.get()), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 10000);
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(m_fixture.opener.log(), asked(QStringLiteral("http://two.example/")));

    // It runs on to its end; what it says then is no longer heard.
    form.reset();
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture.opener.log(), askedAndAnswered(QStringLiteral("http://two.example/")), 10000);
    QTest::qWait(200);
    QCOMPARE(answers.unexpected, 0);
}

void TestLinkDialog::linksOpenOneAfterAnotherInTheOrderAsked()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    m_fixture.opener.answerAfter("0.3");
    auto form = shownForm();
    QVERIFY(form);
    QListView *list = listOf(form.get());
    clickRow(form.get(), 3);
    QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier);
    clickRow(form.get(), 1, Qt::MiddleButton);
    clickRow(form.get(), 2);
    QTest::mouseClick(button(form.get(), "btnJump"), Qt::LeftButton);
    // After Jump, the dialog is closing: nothing more is opened.
    clickRow(form.get(), 1);
    QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(form->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 10000);
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(m_fixture.opener.log(), askedAndAnswered(QStringLiteral("http://three.example/"))
                                         + askedAndAnswered(QStringLiteral("http://one.example/"))
                                         + askedAndAnswered(QStringLiteral("http://two.example/")));
}

void TestLinkDialog::loadFailureShowsMessageAndNoDialog_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("folderInItsPlace");
    QTest::newRow("missing folder") << QStringLiteral("missing/VdTolvane.dat") << false;
    QTest::newRow("folder in the file's place") << QStringLiteral("VdTolvane.dat") << true;
}

void TestLinkDialog::loadFailureShowsMessageAndNoDialog()
{
    QFETCH(QString, fileName);
    QFETCH(bool, folderInItsPlace);
    LinkFileName = m_fixture.dir->filePath(fileName);
    if (folderInItsPlace)
        QVERIFY(QDir().mkpath(LinkFileName));

    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    DisplayLinkDialog(LinkFileName, nullptr);

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen.size(), 1); // the message only, never the dialog
    QCOMPARE(answers.seen[0].icon, QMessageBox::Critical);
    QVERIFY2(answers.seen[0].label.contains(LinkFileName), qPrintable(answers.seen[0].label));
}

void TestLinkDialog::failedSaveLeavesListEqualToFile()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = shownForm();
    QVERIFY(form);

    ModalAnswers answers;
    answers.then(ModalAnswers::type(QStringLiteral("http://new.example/")))
        .then(ModalAnswers::type(QStringLiteral("New")))
        .then(ModalAnswers::press(QMessageBox::Ok));
    {
        FileSizeLimit limit(64);
        QTest::keyClick(listOf(form.get()), Qt::Key_Insert);
    }

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen.size(), 3);
    QCOMPARE(answers.seen[2].icon, QMessageBox::Critical);
    QVERIFY2(answers.seen[2].label.contains(LinkFileName), qPrintable(answers.seen[2].label));
    QVERIFY2(answers.seen[2].label.contains(QLatin1String("File too large")), qPrintable(answers.seen[2].label));
    // What the file did not take is not shown either.
    QCOMPARE(readAll(LinkFileName), ThreeLinks);
    QCOMPARE(shownDescriptions(form.get()),
             (QStringList{QStringLiteral("Vandrell's Delphi Resources"), QStringLiteral("One"), QStringLiteral("Two"),
                          QStringLiteral("Three")}));
    QCOMPARE(form->itemIndex(), 0);
}

void TestLinkDialog::readOnlyViewRefusesChanges_data()
{
    QTest::addColumn<FormGesture>("change");
    QTest::newRow("Insert") << keyGesture(Qt::Key_Insert);
    QTest::newRow("Delete") << keyGesture(Qt::Key_Delete);
    QTest::newRow("F2: edit") << keyGesture(Qt::Key_F2);
    QTest::newRow("Alt+Up: move") << keyGesture(Qt::Key_Up, Qt::AltModifier);
    QTest::newRow("drop") << dropGesture(QStringLiteral("http://dropped.example/"), 1);
}

void TestLinkDialog::readOnlyViewRefusesChanges()
{
    QFETCH(FormGesture, change);
    // The anchor cannot be put back on top, as in a read-only folder.
    QByteArray before;
    for (int i = 1; i <= 100; ++i)
        before += "Hand " + QByteArray::number(i) + "|http://hand.example/" + QByteArray::number(i) + "\r\n";
    QVERIFY(writeAll(LinkFileName, before));
    std::unique_ptr<TLinkForm> form;
    {
        FileSizeLimit limit(1024);
        form = shownForm();
    }
    QVERIFY(form && form->isLoaded());
    const QString reason = form->readOnlyReason();
    QVERIFY2(reason.contains(LinkFileName) && reason.contains(QLatin1String("File too large")), qPrintable(reason));
    QCOMPARE(form->linkCount(), 101);
    QCOMPARE(shownDescriptions(form.get()).at(1), QStringLiteral("Hand 1"));
    QCOMPARE(statusText(form.get()), reason);
    auto *label = form->findChild<QLabel *>(QStringLiteral("readOnlyLabel"));
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->toolTip(), reason);

    clickRow(form.get(), 2);
    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    change(form.get());
    QWidget *list = listOf(form.get());
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.unexpected, 0);
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].title, QStringLiteral("Tolvane"));
    QCOMPARE(answers.seen[0].label, reason);
    QCOMPARE(readAll(LinkFileName), before);
    QCOMPARE(form->linkCount(), 101);

    // Finding and jumping still work.
    QTest::keyClicks(list, QStringLiteral("hand 42"));
    QCOMPARE(shownDescriptions(form.get()), QStringList{QStringLiteral("Hand 42")});
    QTest::mouseClick(button(form.get(), "btnJump"), Qt::LeftButton);
    QTRY_COMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(form->itemIndex(), 42);
}

void TestLinkDialog::centresOnOwnerWindow()
{
    // Away from the screen's centre, as an editor's window may be.
    QWidget owner;
    owner.setGeometry(300, 200, 600, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    TLinkForm form(LinkFileName, &owner);
    const QPoint centre = owner.frameGeometry().center();
    QVERIFY(qAbs(form.geometry().center().x() - centre.x()) <= 1);
    QVERIFY(qAbs(form.geometry().center().y() - centre.y()) <= 1);
    // Shown there, not moved back to the screen's centre; the window
    // system's frame may shift it by its width.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(qAbs(form.frameGeometry().center().x() - centre.x()) <= 4);
    QVERIFY(qAbs(form.frameGeometry().center().y() - centre.y()) <= 4);
}

void TestLinkDialog::portraitDoubleClickShowsAbout()
{
    auto form = shownForm();
    QVERIFY(form);
    ModalAnswers answers;
    answers.then(ModalAnswers::press(QMessageBox::Ok));
    QTest::mouseDClick(form->findChild<QLabel *>(QStringLiteral("Image1")), Qt::LeftButton);

    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].icon, QMessageBox::Information);
    QCOMPARE(answers.seen[0].label, QStringLiteral("Thanks for using my Tolvane Expert!\r"
                                                   "If you like this, please try my Pellux component package,\r"
                                                   "which can be found at http://www.vandrell.com/pellux"));
}

QTEST_MAIN(TestLinkDialog)
#include "tst_linkdialog.moc"

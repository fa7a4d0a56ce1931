// What the dialog shows of text from the links file or typed by the user:
// always the text itself, never read as markup; a row without a
// description; what a screen reader is told; a URL too long for its place.
#include "dialogfixture.h"
#include "modalanswers.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolTip>

#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Notes whether anything opens a file: markup read as rich text loads the
// images it names.
class OpenWatch
{
public:
    // The descriptor is non-blocking, so opened() returns at once instead of waiting for an event.
    // If initialisation fails, m_fd is negative and valid() reports it.
    explicit OpenWatch(const QString &path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
    // Copying is deleted below, so two objects never close the same descriptor.
    ~OpenWatch() { close(m_fd); }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool valid() const { return m_fd >= 0; }
    // Any queued open or access event makes read return a positive byte count. With none queued,
    // the non-blocking read fails and returns -1, so the result is false. Each call drains what it
    // reads, so a later call sees only newer events.
    bool opened() const
    {
        char events[4096];
        return read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
};

// Sends a tooltip help event at a point given in the widget's own coordinates and returns the
// tooltip as plain text. When no tooltip appears it returns a marker string, so a comparison fails
// with a readable value. The tooltip text is read back as HTML, so real markup disappears into
// formatting while escaped markup comes back as the literal characters. The tooltip is hidden
// afterwards so the next row starts without one.
QString shownToolTip(QWidget *widget, const QPoint &at)
{
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    if (!QToolTip::isVisible())
        return QStringLiteral("<no tooltip>");
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    QToolTip::hideText();
    return shown.toPlainText();
}

// Paints one row through the view's delegate into an offscreen image rather than grabbing the
// widget, so scrolling and the view's current selection do not matter. Only Enabled and Active are
// set, so no selection or focus highlight is drawn. The height comes from the delegate's own size
// hint.
QImage drawnRow(QListView *view, int row, int width)
{
    const QModelIndex index = view->model()->index(row, 0);
    QStyleOptionViewItem option;
    option.font = view->font();
    option.palette = view->palette();
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    option.rect = QRect(0, 0, width, view->itemDelegate()->sizeHint(option, index).height());
    QImage drawn(option.rect.size(), QImage::Format_ARGB32);
    QPainter painter(&drawn);
    view->itemDelegate()->paint(&painter, option, index);
    return drawn;
}

// What a row of the markup test works with: the dialog showing the markup,
// and the prompts it brings up.
struct MarkupScene
{
    // Borrowed from the test's own form, which owns it.
    TLinkForm *form = nullptr;
    QString picture; // the image the markup names
    QString markup;
    // The replies queued with then() for the prompts that come up, and what each prompt showed,
    // kept in seen.
    ModalAnswers answers;
};

// Brings the markup up in one place and returns the text shown there.
using MarkupPlace = std::function<QString(MarkupScene *scene)>;

} // namespace

// Lets QTest::addColumn and QFETCH carry the std::function values of the data table.
Q_DECLARE_METATYPE(MarkupPlace)

class TestLinkText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }
    void cleanupTestCase() { m_fixture.cleanupTestCase(); }
    // Each test fails at once if the fixture cannot prepare its files.
    void init() { QVERIFY(m_fixture.init()); }

    void markupIsShownAsText_data();
    void markupIsShownAsText();
    void rowWithoutDescriptionShowsUrlDimmed_data();
    void rowWithoutDescriptionShowsUrlDimmed();
    void screenReaderHearsDescriptionAndUrl();
    void longUrlEndsInEllipsisInStatusBar();
    void promptsShowLongUrls();

private:
    DialogFixture m_fixture;
};

// Each row's lambda reaches one place where the selected entry's text appears. When whole is true
// the returned text must equal the expected text exactly; otherwise it must only contain it.
void TestLinkText::markupIsShownAsText_data()
{
    QTest::addColumn<MarkupPlace>("place");
    QTest::addColumn<QString>("expected"); // {markup} and {picture} stand for theirs
    QTest::addColumn<bool>("whole");       // all the place shows, not a part
    QTest::newRow("Jump hint") << MarkupPlace([](MarkupScene *scene) {
        QWidget *jump = button(scene->form, "btnJump");
        return shownToolTip(jump, jump->rect().center());
    }) << QStringLiteral("Click to visit {markup}") << true;
    // Cancel keeps the entry. value(0) yields an empty prompt record if nothing came up, so the
    // check fails instead of crashing.
    QTest::newRow("Delete question") << MarkupPlace([](MarkupScene *scene) {
        scene->answers.then(ModalAnswers::press(QMessageBox::Cancel));
        QTest::keyClick(listOf(scene->form), Qt::Key_Delete);
        return scene->answers.seen.value(0).label;
    }) << QStringLiteral("Delete \"{markup}\"?") << false;
    // Types the URL of the selected markup row again. Prompt 0 takes the URL, prompt 1 is the
    // duplicate message, and Escape closes whatever follows.
    QTest::newRow("duplicate message") << MarkupPlace([](MarkupScene *scene) {
        scene->answers.then(ModalAnswers::type(QStringLiteral("http://pic.example/"))).then(ModalAnswers::escape());
        QTest::keyClick(listOf(scene->form), Qt::Key_Insert);
        return scene->answers.seen.value(1).label;
    }) << QStringLiteral("\"http://pic.example/\" is already in the list as \"{markup}\".") << false;
    // Another dialog deletes it first.
    QTest::newRow("entry gone from the file") << MarkupPlace([](MarkupScene *scene) {
        // The two Ok presses are queued on this scene's answers for the prompts raised while the
        // second dialog deletes row 1. Alt+Down then acts on the first dialog, and its last prompt
        // is the one checked.
        auto other = DialogFixture::shownForm();
        if (!other)
            return QStringLiteral("<no second dialog>");
        clickRow(other.get(), 1);
        scene->answers.then(ModalAnswers::press(QMessageBox::Ok)).then(ModalAnswers::press(QMessageBox::Ok));
        QTest::keyClick(listOf(other.get()), Qt::Key_Delete);
        QTest::keyClick(listOf(scene->form), Qt::Key_Down, Qt::AltModifier);
        return scene->answers.seen.value(scene->answers.seen.size() - 1).label;
    }) << QStringLiteral("\"{markup}\"") << false;
    // The pasted markup becomes the URL, and the title of the second prompt must be exactly that
    // text.
    QTest::newRow("typed URL: the description prompt's caption") << MarkupPlace([](MarkupScene *scene) {
        scene->answers.then(ModalAnswers::paste(scene->markup)).then(ModalAnswers::escape());
        QTest::keyClick(listOf(scene->form), Qt::Key_Insert);
        return scene->answers.seen.value(1).title;
    }) << QStringLiteral("{markup}") << true;
    QTest::newRow("typed URL refused") << MarkupPlace([](MarkupScene *scene) {
        // Example: with the picture at /d/X.png this pastes javascript:<img src="/d/X.png">. Ok
        // dismisses prompt 1, and Escape closes the next one.
        const QString refused = QStringLiteral("javascript:<img src=\"%1\">").arg(scene->picture);
        scene->answers.then(ModalAnswers::paste(refused))
            .then(ModalAnswers::press(QMessageBox::Ok))
            .then(ModalAnswers::escape());
        QTest::keyClick(listOf(scene->form), Qt::Key_Insert);
        return scene->answers.seen.value(1).label;
    }) << QStringLiteral("javascript:<img src=\"{picture}\">") << false;
}

void TestLinkText::markupIsShownAsText()
{
    QFETCH(MarkupPlace, place);
    QFETCH(QString, expected);
    QFETCH(bool, whole);
    // An image that rich text would load: its file must never be opened.
    const QString picture = m_fixture.dir->filePath(QStringLiteral("X.png"));
    // The image must exist before the watch is added, because a watch cannot be set on a missing
    // path and a missing file would never be opened.
    QImage(4, 4, QImage::Format_ARGB32).save(picture);
    const QString markup = QStringLiteral("<img src=\"%1\">Pic").arg(picture);
    // The anchor() line comes first, so the markup entry is row 1 and the Two entry is row 2.
    QVERIFY(writeAll(LinkFileName, anchor() + "\r\n" + markup.toUtf8() + "|http://pic.example/\r\n"
                                       + "Two|http://two.example/\r\n"));
    // The watch starts before the dialog is shown, so even a load during showing is caught.
    OpenWatch watch(picture);
    QVERIFY(watch.valid());
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 1);

    MarkupScene scene;
    scene.form = form.get();
    scene.picture = picture;
    scene.markup = markup;
    const QString shown = place(&scene);
    // Every queued answer must have been used and no unplanned prompt may appear. Pending events
    // run before the watch is read, so deferred image loads are counted too.
    QVERIFY(scene.answers.allAnswered());
    QCOMPARE(scene.answers.unexpected, 0);
    QApplication::processEvents();
    QVERIFY(!watch.opened());
    for (const ModalSeen &seen : std::as_const(scene.answers.seen))
        QVERIFY2(seen.plain, qPrintable(seen.title + QLatin1Char(' ') + seen.label));
    // Example: "Delete \"{markup}\"?" becomes Delete "<img src="…/X.png">Pic"?.
    expected.replace(QLatin1String("{markup}"), markup).replace(QLatin1String("{picture}"), picture);
    if (whole)
        QCOMPARE(shown, expected);
    else
        QVERIFY2(shown.contains(expected), qPrintable(shown));
}

void TestLinkText::rowWithoutDescriptionShowsUrlDimmed_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("url");
    QTest::newRow("empty description") << QByteArray("|http://empty.example/") << QStringLiteral("http://empty.example/");
    QTest::newRow("blank description") << QByteArray("   |http://blank.example/") << QStringLiteral("http://blank.example/");
    QTest::newRow("line without a separator") << QByteArray("http://bare.example/") << QStringLiteral("http://bare.example/");
}

// Row 1 holds the line under test and row 2 is a described entry.
void TestLinkText::rowWithoutDescriptionShowsUrlDimmed()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, url);
    const QByteArray file = anchor() + "\r\n" + line + "\r\nTwo|http://two.example/\r\n";
    QVERIFY(writeAll(LinkFileName, file));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QListView *view = listOf(form.get());

    // Drawn as the URL in the text colour made fainter, where the
    // description would be.
    const QImage drawn = drawnRow(view, 1, 250);
    // The expected row is drawn by hand: the Base brush, the Text colour at 60% alpha, the view
    // font, and the rect inset by one pixel at the top and left. The comparison is pixel-exact, so
    // any change in margin, alpha or alignment fails it.
    QImage expected(drawn.size(), QImage::Format_ARGB32);
    {
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), view->palette().brush(QPalette::Base));
        QColor dim = view->palette().color(QPalette::Text);
        dim.setAlphaF(0.6);
        painter.setPen(dim);
        painter.setFont(view->font());
        painter.drawText(expected.rect().adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, url);
    }
    QVERIFY(drawn == expected);
    // Shows that the comparison can tell rows apart, so the match above does not come from both
    // images being empty.
    QVERIFY(drawn != drawnRow(view, 2, 250));
    // Told to a screen reader too; the file keeps what it holds.
    QCOMPARE(view->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(), url);
    // The file must match byte for byte: showing the row neither fills in a description nor adds a
    // separator.
    QCOMPARE(readAll(LinkFileName), file);
}

void TestLinkText::screenReaderHearsDescriptionAndUrl()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(listOf(form.get()));
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Links"));
    QStringList rows;
    // Only ListItem children are counted, so other accessible children of the list do not shift
    // the row numbers.
    for (int i = 0; i < list->childCount(); ++i) {
        if (list->child(i)->role() == QAccessible::ListItem)
            rows.append(list->child(i)->text(QAccessible::Name));
    }
    QCOMPARE(rows.value(2), QStringLiteral("Two, http://two.example/"));
    QCOMPARE(rows.size(), 4);
    QAccessibleInterface *portrait =
        QAccessible::queryAccessibleInterface(form->findChild<QLabel *>(QStringLiteral("Image1")));
    QVERIFY(portrait);
    // The label named Image1 must give a screen reader a non-empty name.
    QVERIFY(!portrait->text(QAccessible::Name).isEmpty());
}

void TestLinkText::longUrlEndsInEllipsisInStatusBar()
{
    // 20 characters of prefix, 200 'a' and "/end" make a 224-character URL.
    const QByteArray url = "http://long.example/" + QByteArray(200, 'a') + "/end";
    QVERIFY(writeAll(LinkFileName, anchor() + "\r\nLong|" + url + "\r\n"));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 1);
    auto *status = form->findChild<QStatusBar *>(QStringLiteral("Status"));
    QCOMPARE(status->currentMessage(), QString::fromLatin1(url));

    // The bar as drawn against the same bar with the cut text drawn plainly.
    const QImage drawn = status->grab().toImage();
    // The text is cut to the bar width less 18 pixels. The ellipsis check proves a cut really
    // happened at this width. The full URL must then draw exactly like this cut text shown
    // plainly.
    const QString elided = status->fontMetrics().elidedText(QString::fromLatin1(url), Qt::ElideRight, status->width() - 18);
    QVERIFY(elided.endsWith(QChar(0x2026)));
    status->showMessage(elided);
    QCOMPARE(status->grab().toImage(), drawn);
}

// Insert and F3 each raise one prompt, and Escape closes it.
void TestLinkText::promptsShowLongUrls()
{
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    clickRow(form.get(), 1);
    ModalAnswers answers;
    answers.then(ModalAnswers::escape()).then(ModalAnswers::escape());
    QTest::keyClick(listOf(form.get()), Qt::Key_Insert);
    QTest::keyClick(listOf(form.get()), Qt::Key_F3);
    QVERIFY(answers.allAnswered());
    const int sixty = listOf(form.get())->fontMetrics().averageCharWidth() * 60;
    const int screen = form->screen()->availableGeometry().width();
    for (const ModalSeen &seen : std::as_const(answers.seen)) {
        // Each prompt must be at least the smaller of 60 average characters and three quarters of
        // the screen, and no wider than the screen. Example: 7-pixel characters give 420; on a
        // 1920-pixel screen the floor is 420, and on a 500-pixel screen it is 375.
        QVERIFY2(seen.width >= qMin(sixty, screen * 3 / 4), qPrintable(QString::number(seen.width)));
        QVERIFY(seen.width <= screen);
    }
}

// Runs every private slot in order, with init before each test. The moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestLinkText)
#include "tst_linktext.moc"

// The dialog's own texts follow a translation when one is installed; the
// original dialog's texts stay as they are. The German test translation
// translates both kinds.
#include "dialogfixture.h"
#include "linktranslation.h"
#include "modalanswers.h"

#include <QAccessible>
#include <QLabel>

// Each test installs a translation with InstallLinkTranslation, shows a form through
// DialogFixture::shownForm and reads texts from it, so the result depends on which translation is
// installed when the form is built.
class TestLinkTranslation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }
    void cleanupTestCase()
    {
        // The translation is removed before the fixture's own cleanup because a QVERIFY or
        // QCOMPARE that fails returns early and skips the RemoveLinkTranslation at the end of the
        // test.
        RemoveLinkTranslation();
        m_fixture.cleanupTestCase();
    }
    void init() { QVERIFY(m_fixture.init()); }

    void noTranslationForTheLanguage();
    void ownTextsAreTranslatedOriginalsAreNot();

private:
    DialogFixture m_fixture;
};

void TestLinkTranslation::noTranslationForTheLanguage()
{
    // Finnish has no translation, so InstallLinkTranslation returns false. The Austrian German
    // locale does install one, and removing it again must bring back the untranslated "Filter:
    // one".
    QVERIFY(!InstallLinkTranslation(QStringLiteral(TRANSLATIONS_DIR), QLocale(QLocale::Finnish)));
    QVERIFY(InstallLinkTranslation(QStringLiteral(TRANSLATIONS_DIR), QLocale(QLocale::German, QLocale::Austria)));
    RemoveLinkTranslation();
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);
    QTest::keyClicks(listOf(form.get()), QStringLiteral("one"));
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("filterBar"))->text(), QStringLiteral("Filter: one"));
}

void TestLinkTranslation::ownTextsAreTranslatedOriginalsAreNot()
{
    QVERIFY(InstallLinkTranslation(QStringLiteral(TRANSLATIONS_DIR), QLocale(QLocale::German)));
    QVERIFY(writeAll(LinkFileName, ThreeLinks));
    auto form = DialogFixture::shownForm();
    QVERIFY(form);

    // Its own: the filter bar, a message, the list's accessible name.
    QTest::keyClicks(listOf(form.get()), QStringLiteral("one"));
    // Keys typed into the list feed the filter bar, whose text follows the installed German
    // translation.
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("filterBar"))->text(), QStringLiteral("Filter (de): one"));
    QTest::keyClick(listOf(form.get()), Qt::Key_Escape);
    QCOMPARE(QAccessible::queryAccessibleInterface(listOf(form.get()))->text(QAccessible::Name),
             QStringLiteral("Verweise"));
    clickRow(form.get(), 0);
    ModalAnswers answers;
    // The answers are queued in order: Ok for the box that Delete opens, then Escape for the
    // prompt that Insert opens. The seen list records each box's label in the order the boxes
    // appeared.
    answers.then(ModalAnswers::press(QMessageBox::Ok)).then(ModalAnswers::escape());
    QTest::keyClick(listOf(form.get()), Qt::Key_Delete);
    // The original's: buttons, hints and prompts.
    QTest::keyClick(listOf(form.get()), Qt::Key_Insert);
    QVERIFY(answers.allAnswered());
    // The first label is the dialog's own message, so it is translated. The prompt's label and the
    // buttons' texts belong to the original dialog and stay in English.
    QCOMPARE(answers.seen.value(0).label, QStringLiteral("Der erste Link bleibt."));
    QCOMPARE(answers.seen.value(1).label, QStringLiteral("Enter URL"));
    QCOMPARE(button(form.get(), "btnJump")->text(), QStringLiteral("Jump"));
    QCOMPARE(button(form.get(), "btnCancel")->toolTip(), QStringLiteral("Return to IDE"));
    RemoveLinkTranslation();
}

QTEST_MAIN(TestLinkTranslation)
#include "tst_linktranslation.moc"

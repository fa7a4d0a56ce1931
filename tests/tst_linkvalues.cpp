// How link values are shown, stored and handed to the desktop.
#include "linktext.h"
#include "linkvalues.h"

#include <QTest>

class TestLinkValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesForDisplay_data();
    void decodesForDisplay();
    void typedTextIsStoredAsUtf8();
    void opensOnlySafeValues_data();
    void opensOnlySafeValues();
};

void TestLinkValues::decodesForDisplay_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ASCII") << QByteArray("Delphi FAQ") << QStringLiteral("Delphi FAQ");
    QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80")
                           << QStringLiteral("Caf\u00e9 \u20ac \U0001F600");
    QTest::newRow("Latin-1 letter") << QByteArray("Caf\xe9") << QStringLiteral("Caf\u00e9");
    QTest::newRow("Windows-1252 specials") << QByteArray("\x80\x93quoted\x94\x99")
                                           << QStringLiteral("\u20ac\u201cquoted\u201d\u2122");
    QTest::newRow("undefined Windows-1252 codes") << QByteArray("\x81\x9d") << QStringLiteral("\u0081\u009d");
    QTest::newRow("truncated UTF-8 sequence") << QByteArray("a\xc3") << QStringLiteral("a\u00c3");
    QTest::newRow("overlong UTF-8 is not UTF-8") << QByteArray("\xc0\xaf") << QStringLiteral("\u00c0\u00af");
    QTest::newRow("UTF-8 surrogate is not UTF-8") << QByteArray("\xed\xa0\x80")
                                                  << QStringLiteral("\u00ed\u00a0\u20ac");
    QTest::newRow("NUL survives") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + QLatin1Char('b'));
}

void TestLinkValues::decodesForDisplay()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(DecodeLinkText({bytes.constData(), size_t(bytes.size())}), shown);
}

void TestLinkValues::typedTextIsStoredAsUtf8()
{
    const QString typed = QStringLiteral("Caf\u00e9 \u20ac");
    const QByteArray stored = EncodeLinkText(typed);
    QCOMPARE(stored, QByteArray("Caf\xc3\xa9 \xe2\x82\xac"));
    QCOMPARE(DecodeLinkText({stored.constData(), size_t(stored.size())}), typed);
}

void TestLinkValues::opensOnlySafeValues_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("reason");

    QTest::newRow("http") << QByteArray("http://www.example.com/a b") << QUrl(QStringLiteral("http://www.example.com/a%20b"))
                          << QString();
    QTest::newRow("mailto") << QByteArray("mailto:someone@example.com")
                            << QUrl(QStringLiteral("mailto:someone@example.com")) << QString();
    QTest::newRow("absolute path") << QByteArray("/usr/share/doc/index.html")
                                   << QUrl(QStringLiteral("file:///usr/share/doc/index.html")) << QString();
    QTest::newRow("Latin-1 URL") << QByteArray("http://x/caf\xe9") << QUrl(QStringLiteral("http://x/caf\u00e9"))
                                 << QString();
    QTest::newRow("option") << QByteArray("--help") << QUrl() << QStringLiteral("must not start with \"-\"");
    QTest::newRow("option after blanks") << QByteArray("  -x") << QUrl() << QStringLiteral("must not start with \"-\"");
    // Without a scheme a value is a web address, as in a browser's address bar.
    QTest::newRow("no scheme") << QByteArray("www.example.com") << QUrl(QStringLiteral("http://www.example.com"))
                               << QString();
    QTest::newRow("host and port") << QByteArray("example.com:8080/a")
                                   << QUrl(QStringLiteral("http://example.com:8080/a")) << QString();
    QTest::newRow("javascript") << QByteArray("javascript:alert(document.cookie)") << QUrl()
                                << QStringLiteral("javascript: and data: links are not opened");
    QTest::newRow("data") << QByteArray("data:text/html;base64,PGI+aGk8L2I+") << QUrl()
                          << QStringLiteral("javascript: and data: links are not opened");
    QTest::newRow("empty") << QByteArray() << QUrl() << QStringLiteral("This link has no URL.");
    QTest::newRow("blanks only") << QByteArray("   ") << QUrl() << QStringLiteral("This link has no URL.");
    // Said in plain words, not in the URL parser's.
    QTest::newRow("invalid URL") << QByteArray("http://exa mple.com/") << QUrl()
                                 << QStringLiteral("it is not a web address or a file that can be opened.");
}

void TestLinkValues::opensOnlySafeValues()
{
    QFETCH(QByteArray, value);
    QFETCH(QUrl, url);
    QFETCH(QString, reason);

    QString why;
    const QUrl result = UrlToOpen({value.constData(), size_t(value.size())}, &why);
    QCOMPARE(result, url);
    if (reason.isEmpty()) {
        QVERIFY(why.isEmpty());
    } else {
        QVERIFY2(why.contains(reason), qPrintable(why));
        if (!value.trimmed().isEmpty())
            QVERIFY2(why.contains(QString::fromUtf8(value.trimmed())), qPrintable(why));
    }
}

QTEST_GUILESS_MAIN(TestLinkValues)
#include "tst_linkvalues.moc"

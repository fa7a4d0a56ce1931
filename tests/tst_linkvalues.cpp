// How link values are shown, stored, refused, compared and handed to the
// desktop.
#include "linkfile.h"
#include "linktext.h"
#include "linkurlindex.h"
#include "linkvalues.h"

#include "linkfiles.h"

#include <QTest>

// These tests call the value functions directly, with no dialog shown, so QTEST_GUILESS_MAIN is
// enough to run them.
class TestLinkValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesForDisplay_data();
    void decodesForDisplay();
    void typedTextIsStoredAsUtf8();
    void opensOnlySafeValues_data();
    void opensOnlySafeValues();
    void trimsTypedValues_data();
    void trimsTypedValues();
    void refusesUrls_data();
    void refusesUrls();
    void refusesDescriptions_data();
    void refusesDescriptions();
    void findsDuplicateUrlsOneWay_data();
    void findsDuplicateUrlsOneWay();
};

// Bytes that form valid UTF-8 are decoded as UTF-8. Other bytes are decoded as Windows-1252, as
// the row names say, and codes that Windows-1252 leaves undefined keep the same code point.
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
    // One bad sequence makes the whole value fall back to one character per byte. A cut-short
    // sequence, an overlong form and an encoded surrogate therefore come out as their separate
    // bytes and never as a replacement character.
    QTest::newRow("truncated UTF-8 sequence") << QByteArray("a\xc3") << QStringLiteral("a\u00c3");
    QTest::newRow("overlong UTF-8 is not UTF-8") << QByteArray("\xc0\xaf") << QStringLiteral("\u00c0\u00af");
    QTest::newRow("UTF-8 surrogate is not UTF-8") << QByteArray("\xed\xa0\x80")
                                                  << QStringLiteral("\u00ed\u00a0\u20ac");
    // The length argument is needed here because a plain literal would end at the NUL. The decoder
    // keeps the NUL as a character of the result.
    QTest::newRow("NUL survives") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + QLatin1Char('b'));
}

void TestLinkValues::decodesForDisplay()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // DecodeLinkText takes a pointer and a length, not a C string, so bytes after an embedded NUL
    // still reach it.
    QCOMPARE(DecodeLinkText({bytes.constData(), size_t(bytes.size())}, LinkEncoding::Utf8), shown);
}

void TestLinkValues::typedTextIsStoredAsUtf8()
{
    const QString typed = QStringLiteral("Caf\u00e9 \u20ac");
    const QByteArray stored = EncodeLinkText(typed);
    // Text typed in the dialog goes out as UTF-8 and decodes back to the same string, so a value
    // survives a save and a reload unchanged.
    QCOMPARE(stored, QByteArray("Caf\xc3\xa9 \xe2\x82\xac"));
    QCOMPARE(DecodeLinkText({stored.constData(), size_t(stored.size())}, LinkEncoding::Utf8), typed);
}

// Each row gives the stored bytes, the QUrl expected to be opened (empty when the value is
// refused) and a part of the refusal reason (empty when the value is opened).
void TestLinkValues::opensOnlySafeValues_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("reason");

    // The space is percent-encoded in the resulting QUrl.
    QTest::newRow("http") << QByteArray("http://www.example.com/a b") << QUrl(QStringLiteral("http://www.example.com/a%20b"))
                          << QString();
    QTest::newRow("mailto") << QByteArray("mailto:someone@example.com")
                            << QUrl(QStringLiteral("mailto:someone@example.com")) << QString();
    // An absolute path is opened as a file: URL.
    QTest::newRow("absolute path") << QByteArray("/usr/share/doc/index.html")
                                   << QUrl(QStringLiteral("file:///usr/share/doc/index.html")) << QString();
    QTest::newRow("Latin-1 URL") << QByteArray("http://x/caf\xe9") << QUrl(QStringLiteral("http://x/caf\u00e9"))
                                 << QString();
    // A leading "-" is checked after the blanks are trimmed, as the next row shows, so a value
    // that reads like a command-line option is refused either way.
    QTest::newRow("option") << QByteArray("--help") << QUrl() << QStringLiteral("must not start with \"-\"");
    QTest::newRow("option after blanks") << QByteArray("  -x") << QUrl() << QStringLiteral("must not start with \"-\"");
    // Without a scheme a value is a web address, as in a browser's address bar.
    QTest::newRow("no scheme") << QByteArray("www.example.com") << QUrl(QStringLiteral("http://www.example.com"))
                               << QString();
    // A host with a port and no scheme still becomes an http address; "example.com" is not taken
    // as the scheme.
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

// UrlToOpen returns an empty QUrl and fills why when it refuses a value. When it opens one, why
// must stay empty.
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
        // A refused value that is not blank must also be quoted, trimmed, in the reason, so the
        // message says which link was refused. Every row that reaches this check is ASCII, so
        // fromUtf8 gives the same text.
        if (!value.trimmed().isEmpty())
            QVERIFY2(why.contains(QString::fromUtf8(value.trimmed())), qPrintable(why));
    }
}

// Only the ends are trimmed, and any whitespace counts there, including tab, CR, LF and no-break
// space. A value of blanks only becomes empty.
void TestLinkValues::trimsTypedValues_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("spaces") << QStringLiteral(" https://x.example/ ") << QStringLiteral("https://x.example/");
    QTest::newRow("tab, line end, no-break space") << QStringLiteral("\tCaf\u00e9 au lait\u00a0\r\n")
                                                   << QStringLiteral("Caf\u00e9 au lait");
    QTest::newRow("blanks inside stay") << QStringLiteral("a  b") << QStringLiteral("a  b");
    QTest::newRow("blanks only") << QStringLiteral(" \t ") << QString();
}

void TestLinkValues::trimsTypedValues()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(TrimmedLinkValue(typed), stored);
}

// The encoding column holds LinkEncoding as an int, and refusesUrls casts it back. A refusal is
// matched as a substring, and an empty refusal means the URL is taken.
void TestLinkValues::refusesUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("refusal"); // a part of it; empty: taken
    const int utf8 = int(LinkEncoding::Utf8);
    QTest::newRow("a web address") << QStringLiteral("https://x.example/") << utf8 << QString();
    QTest::newRow("blanks around: taken, trimmed") << QStringLiteral(" https://x.example/\t") << utf8 << QString();
    // A line end after the URL is trimmed like any other blank. A line break inside the URL is
    // refused, as the next rows show.
    QTest::newRow("a line end after it is a blank") << QStringLiteral("https://x.example/\n") << utf8 << QString();
    QTest::newRow("empty") << QString() << utf8 << QStringLiteral("A link needs a URL");
    QTest::newRow("blanks only") << QStringLiteral("  \t ") << utf8 << QStringLiteral("A link needs a URL");
    QTest::newRow("line break inside") << QStringLiteral("https://a/\r\nb") << utf8 << QStringLiteral("line break");
    // Control characters are named by code point in the refusal, so a "\x01" byte is reported as
    // U+0001.
    QTest::newRow("U+0001") << QStringLiteral("https://x.example/\x01") << utf8
                            << QStringLiteral("control character U+0001");
    QTest::newRow("escape sequence") << QStringLiteral("https://x/\x1b[2J") << utf8 << QStringLiteral("U+001B");
    QTest::newRow("tab inside") << QStringLiteral("https://x/a\tb") << utf8 << QStringLiteral("U+0009");
    QTest::newRow("DEL") << QStringLiteral("https://x/\x7f") << utf8 << QStringLiteral("U+007F");
    // DEL and the C1 controls are refused in the same way as the C0 controls.
    QTest::newRow("C1 control") << QStringLiteral("https://x/\u009bq") << utf8 << QStringLiteral("U+009B");
    QTest::newRow("NUL") << QStringLiteral("https://x/") + QChar(0) + QStringLiteral("y") << utf8
                         << QStringLiteral("U+0000");
    // Trimming happens before the scheme check, and the refusal quotes the trimmed value.
    QTest::newRow("javascript after blanks") << QStringLiteral("  javascript:alert(1)") << utf8
                                             << QStringLiteral("\"javascript:alert(1)\" cannot be added");
    const QString longest = QStringLiteral("https://x/") + QString(MaxLinkValueLength - 10, QLatin1Char('a'));
    QTest::newRow("as long as a link holds") << longest << utf8 << QString();
    // A lone high surrogate is refused and named by its code point.
    QTest::newRow("half of a pair") << QStringLiteral("https://x/") + QChar(0xD800) << utf8
                                    << QStringLiteral("A URL cannot contain U+D800");
    QTest::newRow("a character longer") << longest + QLatin1Char('a') << utf8
                                        << QStringLiteral("A URL of 65537 characters is too long");
    // When the file is in Windows-1252, a character that has no byte in that encoding is refused,
    // and the refusal names the encoding.
    QTest::newRow("what Windows-1252 has no byte for")
        << QStringLiteral("https://x/\u2713") << int(LinkEncoding::Windows1252) << QStringLiteral("Windows-1252");
}

void TestLinkValues::refusesUrls()
{
    QFETCH(QString, url);
    QFETCH(int, encoding);
    QFETCH(QString, refusal);
    // UrlRefusal returns a null QString when it takes the value, so QCOMPARE against QString()
    // checks that no reason was given.
    const QString why = UrlRefusal(url, LinkEncoding(encoding));
    if (refusal.isEmpty())
        QCOMPARE(why, QString());
    else
        QVERIFY2(why.contains(refusal), qPrintable(why));
}

void TestLinkValues::refusesDescriptions_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("refusal"); // a part of it; empty: taken
    QTest::newRow("text") << QStringLiteral("Caf\u00e9 \u2014 menu") << QString();
    // The list shows the URL instead.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks only") << QStringLiteral(" \t") << QString();
    QTest::newRow("blanks around") << QStringLiteral("  Qt docs\t") << QString();
    QTest::newRow("separator") << QStringLiteral("a|b") << QStringLiteral("\"|\"");
    QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("line break");
    QTest::newRow("U+0001") << QStringLiteral("a\x01") << QStringLiteral("control character U+0001");
    QTest::newRow("escape sequence") << QStringLiteral("\x1b[31mred") << QStringLiteral("U+001B");
    QTest::newRow("tab inside") << QStringLiteral("a\tb") << QStringLiteral("U+0009");
    QTest::newRow("as long as a link holds") << QString(MaxLinkValueLength, QLatin1Char('t')) << QString();
    // A character outside the BMP is a valid surrogate pair and is taken. Only a half without its
    // partner is refused, as the next two rows show.
    QTest::newRow("a character outside the BMP") << QStringLiteral("\U0001F517 links") << QString();
    QTest::newRow("half of a pair") << QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b")
                                    << QStringLiteral("A description cannot contain U+D83D");
    QTest::newRow("the other half alone") << QString(QChar(0xDD17)) << QStringLiteral("U+DD17");
    // The count in the refusal is the QString length, so a million 't's are reported as 1000000.
    QTest::newRow("a million characters") << QString(1000000, QLatin1Char('t'))
                                          << QStringLiteral("A description of 1000000 characters is too long");
    // Blanks around do not count: they are not stored.
    QTest::newRow("longest with blanks around")
        << QStringLiteral("  ") + QString(MaxLinkValueLength, QLatin1Char('t')) + QStringLiteral("  ") << QString();
}

void TestLinkValues::refusesDescriptions()
{
    QFETCH(QString, description);
    QFETCH(QString, refusal);
    // Descriptions are only checked in UTF-8 here; the Windows-1252 case is covered for URLs
    // alone.
    const QString why = DescriptionRefusal(description, LinkEncoding::Utf8);
    if (refusal.isEmpty())
        QCOMPARE(why, QString());
    else
        QVERIFY2(why.contains(refusal), qPrintable(why));
}

// Each file is the anchor line followed by "description|url" lines ending in CRLF. The ignored
// column is a row to leave out (-1 for none), and row is the expected answer.
void TestLinkValues::findsDuplicateUrlsOneWay_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("ignored");
    QTest::addColumn<int>("row"); // the first with that URL, -1 for none
    // The anchor line is row 0, so the first link line in each file is row 1.
    const QByteArray a = anchor() + "\r\n";
    QTest::newRow("the same bytes") << a + "x|http://x/\r\n" << QStringLiteral("http://x/") << -1 << 1;
    QTest::newRow("blanks typed around it") << a + "x|http://x/\r\n" << QStringLiteral(" http://x/\t") << -1 << 1;
    // Blanks are trimmed on both sides before comparing, including a no-break space stored as
    // UTF-8 bytes in the file.
    QTest::newRow("blanks around it in the file") << a + "x| http://x/ \r\n" << QStringLiteral("http://x/") << -1 << 1;
    QTest::newRow("a no-break space after it in the file")
        << a + "x|http://x/\xc2\xa0\r\n" << QStringLiteral("http://x/") << -1 << 1;
    // The URLs are compared as decoded text, so Windows-1252 bytes in the file match the same text
    // typed in.
    QTest::newRow("Windows-1252 bytes, the same text") << a + "x|http://caf\xe9/\r\n"
                                                       << QStringLiteral("http://caf\u00e9/") << -1 << 1;
    // The comparison is exact apart from trimming: the URL in another case is not found, and the
    // result is -1.
    QTest::newRow("case counts") << a + "x|http://x/\r\n" << QStringLiteral("HTTP://X/") << -1 << -1;
    QTest::newRow("the first of two") << a + "x|http://x/\r\ny|http://x/\r\n" << QStringLiteral("http://x/") << -1 << 1;
    // When the entry being edited is row 1, its own URL is not reported. A second entry with the
    // same URL is reported in the next row.
    QTest::newRow("the entry being edited is no duplicate of itself")
        << a + "x|http://x/\r\n" << QStringLiteral("http://x/") << 1 << -1;
    QTest::newRow("another entry with it is")
        << a + "x|http://x/\r\ny|http://x/\r\n" << QStringLiteral("http://x/") << 1 << 2;
}

void TestLinkValues::findsDuplicateUrlsOneWay()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, url);
    QFETCH(int, ignored);
    QFETCH(int, row);
    LinkEntries entries;
    ParseLinks(file, &entries);
    // FindLinkUrl returns the first row other than ignored whose trimmed URL matches, or -1 when
    // there is none.
    QCOMPARE(FindLinkUrl(entries, url, ignored), row);
    // The import's index finds the same, unless the first is the one left out.
    if (ignored < 0)
        QCOMPARE(LinkUrlIndex(entries).find(url), row);
}

QTEST_GUILESS_MAIN(TestLinkValues)
#include "tst_linkvalues.moc"

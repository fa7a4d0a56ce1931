// Reading the links file in pieces gives the entries and the encoding that
// loading it whole for reading gives, wherever the pieces are cut, and those
// are the dialog's rows; neither writes a byte. A missing file is left to
// the store, which knows what it would start as.
#include "linkfile.h"
#include "linkfiles.h"
#include "linkscan.h"
#include "linkstore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// One entry as either path reports it: the raw description and URL bytes and the encoding given
// with them, so the load and every scan can be compared byte for byte.
struct Row
{
    QByteArray description;
    QByteArray url;
    LinkEncoding encoding;
};

// The explicit size keeps every byte of the view, embedded NULs included, which a C-string
// constructor would stop at.
QByteArray bytesOf(std::string_view view)
{
    return QByteArray(view.data(), qsizetype(view.size()));
}

// A literal with its embedded NULs.
template<size_t N>
QByteArray bytes(const char (&literal)[N])
{
    // N counts the literal's terminating NUL, so N - 1 is its byte count: for "a\0b" N is 4 and
    // three bytes are kept.
    return QByteArray(literal, N - 1);
}

} // namespace

class TestLinkScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void scansAsLoadReads_data();
    void scansAsLoadReads();
    void leavesAMissingFileToTheStore();
    void refusesWhatLoadRefuses();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_fileName;
};

void TestLinkScan::init()
{
    // A fresh directory for each test function, so each case starts with no links file; replacing
    // the unique_ptr removes the previous directory.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fileName = m_dir->filePath(QStringLiteral("VdTolvane.dat"));
}

void TestLinkScan::scansAsLoadReads_data()
{
    QTest::addColumn<QByteArray>("content");
    // Most rows start with the anchor line so that the first line is what the store expects; the
    // last rows vary exactly that.
    const QByteArray a = anchor();
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("only the byte-order mark") << QByteArray("\xef\xbb\xbf");
    QTest::newRow("anchor without line end") << a;
    QTest::newRow("CR LF") << a + "\r\nx|http://x/\r\ny|http://y/\r\n";
    QTest::newRow("LF, last line without end") << a + "\nx|http://x/\ny|http://y/";
    // A lone CR, an LF followed by a CR, and empty lines: the scan must split these into lines
    // exactly as the load does.
    QTest::newRow("lone CR, LF CR, empty lines") << a + "\rx|y\n\r\r\n\r\nz|w\r";
    // A line with no '|', one with several, and one that is only '|' show how each piece is split
    // into description and URL.
    QTest::newRow("no separator, several separators") << a + "\r\nhttp://bare/\r\nd|u|v||\r\n|\r\n";
    QTest::newRow("byte-order mark, then CR LF") << "\xef\xbb\xbf" + a + "\r\nx|y\r\n";
    QTest::newRow("UTF-8 late in the file") << a + "\r\nx|y\r\nz|w\r\nCaf\xc3\xa9 \xe2\x80\x94|http://caf\xc3\xa9/\r\n";
    QTest::newRow("UTF-8 in every line, a 4-byte sequence last")
        << a + "\r\n\xc3\xa9|\xe2\x82\xac\r\n\xf0\x9f\x98\x80|u\xf0\x9f\x98\x80";
    // The row's name says the first byte that is not valid UTF-8 sets the encoding for the whole
    // file.
    QTest::newRow("Windows-1252: the first odd byte decides")
        << a + "\r\nCaf\xe9|http://x/\r\n\x93quoted\x94|http://y/\r\n";
    // Valid UTF-8 early does not settle the encoding; an invalid byte on the last line still
    // counts, so a scan cannot decide from the first chunk.
    QTest::newRow("valid UTF-8 first, an invalid byte on the last line")
        << a + "\r\nCaf\xc3\xa9|http://x/\r\nlast|http://y/\xff\r\n";
    // Each half of the split sequence is invalid alone, so the line end between them must not be
    // read as part of a sequence.
    QTest::newRow("a sequence cut by a line end is not UTF-8") << a + "\r\nx\xc3\r\n\xa9|y\r\n";
    QTest::newRow("NUL bytes and blanks kept") << a + bytes("\r\nn\0l| http://x/\0 \r\n");
    // The anchor on top, in memory only.
    QTest::newRow("first line edited") << a + "X\r\nx|y\r\n";
    QTest::newRow("empty first line") << "\r\n" + a + "\r\n";
    QTest::newRow("byte-order mark, then another line, LF") << QByteArray("\xef\xbb\xbfx|y\nz|w\n");
    QTest::newRow("Windows-1252 on the first line, no anchor") << QByteArray("Caf\xe9|http://x/");
}

void TestLinkScan::scansAsLoadReads()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeAll(m_fileName, content));
    LinkEntries entries;
    QString error;
    // The reference: loadForReading's entries and encoding are what every chunked scan below must
    // reproduce; on failure its error text is printed.
    QVERIFY2(LinkStore(m_fileName).loadForReading(&entries, &error), qPrintable(error));
    QList<Row> loaded;
    for (qsizetype row = 0; row < entries.count(); ++row)
        loaded.append({bytesOf(entries.description(row)), bytesOf(entries.url(row)), entries.encoding});

    // The rows the dialog shows, which its load repairs on a copy.
    const QString copy = m_dir->filePath(QStringLiteral("copy.dat"));
    // The dialog's load may repair the file, so it runs on a copy and leaves m_fileName untouched
    // for the byte check at the end.
    QVERIFY(writeAll(copy, content));
    LinkEntries shown;
    QVERIFY2(LinkStore(copy).load(&shown, &error), qPrintable(error));
    // The dialog shows the same number of rows as the reading load, with the same line in each row
    // and the same encoding.
    QCOMPARE(shown.count(), entries.count());
    for (qsizetype row = 0; row < shown.count(); ++row)
        QCOMPARE(shown.line(row), entries.line(row));
    QCOMPARE(shown.encoding, entries.encoding);

    // Only the rows whose bytes decode differently carry the encoding.
    const auto decodesAlike = [](const Row &row) {
        return DecodeLinkText(row.description.toStdString(), LinkEncoding::Utf8)
                   == DecodeLinkText(row.description.toStdString(), LinkEncoding::Windows1252)
               && DecodeLinkText(row.url.toStdString(), LinkEncoding::Utf8)
                      == DecodeLinkText(row.url.toStdString(), LinkEncoding::Windows1252);
    };

    // Pieces so small that every line end, byte-order mark and sequence is
    // cut somewhere, and one that holds the whole file.
    for (const qsizetype chunk : {1, 2, 3, 5, 1 << 20}) {
        QList<Row> scanned;
        // ScanLinks reads the file in pieces of chunk bytes and calls back once per entry with its
        // row, raw bytes and encoding.
        const LinkScanOutcome outcome = ScanLinks(
            m_fileName,
            [&](qsizetype row, std::string_view description, std::string_view url, LinkEncoding encoding) {
                // Rows arrive in order from zero with none skipped or repeated: each row number
                // equals the count collected so far.
                QCOMPARE(row, scanned.size());
                scanned.append({bytesOf(description), bytesOf(url), encoding});
            },
            &error, chunk);
        // Every chunk size yields Scanned and the same entries, byte for byte, as the reference
        // load.
        QCOMPARE(outcome, LinkScanOutcome::Scanned);
        QCOMPARE(scanned.size(), loaded.size());
        for (qsizetype row = 0; row < loaded.size(); ++row) {
            QCOMPARE(scanned[row].description, loaded[row].description);
            QCOMPARE(scanned[row].url, loaded[row].url);
            if (!decodesAlike(loaded[row]))
                QCOMPARE(scanned[row].encoding, loaded[row].encoding);
        }
    }
    // Neither the reading load nor any scan changed a byte of the file.
    QCOMPARE(readAll(m_fileName), content);
}

void TestLinkScan::leavesAMissingFileToTheStore()
{
    int visited = 0;
    QString error;
    const LinkScanOutcome outcome = ScanLinks(
        m_fileName, [&](qsizetype, std::string_view, std::string_view, LinkEncoding) { ++visited; }, &error, 2);
    QCOMPARE(outcome, LinkScanOutcome::Missing);
    QCOMPARE(visited, 0);
    // Scanning reports Missing and does not create the file.
    QVERIFY(!QFileInfo::exists(m_fileName));

    // Read, it is what it would be created with, and still not there.
    LinkEntries entries;
    QVERIFY2(LinkStore(m_fileName).loadForReading(&entries, &error), qPrintable(error));
    // For a missing file loadForReading returns the DefaultLinks entries; row 5's URL is
    // spot-checked against DefaultLinks[5].
    QCOMPARE(entries.count(), qsizetype(DefaultLinks.size()));
    QCOMPARE(bytesOf(entries.url(5)), bytesOf(DefaultLinks[5].url));
    QVERIFY(!QFileInfo::exists(m_fileName));
    // The directory is empty, so no links file and no lock or temporary file was left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
}

void TestLinkScan::refusesWhatLoadRefuses()
{
    // A FIFO at the links path: the scan must fail with the same message as the load, without the
    // callback. No chunk size is passed, so ScanLinks's default applies.
    QCOMPARE(::mkfifo(QFile::encodeName(m_fileName).constData(), 0600), 0);
    QString error;
    const LinkScanOutcome outcome = ScanLinks(
        m_fileName, [](qsizetype, std::string_view, std::string_view, LinkEncoding) {}, &error);
    QCOMPARE(outcome, LinkScanOutcome::Failed);
    // The message names the path, quoted, and says what kind of file it found.
    QCOMPARE(error, QStringLiteral("Could not read the links file \"%1\": it is a pipe (FIFO), not a regular file.")
                        .arg(m_fileName));
}

QTEST_GUILESS_MAIN(TestLinkScan)
#include "tst_linkscan.moc"

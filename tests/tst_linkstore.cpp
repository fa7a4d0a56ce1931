// The links file: its line rules, the anchor repair, and saving that never
// leaves a torn or lost file.
#include "linkfile.h"
#include "linkfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using ByteList = QList<QByteArray>;

namespace {

// A literal with its embedded NULs.
template<size_t N>
QByteArray bytes(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

ByteList toList(const ByteStringList &list)
{
    ByteList result;
    for (qsizetype i = 0; i < list.count(); ++i)
        result.append(QByteArray(list.at(i).data(), qsizetype(list.at(i).size())));
    return result;
}

} // namespace

class TestLinkStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void loadsAndRepairs_data();
    void loadsAndRepairs();
    void createsMissingFileWithDefaults();
    void handEditedFileSurvivesSaveAndReload();
    void savesEveryLineWithCrLf();
    void failedSaveKeepsPreviousContent_data();
    void failedSaveKeepsPreviousContent();
    void failedLoadNamesFileAndReason_data();
    void failedLoadNamesFileAndReason();
    void saveKeepsSymlinkAndPermissions();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_fileName;
};

void TestLinkStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fileName = m_dir->filePath(QStringLiteral("VdTolvane.dat"));
}

void TestLinkStore::loadsAndRepairs_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<ByteList>("descriptions");
    QTest::addColumn<ByteList>("urls");
    QTest::addColumn<QByteArray>("fileAfterLoad");

    const QByteArray a = anchor();
    const QByteArray aDesc = a.left(a.indexOf('|'));
    const QByteArray aUrl = a.mid(a.indexOf('|') + 1);

    QTest::newRow("empty file stays empty") << QByteArray() << ByteList{} << ByteList{} << QByteArray();
    QTest::newRow("only the anchor: untouched") << a + "\r\n" << ByteList{aDesc} << ByteList{aUrl} << a + "\r\n";
    QTest::newRow("anchor without line end") << a << ByteList{aDesc} << ByteList{aUrl} << a;
    QTest::newRow("LF line ends are read and kept")
        << a + "\nx|y\n" << ByteList{aDesc, "x"} << ByteList{aUrl, "y"} << a + "\nx|y\n";
    QTest::newRow("lone CR ends a line") << a + "\rx|y" << ByteList{aDesc, "x"} << ByteList{aUrl, "y"} << a + "\rx|y";
    QTest::newRow("mixed line ends") << a + "\rx|y\r\nz|w\nv|u\r" << ByteList{aDesc, "x", "z", "v"}
                                     << ByteList{aUrl, "y", "w", "u"} << a + "\rx|y\r\nz|w\nv|u\r";
    QTest::newRow("LF CR is a line end then an empty line")
        << a + "\n\rx|y" << ByteList{aDesc, "", "x"} << ByteList{aUrl, "", "y"} << a + "\n\rx|y";
    QTest::newRow("empty line: empty description and URL")
        << a + "\r\n\r\nx|y\r\n" << ByteList{aDesc, "", "x"} << ByteList{aUrl, "", "y"} << a + "\r\n\r\nx|y\r\n";
    QTest::newRow("no separator: whole line is the URL")
        << a + "\r\nhttp://no.separator/\r\n" << ByteList{aDesc, ""} << ByteList{aUrl, "http://no.separator/"}
        << a + "\r\nhttp://no.separator/\r\n";
    QTest::newRow("first separator splits, later ones belong to the URL")
        << a + "\r\nd|http://x/?a=1|b|c\r\n" << ByteList{aDesc, "d"} << ByteList{aUrl, "http://x/?a=1|b|c"}
        << a + "\r\nd|http://x/?a=1|b|c\r\n";
    QTest::newRow("leading separator: empty description") << a + "\r\n|u\r\n" << ByteList{aDesc, ""}
                                                          << ByteList{aUrl, "u"} << a + "\r\n|u\r\n";
    QTest::newRow("bytes are kept as they are: Latin-1, invalid UTF-8, NUL, blanks")
        << a + bytes("\r\nCaf\xe9 \x80|http://x/\xff\xfe\0end \r\n") << ByteList{aDesc, "Caf\xe9 \x80"}
        << ByteList{aUrl, bytes("http://x/\xff\xfe\0end ")}
        << a + bytes("\r\nCaf\xe9 \x80|http://x/\xff\xfe\0end \r\n");
    QTest::newRow("byte-order mark is not part of the first line")
        << "\xef\xbb\xbf" + a + "\r\n" << ByteList{aDesc} << ByteList{aUrl} << "\xef\xbb\xbf" + a + "\r\n";

    QTest::newRow("edited first line: anchor put back on top, lines kept as read")
        << QByteArray("Vandrell's Delphi Resources|http://www.vandrell.com/delphi.shtmlX\nx|y")
        << ByteList{aDesc, "Vandrell's Delphi Resources", "x"}
        << ByteList{aUrl, "http://www.vandrell.com/delphi.shtmlX", "y"}
        << a + "\r\nVandrell's Delphi Resources|http://www.vandrell.com/delphi.shtmlX\r\nx|y\r\n";
    QTest::newRow("anchor differing only in case is repaired")
        << a.toLower() + "\r\n" << ByteList{aDesc, aDesc.toLower()} << ByteList{aUrl, aUrl.toLower()}
        << a + "\r\n" + a.toLower() + "\r\n";
    QTest::newRow("anchor with a trailing blank is repaired")
        << a + " \r\n" << ByteList{aDesc, aDesc} << ByteList{aUrl, aUrl + " "} << a + "\r\n" + a + " \r\n";
    QTest::newRow("a copy further down does not count")
        << "x|y\r\n" + a + "\r\n" << ByteList{aDesc, "x", aDesc} << ByteList{aUrl, "y", aUrl}
        << a + "\r\nx|y\r\n" + a + "\r\n";
    QTest::newRow("empty first line is repaired")
        << "\r\n" + a + "\r\n" << ByteList{aDesc, "", aDesc} << ByteList{aUrl, "", aUrl}
        << a + "\r\n\r\n" + a + "\r\n";
    QTest::newRow("repair keeps the byte-order mark in front")
        << QByteArray("\xef\xbb\xbfx|y\n") << ByteList{aDesc, "x"} << ByteList{aUrl, "y"}
        << "\xef\xbb\xbf" + a + "\r\nx|y\r\n";
}

void TestLinkStore::loadsAndRepairs()
{
    QFETCH(QByteArray, content);
    QFETCH(ByteList, descriptions);
    QFETCH(ByteList, urls);
    QFETCH(QByteArray, fileAfterLoad);

    QVERIFY(writeAll(m_fileName, content));
    LinkEntries entries;
    QString error;
    QVERIFY2(LoadLinks(m_fileName, &entries, &error), qPrintable(error));
    QCOMPARE(toList(entries.descriptions), descriptions);
    QCOMPARE(toList(entries.urls), urls);
    QCOMPARE(readAll(m_fileName), fileAfterLoad);
}

void TestLinkStore::createsMissingFileWithDefaults()
{
    LinkEntries entries;
    QString error;
    QVERIFY2(LoadLinks(m_fileName, &entries, &error), qPrintable(error));

    QByteArray expected;
    ByteList descriptions;
    for (const DefaultLink &link : DefaultLinks) {
        expected += QByteArray(link.description.data(), qsizetype(link.description.size())) + '|'
                    + QByteArray(link.url.data(), qsizetype(link.url.size())) + "\r\n";
        descriptions.append(QByteArray(link.description.data(), qsizetype(link.description.size())));
        QVERIFY(link.url.substr(0, 7) == "http://");
    }
    QCOMPARE(readAll(m_fileName), expected);
    QCOMPARE(toList(entries.descriptions), descriptions);
    QCOMPARE(expected.left(expected.indexOf("\r\n")), anchor());
    // The second entry is named after its own host.
    const QByteArray second = descriptions.at(1);
    QVERIFY(second.endsWith(" Newsgroup Search"));
    QCOMPARE(toList(entries.urls).at(1), "http://" + second.chopped(17) + "/");
}

void TestLinkStore::handEditedFileSurvivesSaveAndReload()
{
    const QString fixture = QStringLiteral(TOLVANE_TEST_DATA "/hand-edited.dat");
    QVERIFY(QFile::copy(fixture, m_fileName));

    LinkEntries first;
    QString error;
    QVERIFY2(LoadLinks(m_fileName, &first, &error), qPrintable(error));
    QCOMPARE(readAll(m_fileName), readAll(fixture)); // its first line is the anchor: not rewritten
    QVERIFY(SaveLinkEntries(m_fileName, first.descriptions, first.urls, first.utf8Bom, &error));

    LinkEntries second;
    QVERIFY2(LoadLinks(m_fileName, &second, &error), qPrintable(error));
    QCOMPARE(toList(second.descriptions), toList(first.descriptions));
    QCOMPARE(toList(second.urls), toList(first.urls));
    QVERIFY(readAll(m_fileName).startsWith("\xef\xbb\xbf" + anchor() + "\r\nCaf\xe9 Delphi|"));
    QCOMPARE(toList(second.descriptions).at(1), QByteArray("Caf\xe9 Delphi"));
}

void TestLinkStore::savesEveryLineWithCrLf()
{
    ByteStringList descriptions;
    ByteStringList urls;
    descriptions.append("one");
    urls.append("http://1/");
    descriptions.append("");
    urls.append("");
    QString error;
    QVERIFY2(SaveLinkEntries(m_fileName, descriptions, urls, false, &error), qPrintable(error));
    QCOMPARE(readAll(m_fileName), QByteArray("one|http://1/\r\n|\r\n"));
}

void TestLinkStore::failedSaveKeepsPreviousContent_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("disk full") << QStringLiteral("limit") << QStringLiteral("File too large");
    QTest::newRow("folder in the file's place") << QStringLiteral("folder") << QString();
    QTest::newRow("read-only folder") << QStringLiteral("readonly") << QStringLiteral("Permission denied");
}

void TestLinkStore::failedSaveKeepsPreviousContent()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);

    const QByteArray before = anchor() + "\r\nold|http://old/\r\n";
    ByteStringList descriptions;
    ByteStringList urls;
    for (int i = 0; i < 2000; ++i) {
        descriptions.append("a new description");
        urls.append("http://a.new.url/");
    }

    QString target = m_fileName;
    if (how == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(m_fileName + QStringLiteral("/inner")));
    } else {
        QVERIFY(writeAll(m_fileName, before));
    }
    if (how == QLatin1String("readonly")) {
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
    }

    QString error;
    bool saved = false;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (how == QLatin1String("limit"))
            limit = std::make_unique<FileSizeLimit>(4096);
        saved = SaveLinkEntries(target, descriptions, urls, false, &error);
    }
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!saved);
    QVERIFY2(error.contains(m_fileName), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    if (how == QLatin1String("folder"))
        QVERIFY(QFileInfo(m_fileName).isDir());
    else
        QCOMPARE(readAll(m_fileName), before);
    // No temporary file is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             how == QLatin1String("folder") ? QStringList() : QStringList{QStringLiteral("VdTolvane.dat")});
}

void TestLinkStore::failedLoadNamesFileAndReason_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("missing folder") << QStringLiteral("nofolder");
    QTest::newRow("folder in the file's place") << QStringLiteral("folder");
    QTest::newRow("disk full while creating") << QStringLiteral("limit");
}

void TestLinkStore::failedLoadNamesFileAndReason()
{
    QFETCH(QString, how);
    QString fileName = m_fileName;
    if (how == QLatin1String("nofolder"))
        fileName = m_dir->filePath(QStringLiteral("missing/VdTolvane.dat"));
    else if (how == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(m_fileName));

    LinkEntries entries;
    QString error;
    bool loaded = false;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (how == QLatin1String("limit"))
            limit = std::make_unique<FileSizeLimit>(64);
        loaded = LoadLinks(fileName, &entries, &error);
    }
    QVERIFY(!loaded);
    QVERIFY2(error.contains(QLatin1Char('"') + fileName + QLatin1Char('"')), qPrintable(error));
    QVERIFY2(error.indexOf(QLatin1String(": "), error.indexOf(fileName)) > 0, qPrintable(error));
    if (how == QLatin1String("limit"))
        QVERIFY(!QFileInfo::exists(fileName)); // no torn default file left behind
}

void TestLinkStore::saveKeepsSymlinkAndPermissions()
{
    const QString real = m_dir->filePath(QStringLiteral("real.dat"));
    QVERIFY(writeAll(real, anchor() + "\r\n"));
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(real, m_fileName));

    ByteStringList descriptions;
    ByteStringList urls;
    descriptions.append("d");
    urls.append("u");
    QString error;
    QVERIFY2(SaveLinkEntries(m_fileName, descriptions, urls, false, &error), qPrintable(error));

    QVERIFY(QFileInfo(m_fileName).isSymLink());
    QCOMPARE(readAll(real), QByteArray("d|u\r\n"));
    const QFile::Permissions forCurrentUser = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    QCOMPARE(QFile::permissions(real) & ~forCurrentUser, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

QTEST_GUILESS_MAIN(TestLinkStore)
#include "tst_linkstore.moc"

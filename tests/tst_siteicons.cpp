// The sites' icons: what a site or a browser hands over is taken only when
// it is a small image of a known kind, refused at a bounded cost otherwise
// (nothing written), kept as a small PNG of our own under the site's hashed
// name, and read back only when the cache file is still one of ours.
#include "iconcachelocation.h"
#include "linkfiles.h"
#include "siteiconbytes.h"
#include "siteiconcache.h"
#include "siteiconimage.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestSiteIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void refusesHostileIcons_data();
    void refusesHostileIcons();
    void keepsIconsAsSmallPngs_data();
    void keepsIconsAsSmallPngs();
    void refusesUrlsOfNoSite_data();
    void refusesUrlsOfNoSite();
    void readsOnlyItsOwnFiles_data();
    void readsOnlyItsOwnFiles();
    void namesEachSiteOnce_data();
    void namesEachSiteOnce();
    void cacheFollowsXdgCacheHome();
    void saysWhyItCannotWrite();
    void aFullDiskKeepsTheOldIcon();
    void leavesTheProcessesAllocationLimit_data();
    void leavesTheProcessesAllocationLimit();

private:
    QStringList written() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSiteIcons::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSiteIcons::refusesHostileIcons_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QByteArray tooLong = iconBytes(Qt::red);
    tooLong.append(QByteArray(MaxSiteIconBytes, '\0'));
    QTest::newRow("too many bytes") << tooLong << QStringLiteral("more than 256 KiB");
    QTest::newRow("not an image") << QByteArray("just some words, no picture at all\n")
                                  << QStringLiteral("not an image");
    QTest::newRow("SVG") << SvgIcon << QStringLiteral("markup (SVG or HTML)");
    QTest::newRow("HTML error page") << QByteArray("\xEF\xBB\xBF  <!DOCTYPE html><title>404</title>")
                                     << QStringLiteral("markup (SVG or HTML)");
    QTest::newRow("truncated PNG") << truncatedPng() << QStringLiteral("cannot be decoded");
    QTest::newRow("decompression bomb") << pngDeclaring(100000, 100000)
                                        << QStringLiteral("declares 100000x100000 pixels, more than 1024 on a side");
    QTest::newRow("wide bomb") << pngDeclaring(100000, 1) << QStringLiteral("more than 1024 on a side");
    QTest::newRow("PSD, not of a kind taken") << QByteArray("8BPS\0\x01\0\0\0\0\0\0\0\x03\0\0\0\x10\0\0\0\x10", 22)
                                              << QStringLiteral("not an image of a kind taken (png, ico, gif, jpeg, bmp");
    QTest::newRow("zero bytes") << QByteArray() << QStringLiteral("empty, no image");
    QTest::newRow("zero size") << pngDeclaring(0, 0) << QStringLiteral("size cannot be read");
    QTest::newRow("PNG signature only") << iconBytes(Qt::red).left(8) << QStringLiteral("size cannot be read");
}

void TestSiteIcons::refusesHostileIcons()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    QString refusal;
    QVERIFY(DecodeSiteIcon(bytes, &refusal).isNull());
    QVERIFY2(refusal.contains(reason), qPrintable(refusal));

    const SiteIconCache cache(m_dir->path());
    QString why;
    QVERIFY(!cache.store(QUrl(QStringLiteral("https://hostile.example/")), bytes, &why));
    QVERIFY2(why.contains(reason), qPrintable(why));
    QVERIFY(why.startsWith(QStringLiteral("icon refused: ")));
    QCOMPARE(written(), QStringList());
}

void TestSiteIcons::keepsIconsAsSmallPngs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("kept");

    QTest::newRow("PNG") << iconBytes(Qt::red) << QSize(16, 16);
    QTest::newRow("ICO") << iconBytes(Qt::red, "ico") << QSize(16, 16);
    QTest::newRow("BMP") << iconBytes(Qt::red, "bmp") << QSize(16, 16);
    QTest::newRow("JPEG") << iconBytes(Qt::red, "jpeg") << QSize(16, 16);
    // Qt writes no GIF: one red pixel, by hand.
    QTest::newRow("GIF") << QByteArray("GIF89a\x01\0\x01\0\x80\0\0\xff\0\0\0\0\0"
                                       ",\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                                       35)
                         << QSize(1, 1);
    QTest::newRow("large PNG scaled down") << iconBytes(Qt::red, "png", 512) << QSize(32, 32);
    QTest::newRow("wide PNG keeps its shape") << encodedImage(filledImage(64, 16, Qt::red), "png") << QSize(32, 8);
    QTest::newRow("largest declared") << iconBytes(Qt::red, "png", MaxDeclaredIconSide) << QSize(32, 32);
}

void TestSiteIcons::keepsIconsAsSmallPngs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, kept);

    const SiteIconCache cache(m_dir->path());
    QString why;
    QVERIFY2(cache.store(QUrl(QStringLiteral("https://Good.Example/some/page?q=1")), bytes, &why), qPrintable(why));
    const QString site = QStringLiteral("https://good.example:443");
    const QString file = IconFileIn(m_dir->path(), site);
    QCOMPARE(written(), QStringList{QFileInfo(file).fileName()});

    QFile png(file);
    QVERIFY(png.open(QIODevice::ReadOnly));
    QVERIFY(png.peek(8) == QByteArray("\x89PNG\r\n\x1a\n", 8));
    const QImage image = cache.load(site);
    QCOMPARE(image.size(), kept);
    // JPEG blurs a little: near enough to red.
    const QColor middle = image.pixelColor(kept.width() / 2, kept.height() / 2);
    QVERIFY2(middle.red() > 240 && middle.green() < 16 && middle.blue() < 16, qPrintable(middle.name()));

    // The same site again replaces its icon; no temporary file is left.
    QVERIFY(cache.store(QUrl(QStringLiteral("https://good.example:443/other")), iconBytes(Qt::blue), &why));
    QCOMPARE(written(), QStringList{QFileInfo(file).fileName()});
    QCOMPARE(cache.load(site).pixelColor(8, 8), QColor(Qt::blue));
}

void TestSiteIcons::refusesUrlsOfNoSite_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
    QTest::newRow("ftp") << QStringLiteral("ftp://files.example/");
    QTest::newRow("no host") << QStringLiteral("http:///path");
    QTest::newRow("nothing") << QString();
}

void TestSiteIcons::refusesUrlsOfNoSite()
{
    QFETCH(QString, url);
    const SiteIconCache cache(m_dir->path());
    QString why;
    QVERIFY(!cache.store(QUrl(url), iconBytes(Qt::red), &why));
    QCOMPARE(why, QStringLiteral("not a web address"));
    QCOMPARE(written(), QStringList());
}

void TestSiteIcons::readsOnlyItsOwnFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("garbage") << QStringLiteral("garbage");
    QTest::newRow("BMP, not our PNG") << QStringLiteral("bmp");
    QTest::newRow("PNG larger than ours") << QStringLiteral("large");
    QTest::newRow("decompression bomb") << QStringLiteral("bomb");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("too many bytes") << QStringLiteral("long");
}

void TestSiteIcons::readsOnlyItsOwnFiles()
{
    QFETCH(QString, kind);
    const QString site = QStringLiteral("http://replaced.example:80");
    const QString file = IconFileIn(m_dir->path(), site);
    const auto write = [&file](const QByteArray &bytes) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    if (kind == QLatin1String("garbage"))
        QVERIFY(write("\x89PNG\r\n\x1a\n and then nothing of a PNG"));
    else if (kind == QLatin1String("bmp"))
        QVERIFY(write(iconBytes(Qt::red, "bmp")));
    else if (kind == QLatin1String("large"))
        QVERIFY(write(iconBytes(Qt::red, "png", 64)));
    else if (kind == QLatin1String("bomb"))
        QVERIFY(write(pngDeclaring(100000, 100000)));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(file));
    else
        QVERIFY(write(iconBytes(Qt::red) + QByteArray(MaxSiteIconBytes, '\0')));

    const SiteIconCache cache(m_dir->path());
    QVERIFY(cache.holdsAny() || kind == QLatin1String("fifo") || kind == QLatin1String("folder"));
    QVERIFY(cache.load(site).isNull());
}

void TestSiteIcons::namesEachSiteOnce_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("site");
    QTest::newRow("default port") << QStringLiteral("HTTP://Example.ORG/a") << QStringLiteral("http://example.org:80");
    QTest::newRow("https") << QStringLiteral("https://example.org") << QStringLiteral("https://example.org:443");
    QTest::newRow("own port") << QStringLiteral("http://example.org:8080/x") << QStringLiteral("http://example.org:8080");
    QTest::newRow("user info") << QStringLiteral("https://me:secret@example.org/")
                               << QStringLiteral("https://example.org:443");
    QTest::newRow("mailto") << QStringLiteral("mailto:me@example.org") << QString();
}

void TestSiteIcons::namesEachSiteOnce()
{
    QFETCH(QString, url);
    QFETCH(QString, site);
    QCOMPARE(IconSiteOf(QUrl(url)), site);
    const QString file = IconFileIn(QStringLiteral("/cache"), site);
    if (site.isEmpty()) {
        QVERIFY(file.isEmpty());
        return;
    }
    // Hashed: no host name, however odd, becomes a path.
    QVERIFY(file.startsWith(QStringLiteral("/cache/")));
    QVERIFY(file.endsWith(QStringLiteral(".png")));
    QVERIFY(!file.contains(QStringLiteral("example")));
    QVERIFY(file != IconFileIn(QStringLiteral("/cache"), site + QLatin1Char('1')));
}

void TestSiteIcons::cacheFollowsXdgCacheHome()
{
    const QByteArray old = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir->path()));
    const QString folder = IconCacheFolder();
    const SiteIconCache cache;
    if (old.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", old);
    QCOMPARE(folder, m_dir->path() + QStringLiteral("/tolvane/icons"));
    QCOMPARE(cache.folder(), folder);
    QString why;
    QVERIFY2(cache.store(QUrl(QStringLiteral("http://x.example/")), iconBytes(Qt::red), &why), qPrintable(why));
    QVERIFY(QFileInfo::exists(IconFileIn(folder, QStringLiteral("http://x.example:80"))));
}

// A cache folder that cannot be made (a file stands in its way): the icon
// is not kept, the reason names the folder, and nothing else is touched.
void TestSiteIcons::saysWhyItCannotWrite()
{
    const QString blocked = m_dir->filePath(QStringLiteral("blocked"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("not a folder") > 0);
    file.close();
    const SiteIconCache cache(blocked + QStringLiteral("/icons"));
    QString why;
    QVERIFY(!cache.store(QUrl(QStringLiteral("https://example.org/")), iconBytes(Qt::red), &why));
    QCOMPARE(why, QStringLiteral("cannot create %1/icons").arg(blocked));
    QCOMPARE(written(), QStringList{QStringLiteral("blocked")});
    QVERIFY(cache.load(QStringLiteral("https://example.org:443")).isNull());
    QVERIFY(!cache.holdsAny());
}

// A write that fails part way (as on a full disk) leaves the icon kept
// before, never a short file, and says why.
void TestSiteIcons::aFullDiskKeepsTheOldIcon()
{
    const QString folder = m_dir->filePath(QStringLiteral("icons"));
    const SiteIconCache cache(folder);
    QString why;
    QVERIFY2(cache.store(QUrl(QStringLiteral("https://example.org/")), iconBytes(Qt::red), &why), qPrintable(why));
    {
        const FileSizeLimit full(16);
        QVERIFY(!cache.store(QUrl(QStringLiteral("https://example.org/")), iconBytes(Qt::blue), &why));
    }
    QVERIFY2(why.startsWith(QStringLiteral("cannot write %1/").arg(folder)), qPrintable(why));
    const QImage kept = cache.load(QStringLiteral("https://example.org:443"));
    QVERIFY(!kept.isNull());
    QCOMPARE(kept.pixelColor(kept.width() / 2, kept.height() / 2), QColor(Qt::red));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestSiteIcons::leavesTheProcessesAllocationLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("none") << 0;
    QTest::newRow("the host's own") << 512;
    QTest::newRow("lower than ours") << 4;
}

// The limit an icon is decoded under is for the icon alone: the host's (or
// any program's) own is as it was afterwards, for every image it loads.
void TestSiteIcons::leavesTheProcessesAllocationLimit()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QFETCH(int, limit);
    const int before = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(limit);
    QString refusal;
    const QImage icon = DecodeSiteIcon(iconBytes(Qt::red, "png", 64), &refusal);
    const int after = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(before);
    QVERIFY2(!icon.isNull(), qPrintable(refusal));
    QCOMPARE(after, limit);
#else
    QSKIP("Qt 5 has no allocation limit");
#endif
}

QTEST_GUILESS_MAIN(TestSiteIcons)
#include "tst_siteicons.moc"

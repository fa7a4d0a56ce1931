// The browser extension's native messaging host, the real binary, fed the
// frames a browser sends and the ones an attacker would: every answer is a
// JSON object the browser can take, and nothing but a good add writes.
#include "iconcachelocation.h"
#include "linkfiles.h"
#include "linkvalues.h"
#include "siteiconbytes.h"
#include "siteiconimage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

// The browsers' limit on a host's message, and the host's on theirs.
constexpr qsizetype BrowserLimit = 1024 * 1024;
// A header of exactly RequestLimit is taken as a length, and the host then waits for the body. One
// more is refused with an error, as the broken-stream rows check.
constexpr quint32 RequestLimit = 1024 * 1024;

// A native messaging frame starts with a 32-bit length in the machine's byte order, and memcpy
// copies it in that order.
QByteArray header(quint32 length)
{
    QByteArray bytes(sizeof length, Qt::Uninitialized);
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

// The length is the size of the JSON bytes alone; the 4-byte prefix is not counted.
QByteArray frame(const QByteArray &json)
{
    return header(quint32(json.size())) + json;
}

QByteArray frame(const QJsonObject &request)
{
    // Compact JSON is used so that the frame length and the bytes sent are the message and nothing
    // more.
    return frame(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

QJsonObject addRequest(const QString &url, const QString &description)
{
    return {{QStringLiteral("command"), QStringLiteral("add")},
            {QStringLiteral("url"), url},
            {QStringLiteral("description"), description}};
}

// The icon's bytes travel as base64 text in "data", as JSON carries no raw bytes.
QJsonObject iconRequest(const QString &url, const QByteArray &bytes)
{
    return {{QStringLiteral("command"), QStringLiteral("icon")},
            {QStringLiteral("url"), url},
            {QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())}};
}

// init() always writes this URL to the list, so the host answers present:true. The tests send it
// after bad input to show the host still answers.
const QJsonObject hasExample{{QStringLiteral("command"), QStringLiteral("has")},
                             {QStringLiteral("url"), QStringLiteral("https://example.org/")}};

struct HostRun
{
    // exitCode stays -1 when the host did not start, was killed after the 30-second wait, or ended
    // other than by a normal exit.
    int exitCode = -1; // -1: it crashed or hung
    QList<QJsonObject> replies;
    // replySizes holds the body size of each reply in bytes, without the 4-byte prefix, for
    // comparing with BrowserLimit.
    QList<qsizetype> replySizes;
    // framesWhole turns false when the output ends inside a header or a body, or when a body is
    // not a JSON object.
    bool framesWhole = true; // the output was whole frames of JSON objects
    QByteArray err;
};

} // namespace

class TestNativeHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void addsThePageAndSaysItIsThere();
    void refusesADuplicateNamingTheLink();
    void keepsABarInsideAUrl();
    void echoesTheRequestId();
    void findsWithTheFilterRule();
    void findOverAMillionLinksAnswersItsFirstMatches();
    void findCutsItsAnswerToWhatTheBrowserTakes();
    void keepsThePagesIconForItsSite();
    void answersHostileMessagesAndWritesNothing_data();
    void answersHostileMessagesAndWritesNothing();
    void endsCleanlyOnABrokenStream_data();
    void endsCleanlyOnABrokenStream();

private:
    HostRun run(const QByteArray &input);
    // The cache path matches the XDG_CACHE_HOME that run() sets, so this is where the host keeps
    // the icons it accepts.
    QString iconFolder() const { return m_dir->filePath(QStringLiteral("cache/tolvane/icons")); }
    QStringList keptIcons() const { return QDir(iconFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    QString m_file;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Each test gets a fresh temporary folder and a list holding the anchor line and one link,
// "Example", at row 1.
void TestNativeHost::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("data/tolvane"))));
    m_file = m_dir->filePath(QStringLiteral("data/tolvane/VdTolvane.dat"));
    QVERIFY(writeAll(m_file, anchor() + "\r\nExample|https://example.org/\r\n"));
}

HostRun TestNativeHost::run(const QByteArray &input)
{
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The three XDG variables point data, configuration and cache into the temporary folder. The
    // host then reads and writes only the test's list and icons, and never the user's own.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir->filePath(QStringLiteral("cache")));
    host.setProcessEnvironment(environment);
    // As Chromium starts it: the caller's origin as the only argument.
    host.start(QStringLiteral(NATIVE_HOST_PATH), {QStringLiteral("chrome-extension://abc/")});
    HostRun result;
    if (!host.waitForStarted())
        return result;
    host.write(input);
    // Closing stdin gives the host end of input after the last frame. The "nothing" row expects it
    // to exit with 0 then.
    host.closeWriteChannel();
    // If the host does not finish within 30 seconds it is killed, and the result keeps exitCode
    // -1.
    if (!host.waitForFinished(30000)) {
        host.kill();
        host.waitForFinished();
        return result;
    }
    // A crash leaves exitCode at -1, so a crashed host can never pass for one that exited with 0.
    if (host.exitStatus() == QProcess::NormalExit)
        result.exitCode = host.exitCode();
    result.err = host.readAllStandardError();
    QByteArray out = host.readAllStandardOutput();
    // Each reply is read as a 4-byte length followed by that many bytes. mid() returns fewer bytes
    // when the output ends early, and the size check below catches that.
    while (!out.isEmpty()) {
        quint32 length = 0;
        if (out.size() < qsizetype(sizeof length)) {
            result.framesWhole = false;
            break;
        }
        std::memcpy(&length, out.constData(), sizeof length);
        const QByteArray json = out.mid(sizeof length, length);
        out.remove(0, qsizetype(sizeof length) + json.size());
        const QJsonDocument document = QJsonDocument::fromJson(json);
        // For example, a header of 100 followed by only 20 bytes gives a json size of 20, which is
        // not 100, so the output counts as broken.
        if (json.size() != qsizetype(length) || !document.isObject()) {
            result.framesWhole = false;
            break;
        }
        result.replies.append(document.object());
        result.replySizes.append(json.size());
    }
    return result;
}

// The first "has" answers present:false. The add, with blanks around the URL, answers ok and index
// 2, after the anchor at row 0 and Example at row 1. The second "has" finds the link with its
// description.
void TestNativeHost::addsThePageAndSaysItIsThere()
{
    const HostRun run = this->run(
        frame({{QStringLiteral("command"), QStringLiteral("has")}, {QStringLiteral("url"), QStringLiteral("https://qt.io/")}})
        + frame(addRequest(QStringLiteral(" https://qt.io/ "), QStringLiteral("Qt \u2014 home")))
        + frame({{QStringLiteral("command"), QStringLiteral("has")}, {QStringLiteral("url"), QStringLiteral("https://qt.io/")}}));
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.framesWhole);
    QCOMPARE(run.replies.size(), 3);
    QCOMPARE(run.replies[0].value(QStringLiteral("present")), QJsonValue(false));
    QCOMPARE(run.replies[1].value(QStringLiteral("ok")), QJsonValue(true));
    QCOMPARE(run.replies[1].value(QStringLiteral("index")), QJsonValue(2));
    QCOMPARE(run.replies[2].value(QStringLiteral("present")), QJsonValue(true));
    QCOMPARE(run.replies[2][QStringLiteral("existing")][QStringLiteral("description")],
             QJsonValue(QStringLiteral("Qt \u2014 home")));
    // The new line is appended with the URL trimmed, the description in UTF-8 and a CRLF ending.
    // The line already in the list is left as it was.
    QCOMPARE(readAll(m_file), anchor() + "\r\nExample|https://example.org/\r\nQt \xE2\x80\x94 home|https://qt.io/\r\n");
    // Nothing may be written to stderr on a normal run.
    QVERIFY2(run.err.isEmpty(), run.err.constData());
}

void TestNativeHost::refusesADuplicateNamingTheLink()
{
    const QByteArray before = readAll(m_file);
    const HostRun run = this->run(frame(addRequest(QStringLiteral("https://example.org/"), QStringLiteral("Again"))));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.replies.size(), 1);
    const QJsonObject reply = run.replies[0];
    // A duplicate URL is refused by name: the error quotes the existing description, "existing"
    // gives its row, and the file stays byte for byte the same.
    QCOMPARE(reply.value(QStringLiteral("ok")), QJsonValue(false));
    QVERIFY2(reply.value(QStringLiteral("error")).toString().contains(QStringLiteral("already in the list as \"Example\"")),
             qPrintable(reply.value(QStringLiteral("error")).toString()));
    QCOMPARE(reply[QStringLiteral("existing")][QStringLiteral("index")], QJsonValue(1));
    QCOMPARE(readAll(m_file), before);
}

void TestNativeHost::keepsABarInsideAUrl()
{
    // The first "|" ends the description: one in the URL is the URL's.
    const QString url = QStringLiteral("https://x.example/?q=a|b");
    // Searching for "a|b" finds the link whole, with "Bar" as its description, which shows the
    // stored line was split at its first bar.
    const HostRun run = this->run(frame(addRequest(url, QStringLiteral("Bar")))
                                  + frame({{QStringLiteral("command"), QStringLiteral("find")},
                                           {QStringLiteral("text"), QStringLiteral("a|b")}}));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.replies.size(), 2);
    QCOMPARE(run.replies[0].value(QStringLiteral("ok")), QJsonValue(true));
    const QJsonArray links = run.replies[1].value(QStringLiteral("links")).toArray();
    QCOMPARE(links.size(), 1);
    QCOMPARE(links[0][QStringLiteral("url")], QJsonValue(url));
    QCOMPARE(links[0][QStringLiteral("description")], QJsonValue(QStringLiteral("Bar")));
}

void TestNativeHost::echoesTheRequestId()
{
    QJsonObject asNumber = hasExample;
    asNumber.insert(QStringLiteral("id"), 42);
    QJsonObject asString = hasExample;
    asString.insert(QStringLiteral("id"), QStringLiteral("popup-7"));
    QJsonObject asObject = hasExample;
    asObject.insert(QStringLiteral("id"), QJsonObject{{QStringLiteral("a"), 1}});
    // A number or a string id is echoed back. An object id is dropped, and the request is still
    // answered.
    const HostRun run = this->run(frame(asNumber) + frame(asString) + frame(asObject));
    QCOMPARE(run.replies.size(), 3);
    QCOMPARE(run.replies[0].value(QStringLiteral("id")), QJsonValue(42));
    QCOMPARE(run.replies[1].value(QStringLiteral("id")), QJsonValue(QStringLiteral("popup-7")));
    QVERIFY(!run.replies[2].contains(QStringLiteral("id")));
    QCOMPARE(run.replies[2].value(QStringLiteral("present")), QJsonValue(true));
}

void TestNativeHost::findsWithTheFilterRule()
{
    // The list holds the anchor at row 0 and five links at rows 1 to 5. Row 3 has an empty
    // description, and row 5 holds a script URL.
    QVERIFY(writeAll(m_file, anchor() + "\r\n"
                                 + "Qt documentation|https://doc.qt.io/\r\nCaf\xC3\xA9 menu|https://cafe.example/\r\n"
                                   "|https://bare.example/qt\r\nNo scheme|example.org/caf\xC3\xA9\r\n"
                                   "Hand-edited|javascript:alert(1)\r\n"));
    // "QT" matches without regard to case, in a description at row 1 and in the URL of row 3.
    // "CAFÉ" folds a non-ASCII letter too, and matches rows 2 and 4.
    const HostRun run = this->run(
        frame({{QStringLiteral("command"), QStringLiteral("find")}, {QStringLiteral("text"), QStringLiteral("QT")}})
        + frame({{QStringLiteral("command"), QStringLiteral("find")}, {QStringLiteral("text"), QStringLiteral("CAF\u00c9")}})
        + frame({{QStringLiteral("command"), QStringLiteral("find")}, {QStringLiteral("limit"), 2}})
        + frame({{QStringLiteral("command"), QStringLiteral("find")}}));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.replies.size(), 4);
    const QJsonArray qt = run.replies[0].value(QStringLiteral("links")).toArray();
    QCOMPARE(qt.size(), 2);
    QCOMPARE(qt[0][QStringLiteral("index")], QJsonValue(1));
    QCOMPARE(qt[1][QStringLiteral("url")], QJsonValue(QStringLiteral("https://bare.example/qt")));
    // "open" carries the URL in the form Jump would open it, as UrlToOpen in the value tests gives
    // it.
    QCOMPARE(qt[0][QStringLiteral("open")], QJsonValue(QStringLiteral("https://doc.qt.io/")));
    QCOMPARE(run.replies[1].value(QStringLiteral("links")).toArray().size(), 2);
    // No text: every link, the first ones up to the limit.
    QCOMPARE(run.replies[2].value(QStringLiteral("links")).toArray().size(), 2);
    // With no text every row counts, the anchor row included: total is 6, and all[4] and all[5]
    // are rows 4 and 5.
    QCOMPARE(run.replies[2].value(QStringLiteral("total")), QJsonValue(6));
    // Opened as Jump opens them: a bare name as a web address, a script never.
    const QJsonArray all = run.replies[3].value(QStringLiteral("links")).toArray();
    QCOMPARE(all[4][QStringLiteral("open")], QJsonValue(QStringLiteral("http://example.org/caf%C3%A9")));
    QVERIFY(!all[5].toObject().contains(QStringLiteral("open")));
    QVERIFY(all[5][QStringLiteral("unopenable")].toString().contains(QStringLiteral("javascript:")));
}

void TestNativeHost::findOverAMillionLinksAnswersItsFirstMatches()
{
    QByteArray big = anchor() + "\r\n";
    // About fifty megabytes are reserved up front, so building a million lines does not reallocate
    // over and over.
    big.reserve(50 * 1000 * 1000);
    for (int i = 1; i < 1000000; ++i)
        big += "Link " + QByteArray::number(i) + "|https://example.org/" + QByteArray::number(i) + "\r\n";
    QVERIFY(writeAll(m_file, big));
    const HostRun run = this->run(frame(
        {{QStringLiteral("command"), QStringLiteral("find")}, {QStringLiteral("text"), QStringLiteral("example.org")},
         {QStringLiteral("limit"), 1000}}));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.replies.size(), 1);
    // total counts every match, 999999 of them. links holds the first 1000 in file order, so
    // links[999] is row 1000, "Link 1000".
    QCOMPARE(run.replies[0].value(QStringLiteral("total")), QJsonValue(999999));
    const QJsonArray links = run.replies[0].value(QStringLiteral("links")).toArray();
    QCOMPARE(links.size(), 1000);
    QCOMPARE(links[0][QStringLiteral("index")], QJsonValue(1));
    QCOMPARE(links[999][QStringLiteral("description")], QJsonValue(QStringLiteral("Link 1000")));
}

void TestNativeHost::findCutsItsAnswerToWhatTheBrowserTakes()
{
    // Each link is about 30 KB of JSON once its accents are escaped: a
    // thousand of them would be 30 MB.
    QByteArray lines = anchor() + "\r\n";
    // Each '"' becomes two bytes once it is escaped in JSON, so every description grows well
    // beyond its 15000 bytes on the wire.
    const QByteArray description = QByteArray(10000, 'a') + QByteArray(5000, '"');
    for (int i = 1; i <= 1000; ++i)
        lines += description + "|https://example.org/" + QByteArray::number(i) + "\r\n";
    // A hand-edited URL longer than any typed one: counted, never cut.
    lines += "Long|https://example.org/" + QByteArray(300000, 'u') + "\r\n";
    QVERIFY(writeAll(m_file, lines));
    const HostRun run = this->run(frame(
        {{QStringLiteral("command"), QStringLiteral("find")}, {QStringLiteral("text"), QStringLiteral("example.org")},
         {QStringLiteral("limit"), 1000}}));
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.framesWhole);
    QCOMPARE(run.replies.size(), 1);
    // The host stops adding links before the body passes BrowserLimit, though the limit asked for
    // 1000. It keeps more than 10 links and cuts none of them, as the whole first description
    // shows.
    QVERIFY2(run.replySizes[0] <= BrowserLimit, qPrintable(QString::number(run.replySizes[0])));
    // The 1001st match, the long URL, is counted in total, but with a limit of 1000 it is never
    // among the links.
    QCOMPARE(run.replies[0].value(QStringLiteral("total")), QJsonValue(1001));
    const QJsonArray links = run.replies[0].value(QStringLiteral("links")).toArray();
    QVERIFY(links.size() > 10);
    QVERIFY(links.size() < 1000);
    QCOMPARE(links[0][QStringLiteral("description")], QJsonValue(QString::fromLatin1(description)));
}

// The popup hands the icon of a page it added, or found in the list: kept
// for the page's site, made a small PNG of ours, whatever it came as.
void TestNativeHost::keepsThePagesIconForItsSite()
{
    // The icon arrives as ICO, 48 pixels square. The host must turn it into a PNG no larger than
    // SiteIconSide on either side.
    const QByteArray ico = encodedImage(filledImage(48, 48, Qt::green), "ico");
    QVERIFY(!ico.isEmpty());
    const HostRun run = this->run(frame(addRequest(QStringLiteral("https://qt.io/docs"), QStringLiteral("Qt")))
                                  + frame(iconRequest(QStringLiteral("https://qt.io/docs"), ico))
                                  + frame(iconRequest(QStringLiteral("https://example.org/"), iconBytes(Qt::blue))));
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.framesWhole);
    QCOMPARE(run.replies.size(), 3);
    QCOMPARE(run.replies[1].value(QStringLiteral("ok")), QJsonValue(true));
    QCOMPARE(run.replies[2].value(QStringLiteral("ok")), QJsonValue(true));
    // The two icons are kept as two files, one for each site.
    QCOMPARE(keptIcons().size(), 2);

    // One site, whatever page of it: the file the dialog reads for it.
    const QString qtIcon = IconFileIn(iconFolder(), IconSiteOf(QUrl(QStringLiteral("https://qt.io:443/other"))));
    QImage kept;
    QVERIFY(kept.load(qtIcon, "PNG"));
    QVERIFY(kept.width() <= SiteIconSide && kept.height() <= SiteIconSide);
    QCOMPARE(kept.pixelColor(kept.width() / 2, kept.height() / 2), QColor(Qt::green));
    QVERIFY(readAll(qtIcon).startsWith("\x89PNG"));
    // The example.org icon is kept because init() put that page in the list.
    QVERIFY(kept.load(IconFileIn(iconFolder(), IconSiteOf(QUrl(QStringLiteral("https://example.org/")))), "PNG"));
    QCOMPARE(kept.pixelColor(0, 0), QColor(Qt::blue));
    QVERIFY2(run.err.isEmpty(), run.err.constData());
}

void TestNativeHost::answersHostileMessagesAndWritesNothing_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("error"); // a part of the answer's error

    // add and icon build bare JSON bodies, and the test slot frames each of them.
    const auto add = [](const QString &url, const QString &description) {
        return QJsonDocument(addRequest(url, description)).toJson(QJsonDocument::Compact);
    };
    QTest::newRow("not JSON") << QByteArray("add https://x.example/") << QStringLiteral("not a JSON object");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("not a JSON object");
    QTest::newRow("JSON cut short") << QByteArray("{\"command\":\"add\",\"url\":\"https://x.exa")
                                    << QStringLiteral("not a JSON object");
    QTest::newRow("not UTF-8") << QByteArray("{\"command\":\"add\",\"url\":\"https://x.example/\xff\"}")
                               << QStringLiteral("not UTF-8");
    QTest::newRow("overlong UTF-8 slash") << QByteArray("{\"command\":\"add\",\"url\":\"https:\xc0\xaf/x\"}")
                                          << QStringLiteral("not UTF-8");
    QTest::newRow("an array") << QByteArray("[\"add\",\"https://x.example/\"]") << QStringLiteral("not a JSON object");
    QTest::newRow("a string") << QByteArray("\"add\"") << QStringLiteral("not a JSON object");
    QTest::newRow("a number") << QByteArray("12") << QStringLiteral("not a JSON object");
    // A million nested brackets are answered like any other non-object, and the probe that follows
    // still gets its answer.
    QTest::newRow("nested a million deep") << QByteArray(1000000, '[') << QStringLiteral("not a JSON object");
    QTest::newRow("no command") << QByteArray("{\"url\":\"https://x.example/\"}") << QStringLiteral("no \"command\"");
    // A command that is not a string counts the same as no command at all.
    QTest::newRow("command a number") << QByteArray("{\"command\":1}") << QStringLiteral("no \"command\"");
    QTest::newRow("unknown command") << QByteArray("{\"command\":\"rm\",\"url\":\"https://example.org/\"}")
                                     << QStringLiteral("Unknown command \"rm\"");
    QTest::newRow("url a number") << QByteArray("{\"command\":\"add\",\"url\":5}") << QStringLiteral("\"url\" must be a string");
    QTest::newRow("url missing") << QByteArray("{\"command\":\"add\",\"description\":\"x\"}") << QStringLiteral("no \"url\"");
    // A null url is refused as not a string, while a missing url is refused as absent.
    QTest::newRow("url null") << QByteArray("{\"command\":\"has\",\"url\":null}") << QStringLiteral("\"url\" must be a string");
    QTest::newRow("description an array") << QByteArray("{\"command\":\"add\",\"url\":\"https://x/\",\"description\":[]}")
                                          << QStringLiteral("\"description\" must be a string");
    QTest::newRow("text an object") << QByteArray("{\"command\":\"find\",\"text\":{}}") << QStringLiteral("\"text\" must be a string");
    QTest::newRow("limit a string") << QByteArray("{\"command\":\"find\",\"limit\":\"5\"}") << QStringLiteral("\"limit\" must be");
    // A limit that is not a number, is negative or is far too large is refused, not clamped.
    QTest::newRow("limit huge") << QByteArray("{\"command\":\"find\",\"limit\":1e300}") << QStringLiteral("\"limit\" must be");
    QTest::newRow("limit negative") << QByteArray("{\"command\":\"find\",\"limit\":-1}") << QStringLiteral("\"limit\" must be");
    QTest::newRow("NUL in the URL") << add(QStringLiteral("https://x.example/") + QChar(0) + QStringLiteral("y"), QStringLiteral("t"))
                                    << QStringLiteral("U+0000");
    QTest::newRow("NUL in the title") << add(QStringLiteral("https://x.example/"), QStringLiteral("a") + QChar(0))
                                      << QStringLiteral("U+0000");
    // Written as it is, the line break would start a second list line holding its own "Evil" link.
    // The same holds for the CRLF in the title two rows below.
    QTest::newRow("line break in the URL") << add(QStringLiteral("https://x.example/\nEvil|https://evil.example/"), QStringLiteral("t"))
                                           << QStringLiteral("line break");
    QTest::newRow("line break in the title") << add(QStringLiteral("https://x.example/"), QStringLiteral("a\r\nEvil|https://evil/"))
                                             << QStringLiteral("line break");
    // A bar in the title would move the point where the stored line splits into description and
    // URL.
    QTest::newRow("bar in the title") << add(QStringLiteral("https://x.example/"), QStringLiteral("a|https://evil.example/"))
                                      << QStringLiteral("\"|\"");
    QTest::newRow("escape sequence in the title") << add(QStringLiteral("https://x.example/"), QStringLiteral("\x1b]0;owned\x07"))
                                                  << QStringLiteral("U+001B");
    QTest::newRow("a million-character title") << add(QStringLiteral("https://x.example/"), QString(1000000, QLatin1Char('t')))
                                               << QStringLiteral("too long");
    QTest::newRow("an empty URL") << add(QString(), QStringLiteral("t")) << QStringLiteral("needs a URL");
    QTest::newRow("javascript:") << add(QStringLiteral("javascript:alert(1)"), QStringLiteral("t"))
                                 << QStringLiteral("cannot be added");
    QTest::newRow("an option for the opener") << add(QStringLiteral("--help"), QStringLiteral("t"))
                                              << QStringLiteral("must not start with \"-\"");
    const auto icon = [](const QString &url, const QByteArray &bytes) {
        return QJsonDocument(iconRequest(url, bytes)).toJson(QJsonDocument::Compact);
    };
    const QString page = QStringLiteral("https://example.org/");
    // The data is one byte over MaxSiteIconBytes, and the message gives that limit as 256 KiB.
    QTest::newRow("icon too many bytes") << icon(page, QByteArray(MaxSiteIconBytes + 1, 'x'))
                                         << QStringLiteral("not kept: more than 256 KiB");
    QTest::newRow("icon data not base64")
        << QByteArray("{\"command\":\"icon\",\"url\":\"https://example.org/\",\"data\":\"iVBOR*w0KGgo=\"}")
        << QStringLiteral("not kept: \"data\" is not base64");
    QTest::newRow("icon data a number") << QByteArray("{\"command\":\"icon\",\"url\":\"https://example.org/\",\"data\":7}")
                                        << QStringLiteral("\"data\" must be a string");
    QTest::newRow("icon data missing") << QByteArray("{\"command\":\"icon\",\"url\":\"https://example.org/\"}")
                                       << QStringLiteral("no \"data\"");
    QTest::newRow("icon empty") << icon(page, QByteArray()) << QStringLiteral("not kept: icon refused: empty");
    QTest::newRow("icon not a picture") << icon(page, QByteArray("<html><body>hello</body></html>"))
                                        << QStringLiteral("not kept: icon refused: markup");
    QTest::newRow("icon SVG") << icon(page, SvgIcon) << QStringLiteral("not kept: icon refused: markup (SVG");
    QTest::newRow("icon PNG cut short") << icon(page, truncatedPng())
                                        << QStringLiteral("not kept: icon refused: cannot be decoded");
    // The image is refused by the size its header declares; no decoded image is checked.
    QTest::newRow("icon decompression bomb") << icon(page, pngDeclaring(100000, 100000))
                                             << QStringLiteral("not kept: icon refused: declares 100000x100000 pixels");
    QTest::newRow("icon zero size") << icon(page, pngDeclaring(0, 0)) << QStringLiteral("not kept: icon refused: ");
    QTest::newRow("icon of a page not in the list") << icon(QStringLiteral("https://elsewhere.example/"), iconBytes(Qt::red))
                                                    << QStringLiteral("not in the list");
    // A file: URL is refused like any page that is not in the list, so no icon is kept for it.
    QTest::newRow("icon of a file: page") << icon(QStringLiteral("file:///etc/passwd"), iconBytes(Qt::red))
                                          << QStringLiteral("not in the list");
    // The JSON escape makes a lone high surrogate, which the add refuses.
    QTest::newRow("a lone surrogate") << QByteArray("{\"command\":\"add\",\"url\":\"https://x.example/\",\"description\":\"\\ud800\"}")
                                      << QStringLiteral("cannot");
}

void TestNativeHost::answersHostileMessagesAndWritesNothing()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, error);
    const QByteArray before = readAll(m_file);
    // A good question after the bad one shows the host still answers.
    const HostRun run = this->run(frame(message) + frame(hasExample));
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.framesWhole);
    QCOMPARE(run.replies.size(), 2);
    const QJsonObject reply = run.replies[0];
    QCOMPARE(reply.value(QStringLiteral("ok")), QJsonValue(false));
    const QString said = reply.value(QStringLiteral("error")).toString();
    QVERIFY2(said.contains(error), qPrintable(said));
    // The error answer also stays under the browser's limit, even for a message of a million
    // characters.
    QVERIFY(run.replySizes[0] < BrowserLimit);
    QCOMPARE(run.replies[1].value(QStringLiteral("present")), QJsonValue(true));
    // Neither the list file nor the icon folder may change, whatever the message was.
    QCOMPARE(readAll(m_file), before);
    QCOMPARE(keptIcons(), QStringList());
    // What the browser sent is the user's browsing: not logged.
    QVERIFY2(run.err.isEmpty(), run.err.constData());
}

void TestNativeHost::endsCleanlyOnABrokenStream_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    // An empty error means any replies that come must all be ok:true. Otherwise the last reply
    // must hold that error.
    QTest::addColumn<QString>("error"); // the last answer's error; empty: no answer

    // Input that ends before any frame is a clean end, with exit code 0 and no reply.
    QTest::newRow("nothing") << QByteArray() << 0 << QString();
    // A header cut short, or a body cut short, ends the host with exit code 1 and no error reply.
    QTest::newRow("length cut short") << QByteArray("\x10\x00", 2) << 1 << QString();
    QTest::newRow("message cut short") << header(100) + QByteArray("{\"command\":") << 1 << QString();
    QTest::newRow("cut after a good one") << frame(hasExample) + header(40) << 1 << QString();
    // A length of exactly RequestLimit is taken as a length, so the host waits for a body that
    // never comes and exits with 1.
    QTest::newRow("length at the limit, body missing") << header(RequestLimit) << 1 << QString();
    // One byte over the limit is answered with an error and then the host exits with 1. The 64
    // bytes after the header are never read as a message.
    QTest::newRow("one byte over the limit") << header(RequestLimit + 1) + QByteArray(64, 'x') << 1
                                             << QStringLiteral("over the limit of 1048576 bytes");
    QTest::newRow("4 GiB") << header(0xFFFFFFFFu) << 1 << QStringLiteral("A message of 4294967295 bytes");
    // Whatever follows a refused length is never read as a message.
    QTest::newRow("an add hidden after a refused length")
        << header(RequestLimit + 1) + frame(addRequest(QStringLiteral("https://evil.example/"), QStringLiteral("x"))) << 1
        << QStringLiteral("over the limit");
}

void TestNativeHost::endsCleanlyOnABrokenStream()
{
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    const QByteArray before = readAll(m_file);
    const HostRun run = this->run(input);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.framesWhole);
    // "cut after a good one" has a reply for its full frame, and that reply must be ok:true like
    // any other.
    if (error.isEmpty()) {
        for (const QJsonObject &reply : run.replies)
            QCOMPARE(reply.value(QStringLiteral("ok")), QJsonValue(true));
    } else {
        QVERIFY(!run.replies.isEmpty());
        QVERIFY2(run.replies.last().value(QStringLiteral("error")).toString().contains(error),
                 qPrintable(run.replies.last().value(QStringLiteral("error")).toString()));
    }
    // No row may change the list, not even the add framed after a refused length.
    QCOMPARE(readAll(m_file), before);
}

QTEST_GUILESS_MAIN(TestNativeHost)
#include "tst_nativehost.moc"

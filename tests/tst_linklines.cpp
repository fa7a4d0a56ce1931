// A line read at random is the one read in order: only every 32nd line's
// start is kept, so each read in another order is found again from the
// nearest one, across every kind of line end, before and after edits.
#include "linklines.h"

#include <QTest>

namespace {

using ByteList = QList<QByteArray>;

QByteArray bytesOf(std::string_view view)
{
    return QByteArray(view.data(), qsizetype(view.size()));
}

// `count` lines "description N|url N", or just "url N" at every `noBar`th,
// one of a few lengths, ended in turn by each of `ends`.
QByteArray fileOf(int count, const QList<QByteArray> &ends, int noBar, ByteList *lines)
{
    QByteArray content;
    for (int i = 0; i < count; ++i) {
        QByteArray line = QByteArray("http://example.com/").append(QByteArray::number(i)).append(QByteArray(i % 7, 'x'));
        if (i % noBar != 0)
            line.prepend(QByteArray("description ").append(QByteArray::number(i)).append('|'));
        lines->append(line);
        content.append(line).append(ends.at(i % ends.size()));
    }
    return content;
}

// The lines read from the last to the first, each with where its "|" stands.
ByteList readBackwards(const LinkLines &lines, QList<qsizetype> *separators)
{
    ByteList read;
    for (qsizetype i = lines.count() - 1; i >= 0; --i) {
        read.prepend(bytesOf(lines.at(i)));
        const size_t separator = lines.separatorAt(i);
        separators->prepend(separator == std::string_view::npos ? -1 : qsizetype(separator));
    }
    return read;
}

QList<qsizetype> separatorsOf(const ByteList &lines)
{
    QList<qsizetype> separators;
    for (const QByteArray &line : lines)
        separators.append(line.indexOf('|'));
    return separators;
}

} // namespace

class TestLinkLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAnyLineInAnyOrder_data();
    void readsAnyLineInAnyOrder();
};

void TestLinkLines::readsAnyLineInAnyOrder_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<ByteList>("expected");

    ByteList lines;
    QByteArray content = fileOf(200, {"\r\n"}, 50, &lines);
    QTest::newRow("CR LF, some lines without \"|\"") << content << lines;
    lines.clear();
    content = fileOf(150, {"\r\n", "\n", "\r", "\n\r"}, 9, &lines);
    // "\n\r" is an LF, then an empty line ended by a lone CR.
    ByteList withEmpty;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        withEmpty.append(lines.at(i));
        if (i % 4 == 3)
            withEmpty.append(QByteArray());
    }
    QTest::newRow("every line end, empty lines among them") << content << withEmpty;
    lines.clear();
    content = fileOf(70, {"\n"}, 3, &lines);
    content.chop(1);
    QTest::newRow("last line without an end") << content << lines;
    lines.clear();
    content = fileOf(65, {"\r"}, 2, &lines);
    QTest::newRow("lone CRs, the last one ending the file") << content << lines;
    lines.clear();
    content = fileOf(40, {"\r\n"}, 4, &lines);
    // A "|" further in than a 16-bit offset reaches.
    const QByteArray longLine = QByteArray(70000, 'd') + "|http://far/";
    lines.insert(35, longLine);
    content.insert(content.indexOf(lines.at(36)), longLine + "\r\n");
    QTest::newRow("a \"|\" 70,000 bytes into its line") << content << lines;
}

void TestLinkLines::readsAnyLineInAnyOrder()
{
    QFETCH(QByteArray, content);
    QFETCH(ByteList, expected);

    LinkLines lines = LinkLines::split(content);
    QList<qsizetype> separators;
    QCOMPARE(readBackwards(lines, &separators), expected);
    QCOMPARE(separators, separatorsOf(expected));

    // Pieces that begin between two kept starts.
    lines.removeAt(33);
    expected.removeAt(33);
    lines.insert(40, "new|http://new/");
    expected.insert(40, "new|http://new/");
    lines.removeAt(0);
    expected.removeAt(0);
    separators.clear();
    QCOMPARE(readBackwards(lines, &separators), expected);
    QCOMPARE(separators, separatorsOf(expected));

    ByteList inOrder;
    separators.clear();
    lines.forEach([&](std::string_view line, size_t separator) {
        inOrder.append(bytesOf(line));
        separators.append(separator == std::string_view::npos ? -1 : qsizetype(separator));
    });
    QCOMPARE(inOrder, expected);
    QCOMPARE(separators, separatorsOf(expected));
}

QTEST_GUILESS_MAIN(TestLinkLines)
#include "tst_linklines.moc"

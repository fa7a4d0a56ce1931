// libFuzzer target: any bytes as a links file go through load, save and load
// again. The second load must give the same entries, and saving those the
// same bytes; nothing may crash or trip a sanitizer.
#include "linkfile.h"
#include "linkstore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray readBack(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

bool sameEntries(const LinkEntries &a, const LinkEntries &b)
{
    if (a.urls.count() != b.urls.count() || a.utf8Bom != b.utf8Bom || a.encoding != b.encoding)
        return false;
    for (qsizetype i = 0; i < a.urls.count(); ++i) {
        if (a.descriptions.at(i) != b.descriptions.at(i) || a.urls.at(i) != b.urls.at(i))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every save syncs the file and its folder: in memory (tmpfs) that costs
    // nothing, so the fuzzer runs hundreds of times more inputs a second.
    static const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                     : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/tolvane-fuzz-XXXXXX"));
    const QString fileName = dir.filePath(QStringLiteral("VdTolvane.dat"));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    LinkEntries first;
    QString error;
    if (!LoadLinks(fileName, &first, &error))
        std::abort(); // a regular file within the limit always loads
    if (!SaveLinkEntries(fileName, first.descriptions, first.urls, first.utf8Bom, &error))
        std::abort();
    const QByteArray saved = readBack(fileName);

    LinkEntries second;
    if (!LoadLinks(fileName, &second, &error) || !sameEntries(first, second))
        std::abort();
    if (!SaveLinkEntries(fileName, second.descriptions, second.urls, second.utf8Bom, &error))
        std::abort();
    if (readBack(fileName) != saved)
        std::abort();
    return 0;
}

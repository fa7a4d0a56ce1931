#include "siteiconimage.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QList>

namespace {

// What the decoders may allocate for one image, in MB; a 1024 square in
// 32-bit colour needs 4.
constexpr int AllocationLimitMb = 16;

bool isMarkup(const QByteArray &bytes)
{
    // An SVG, an HTML error page: text starting with '<', perhaps after a
    // byte order mark and blanks.
    QByteArray start = bytes.left(256);
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    start = start.trimmed();
    return start.startsWith('<');
}

// The decoders' allocation limit is the process's (the host's, for every
// image any package loads): lowered only while an icon is read, never
// raised, and put back.
class AllocationLimit
{
public:
    AllocationLimit()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        m_old = QImageReader::allocationLimit();
        if (m_old == 0 || m_old > AllocationLimitMb)
            QImageReader::setAllocationLimit(AllocationLimitMb);
#endif
    }
    ~AllocationLimit()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        QImageReader::setAllocationLimit(m_old);
#endif
    }
    AllocationLimit(const AllocationLimit &) = delete;
    AllocationLimit &operator=(const AllocationLimit &) = delete;

private:
    int m_old = 0;
};

// The format the first bytes name, from the kinds taken, or empty. Told by
// its signature here, so that no other image plugin installed (a desktop may
// have dozens) ever looks at a stranger's bytes.
QByteArray formatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (bytes.startsWith("BM"))
        return "bmp";
    if (bytes.startsWith(QByteArray("\0\0\1\0", 4)))
        return "ico";
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "webp";
    return {};
}

QImage decode(const QByteArray &bytes, const QList<QByteArray> &formats, int largestSide, QString *refusal)
{
    const auto refuse = [refusal](const QString &why) {
        *refusal = why;
        return QImage();
    };
    if (bytes.isEmpty())
        return refuse(QStringLiteral("empty, no image"));
    if (bytes.size() > MaxSiteIconBytes)
        return refuse(QStringLiteral("more than %1 KiB").arg(MaxSiteIconBytes / 1024));
    if (isMarkup(bytes))
        return refuse(QStringLiteral("markup (SVG or HTML), not an image of a kind taken"));

    const QByteArray format = formatOf(bytes);
    if (!formats.contains(format))
        return refuse(QStringLiteral("not an image of a kind taken (%1)").arg(QString::fromLatin1(formats.join(", "))));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    const QSize declared = reader.size();
    if (!declared.isValid())
        return refuse(QStringLiteral("its size cannot be read"));
    if (declared.isEmpty())
        return refuse(QStringLiteral("declares %1x%2 pixels, no image").arg(declared.width()).arg(declared.height()));
    if (declared.width() > largestSide || declared.height() > largestSide)
        return refuse(QStringLiteral("declares %1x%2 pixels, more than %3 on a side")
                          .arg(declared.width())
                          .arg(declared.height())
                          .arg(largestSide));

    QImage image;
    const AllocationLimit limit;
    if (!reader.read(&image) || image.isNull())
        return refuse(QStringLiteral("cannot be decoded: %1").arg(reader.errorString()));
    // A decoder that went past what the file declared is not believed.
    if (image.width() > largestSide || image.height() > largestSide)
        return refuse(QStringLiteral("decodes larger than it declares"));
    if (image.width() > SiteIconSide || image.height() > SiteIconSide)
        image = image.scaled(SiteIconSide, SiteIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32);
}

QList<QByteArray> takenFormats()
{
    QList<QByteArray> formats = {"png", "ico", "gif", "jpeg", "bmp"};
    if (QImageReader::supportedImageFormats().contains("webp"))
        formats.append("webp");
    return formats;
}

} // namespace

QImage DecodeSiteIcon(const QByteArray &bytes, QString *refusal)
{
    static const QList<QByteArray> formats = takenFormats();
    return decode(bytes, formats, MaxDeclaredIconSide, refusal);
}

QImage DecodeCachedIcon(const QByteArray &bytes, QString *refusal)
{
    return decode(bytes, {"png"}, SiteIconSide, refusal);
}

QByteArray SiteIconPng(const QImage &icon)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(icon))
        return {};
    return png;
}

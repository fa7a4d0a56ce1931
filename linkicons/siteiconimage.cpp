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

void limitAllocations()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The limit is the process's: lowered, never raised.
    const int limit = QImageReader::allocationLimit();
    if (limit == 0 || limit > AllocationLimitMb)
        QImageReader::setAllocationLimit(AllocationLimitMb);
#endif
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

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        return refuse(QStringLiteral("not an image"));
    if (!formats.contains(format))
        return refuse(QStringLiteral("a %1 image, not of a kind taken").arg(QString::fromLatin1(format)));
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

    limitAllocations();
    QImage image;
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
    QList<QByteArray> formats = {"png", "ico", "gif", "jpeg", "jpg", "bmp"};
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

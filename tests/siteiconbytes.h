#pragma once

// Icons as a site may serve them, good and hostile, made by the tests
// themselves.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtEndian>

inline QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

inline QImage filledImage(int width, int height, const QColor &color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

inline QByteArray iconBytes(const QColor &color, const char *format = "png", int side = 16)
{
    return encodedImage(filledImage(side, side, color), format);
}

// A PNG whose header declares `width` x `height` pixels over the pixels of
// a small one: what a decompression bomb looks like before it is decoded.
inline QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray png = iconBytes(Qt::red);
    // The signature (8), the IHDR chunk's length (4) and type (4), then
    // width and height; the chunk's CRC covers type and data (17 bytes).
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    quint32 crc = 0xFFFFFFFFu;
    for (int at = 12; at < 12 + 17; ++at) {
        crc ^= quint8(png.at(at));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    qToBigEndian(crc ^ 0xFFFFFFFFu, png.data() + 29);
    return png;
}

// A PNG of noise, so that it does not compress to nothing, cut in half.
inline QByteArray truncatedPng()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    // Seeded: the same bytes on every run.
    QRandomGenerator noise(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, noise.generate() | 0xFF000000u);
    }
    const QByteArray png = encodedImage(image, "png");
    return png.left(png.size() / 2);
}

inline const QByteArray SvgIcon = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" "
                                  "height=\"16\"><rect width=\"16\" height=\"16\" fill=\"red\"/></svg>\n";

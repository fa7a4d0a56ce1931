#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

// The links file holds bytes, not text. For display, a value that is valid
// UTF-8 is read as UTF-8 and anything else as Windows-1252, the code page such
// files were first written in. What the user types is stored as UTF-8.
QString DecodeLinkText(std::string_view bytes);
QByteArray EncodeLinkText(const QString &text);

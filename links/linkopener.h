#pragma once

#include "linktext.h"

#include <QString>
#include <QUrl>

#include <string_view>

// The URL that a link's value may be opened as, or an empty QUrl with the
// reason in plain words. A value without a scheme ("example.com") is taken
// as a web address, as a browser's address bar would; an absolute path is a
// local file. Refused: an empty value, a leading "-" (it would reach the
// desktop's handler as an option), and javascript: and data: URLs, which run
// or carry content instead of naming a page.
QUrl UrlToOpen(std::string_view value, QString *reason, LinkEncoding encoding = LinkEncoding::Utf8);

// Hands the value to the desktop's default handler (no shell involved).
// Returns false with a message when it is refused or the handler fails.
bool OpenLink(std::string_view value, QString *error, LinkEncoding encoding = LinkEncoding::Utf8);

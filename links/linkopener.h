#pragma once

#include <QString>
#include <QUrl>

#include <string_view>

// The URL that a link's value may be opened as, or an empty QUrl with the
// reason for the user. Only a value with a URL scheme or an absolute path is
// accepted: anything else would reach the desktop's handler as a relative
// name, and a leading "-" as a command-line option.
QUrl UrlToOpen(std::string_view value, QString *reason);

// Hands the value to the desktop's default handler (no shell involved).
// Returns false with a message when it is refused or the handler fails.
bool OpenLink(std::string_view value, QString *error);

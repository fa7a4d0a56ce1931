#pragma once

#include "linktext.h"

#include <QString>

#include <string_view>

// Hands the value to the desktop's default handler (no shell involved),
// once UrlToOpen() (linkvalues.h) accepts it. Returns false with a message
// when it is refused or the handler fails.
bool OpenLink(std::string_view value, QString *error, LinkEncoding encoding = LinkEncoding::Utf8);

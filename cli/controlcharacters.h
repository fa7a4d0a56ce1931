#pragma once

#include <QByteArray>

#include <string_view>

// Control characters in UTF-8 text bound for a terminal or a pipe: C0 (below
// U+0020), DEL and C1 (U+0080..U+009F). Raw, they could clear the screen, set
// the window's title or split a tab-separated record.

// Whether `utf8` holds any. Cheap on text without one, as most is.
bool HasControlCharacter(std::string_view utf8);

// `utf8` with each tab shown as a blank and every other control character as
// U+FFFD, so that the text stays on its line and in its column.
QByteArray ShownControlCharacters(std::string_view utf8);

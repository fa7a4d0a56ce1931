#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks for one line of text until it is one the links file can hold, or the
// user cancels; the value given back is trimmed as every client stores it.
// `refusal` returns why a value is refused, or an empty string; a refused
// value is asked for again as it was typed.
bool PromptForLinkValue(QWidget *parent, const QString &caption, const QString &prompt, QString *value,
                        const std::function<QString(const QString &)> &refusal);

// Asked when the URL given for a new link is already in the list, naming the
// entry that has it. True for "Add anyway"; false for "Go to existing", the
// default, and for Escape.
bool ConfirmDuplicateLink(QWidget *parent, const QString &url, const QString &existingDescription);

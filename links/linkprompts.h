#pragma once

#include <QString>

class QWidget;

// Asks for one line of text until it is one the links file can hold, or the
// user cancels. `refusal` returns why a value is refused, or an empty string.
bool PromptForLinkValue(QWidget *parent, const QString &caption, const QString &prompt, QString *value,
                        QString (*refusal)(const QString &));

// Why a value cannot be stored, or an empty string when it can.
QString UrlRefusal(const QString &url);
QString DescriptionRefusal(const QString &description);

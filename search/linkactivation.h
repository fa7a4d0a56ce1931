#pragma once

#include "linkstore.h"

#include <QString>
#include <QUrl>

// What choosing a found link does: the desktop's opener gets its URL, as
// Jump hands it over, or the clipboard gets it. Only a URL the list holds is
// opened or copied: the service acts on links, not on whatever a caller
// names.
class LinkActivation
{
public:
    explicit LinkActivation(LinkStore *store);

    // False, with why, when the URL is not in the list or cannot be opened.
    bool open(const QString &url, QString *why);
    // Hands the URL to the desktop's clipboard, which Plasma's Klipper
    // keeps: a service without a window of its own cannot own a selection.
    // False, with why, when the URL is not in the list or nothing took it.
    bool copy(const QString &url, QString *why);

private:
    // The list's URL `url` names, as the list holds it; empty, with why,
    // when the list holds no such URL.
    QString listedUrl(const QString &url, LinkEncoding *encoding, std::string *bytes, QString *why);

    LinkStore *m_store;
};

#pragma once

#include "linkstore.h"

#include <QString>

// What choosing a found link does: the desktop's opener gets its URL, as
// Jump hands it over. Only a URL the list holds is opened: the service opens
// links, not whatever a caller names.
class LinkActivation
{
public:
    explicit LinkActivation(LinkStore *store);

    // False, with why, when the URL is not in the list or cannot be opened.
    bool open(const QString &url, QString *why);

private:
    LinkStore *m_store;
};

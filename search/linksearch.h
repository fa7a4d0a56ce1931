#pragma once

#include "linkstore.h"

#include <QString>
#include <QStringList>

#include <vector>

// The links the desktop's search shows for what was typed: those whose
// description or URL holds every word (the dialog's filter rule, word by
// word, as `tolvane find` takes them), the most relevant first.
struct FoundLink
{
    int row = -1;
    QString description;
    QString url;
    double relevance = 0; // 0 to 1
};

// At most `limit` links, best first; false with a message naming the file
// when it cannot be read.
bool SearchLinks(LinkStore *store, const QStringList &words, int limit, std::vector<FoundLink> *found, QString *error);

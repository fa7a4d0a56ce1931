#pragma once

#include <QString>

class QMimeData;

// A link dragged in from a browser or a file manager.
struct DroppedLink
{
    QString url;
    QString title; // empty when none came along
};

// The link in the dragged data: text/x-moz-url (URL and title), else the
// first URL of text/uri-list, else plain text that is one URL. False when
// the data holds none of these.
bool DroppedLinkFrom(const QMimeData *mime, DroppedLink *link);

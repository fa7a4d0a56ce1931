#pragma once

#include "linkstore.h"

#include <QByteArray>
#include <QJsonObject>

// What the browser extension asks of the links file, one message at a time,
// and the answers, each a JSON object small enough for a browser to take:
//
//   {"command": "has",  "url": U}                  -> {"present": bool, "index", "description"}
//   {"command": "add",  "url": U, "description": D} -> {"index"} or a refusal
//   {"command": "find", "text": T, "limit": N}      -> {"links": [...], "total"}
//   {"command": "icon", "url": U, "data": B}        -> {} or a refusal
//
// A found link has its "index", "description", "url", and "open", the
// address a tab opens, or "unopenable", why it has none. An icon is the
// page's, for a page the list holds: B is its bytes in base64 (at most
// MaxSiteIconBytes of them), kept as its site's icon (siteiconcache.h).
//
// Every answer has "ok"; a failed one has "error" in words for the user, and
// a refused duplicate also names the link that has the URL ("existing").
// "id", when the request has one, comes back as it was sent. The store does
// the work: the values it refuses, its duplicate rule, its filter rule.
class BrowserRequests
{
public:
    explicit BrowserRequests(LinkStore store);

    // The answer to one message's bytes, whatever they are.
    QJsonObject answer(const QByteArray &message);

private:
    QJsonObject has(const QJsonObject &request);
    QJsonObject add(const QJsonObject &request);
    QJsonObject find(const QJsonObject &request);
    QJsonObject icon(const QJsonObject &request);
    bool load(LinkEntries *entries, QString *error);

    LinkStore m_store;
};

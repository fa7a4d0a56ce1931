#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QUrl;

// Hands a link to the desktop without waiting for it: finished() tells how
// it went, so that the dialog keeps answering meanwhile. The dialog makes
// one for every link it opens, with the maker set below: xdg-open
// (xdglinkopener.h) unless the program showing the dialog has a way of its
// own (an editor's).
class LinkOpener : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Called once, with a URL that UrlToOpen() (linkvalues.h) accepted.
    virtual void open(const QUrl &url) = 0;

Q_SIGNALS:
    // Once, maybe before open() returns: `error` is empty when the link was
    // handed over, else says why not, naming it.
    void finished(const QString &error);
};

// How a dialog makes an opener for each link: its own, so that a plugin's
// openers go with the dialogs it runs. An empty maker makes the desktop's,
// xdg-open.
using LinkOpenerMaker = std::function<LinkOpener *(QObject *parent)>;
LinkOpener *MakeLinkOpener(const LinkOpenerMaker &maker, QObject *parent);


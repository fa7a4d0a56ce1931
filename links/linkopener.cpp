#include "linkopener.h"

#include "xdglinkopener.h"

#include <QCoreApplication>
#include <QUrl>

#include <utility>

LinkOpener *MakeLinkOpener(const LinkOpenerMaker &maker, QObject *parent)
{
    return maker ? maker(parent) : new XdgLinkOpener(parent);
}

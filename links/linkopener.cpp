#include "linkopener.h"

#include "xdglinkopener.h"

#include <QCoreApplication>
#include <QUrl>

#include <utility>

namespace {

LinkOpenerMaker &chosenMaker()
{
    static LinkOpenerMaker maker;
    return maker;
}

} // namespace

void SetLinkOpenerMaker(LinkOpenerMaker maker)
{
    chosenMaker() = std::move(maker);
}

LinkOpener *MakeLinkOpener(QObject *parent)
{
    if (chosenMaker())
        return chosenMaker()(parent);
    return new XdgLinkOpener(parent);
}

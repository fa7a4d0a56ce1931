#include "linkactivation.h"

#include "desktopopener.h"
#include "linkvalues.h"

#include <QProcess>

LinkActivation::LinkActivation(LinkStore *store)
    : m_store(store)
{
}

bool LinkActivation::open(const QString &url, QString *why)
{
    LinkEntries entries;
    if (!m_store->loadForReading(&entries, why))
        return false;
    const int row = FindLinkUrl(entries, url);
    if (row < 0) {
        *why = QStringLiteral("\"%1\" is not in the list.").arg(url);
        return false;
    }
    const QUrl target = UrlToOpen(entries.url(row), why, entries.encoding);
    if (target.isEmpty())
        return false;
    QProcess opener;
    SetUpDesktopOpener(&opener, target);
    if (!opener.startDetached()) {
        *why = OpenerMissingMessage(target);
        return false;
    }
    return true;
}

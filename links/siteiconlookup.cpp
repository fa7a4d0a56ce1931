#include "siteiconlookup.h"

#include "linkvalues.h"

#include <QUrl>

#include <utility>

SiteIconLookup::SiteIconLookup(int side, QString folder)
    : m_cache(std::move(folder))
    , m_side(side)
    , m_any(m_cache.holdsAny())
{
}

QPixmap SiteIconLookup::iconFor(const QString &url) const
{
    if (!m_any)
        return {};
    // The site the link opens, as check and the browser name it: a value
    // without a scheme is a web address there too.
    QString unopenable;
    const QString site = IconSiteOf(UrlToOpen(url.toUtf8().toStdString(), &unopenable));
    if (site.isEmpty())
        return {};
    const auto known = m_icons.constFind(site);
    if (known != m_icons.constEnd())
        return *known;
    // A miss is kept too: a site without an icon is not looked for again.
    QPixmap icon;
    const QImage image = m_cache.load(site);
    if (!image.isNull())
        icon = QPixmap::fromImage(image.scaled(m_side, m_side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_icons.insert(site, icon);
    return icon;
}

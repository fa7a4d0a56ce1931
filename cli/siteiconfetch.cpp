#include "siteiconfetch.h"

#include "command.h"
#include "pageicon.h"
#include "siteiconcache.h"
#include "siteiconimage.h"

#include <QEventLoop>
#include <QSet>

namespace {

bool answered(const LinkCheck &check)
{
    return check.state == LinkCheck::State::Ok || check.state == LinkCheck::State::Moved;
}

// Each link's result, in the order given: a link's row is its place there.
std::vector<LinkCheck> fetchAll(const std::vector<LinkCheck> &links, const LinkChecker::Limits &limits)
{
    std::vector<LinkCheck> results(links.size());
    LinkChecker checker(limits);
    QObject::connect(&checker, &LinkChecker::checked, &checker,
                     [&results](const LinkCheck &check) { results[size_t(check.row)] = check; });
    QEventLoop loop;
    QObject::connect(&checker, &LinkChecker::finished, &loop, &QEventLoop::quit);
    checker.check(links);
    loop.exec();
    return results;
}

} // namespace

void FetchSiteIcons(const std::vector<LinkCheck> &checks, const LinkChecker::Limits &limits)
{
    std::vector<LinkCheck> pages;
    QStringList sites;
    QSet<QString> seen;
    for (const LinkCheck &check : checks) {
        const QString site = IconSiteOf(check.url);
        if (!answered(check) || site.isEmpty() || seen.contains(site))
            continue;
        seen.insert(site);
        sites.append(site);
        LinkCheck page;
        page.row = int(pages.size());
        page.url = check.url;
        pages.push_back(page);
    }
    if (pages.empty())
        return;

    LinkChecker::Limits pageLimits = limits;
    pageLimits.readsTitle = true;
    pageLimits.keepsHead = true;
    std::vector<LinkCheck> icons;
    for (const LinkCheck &page : fetchAll(pages, pageLimits)) {
        const QUrl at = page.bodyUrl.isEmpty() ? page.url : page.bodyUrl;
        LinkCheck icon;
        icon.row = page.row;
        icon.url = PageIconUrl(page.body, at);
        icon.foundOn = at;
        icons.push_back(icon);
    }

    LinkChecker::Limits iconLimits = limits;
    iconLimits.bodyBytes = MaxSiteIconBytes;
    const SiteIconCache cache;
    int kept = 0;
    for (const LinkCheck &icon : fetchAll(icons, iconLimits)) {
        const QString &site = sites.at(icon.row);
        QString why;
        if (!answered(icon)) {
            // A site without an icon is common; only a failure is worth a word.
            if (icon.state != LinkCheck::State::Gone)
                PrintNote(QStringLiteral("No icon for %1: %2 (%3).")
                              .arg(site, icon.reason.isEmpty() ? LinkCheck::stateName(icon.state) : icon.reason,
                                   ShownTarget(icon.url)));
        } else if (!cache.store(pages.at(size_t(icon.row)).url, icon.body, &why)) {
            PrintNote(QStringLiteral("No icon for %1: %2 (%3).").arg(site, why, ShownTarget(icon.url)));
        } else {
            ++kept;
        }
    }
    PrintNote(QStringLiteral("Icons kept for %1 of %2 sites in %3.").arg(kept).arg(sites.size()).arg(cache.folder()));
}

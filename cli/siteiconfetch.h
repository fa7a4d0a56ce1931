#pragma once

#include "linkchecker.h"

#include <vector>

// check --icons: the icon of each site whose links answered, fetched as
// check reaches a link (linkchecker.h: web addresses only, one deadline, no
// cookies, redirects only to the web and never from a public address to a
// local one) and kept in the user's cache of sites' icons
// (siteiconcache.h), never in the list. One page for each site, the first of
// its links that answered: the icon its head names (pageicon.h), else the
// site's /favicon.ico, read up to MaxSiteIconBytes. An icon refused, or one
// that could not be fetched, is a note on stderr, not a failure of the check.
void FetchSiteIcons(const std::vector<LinkCheck> &checks, const LinkChecker::Limits &limits);

#pragma once

#include "linkchecker.h"
#include "linkfile.h"

#include <QDateTime>
#include <QString>

#include <vector>

// Keeps what a check of the links file `linkFileName` found wrong, for the
// dialog to show (linkfindings.h): each link gone or failing as dead, with
// the reason, each moved one with where it leads, all as checked at
// `checkedAt`. `checks` were made on `checked`, the list as it was read;
// `now` is the list as it is after the check (its redirects fixed). The
// links checked lose their earlier findings, those found fine keep none; a
// skipped link keeps its own, and a line `now` no longer holds keeps none.
// With nothing to keep, where nothing was kept before, nothing is written.
// False with the message when they could not be kept.
bool KeepCheckFindings(const QString &linkFileName, const LinkEntries &checked, const LinkEntries &now,
                       const std::vector<LinkCheck> &checks, const QDateTime &checkedAt, QString *error);

// Why a gone or failing link is dead, in words for the dialog: the HTTP
// status with its standard reason phrase ("HTTP 404 Not Found"), never the
// one the server sent, or the check's reason.
QString DeadLinkReason(const LinkCheck &check);

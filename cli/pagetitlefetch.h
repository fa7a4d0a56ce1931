#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QUrl>

// What a command that reaches the web shares: its --timeout, and the page
// title that add fetches for a link typed without a description.

// --timeout SECONDS, for `what` ("one link", "the page"), 10 by default.
QCommandLineOption TimeoutOption(const QString &what);
// The option's value in milliseconds, or false once *status says why not.
bool TimeoutMs(const QCommandLineParser &parser, const QCommandLineOption &option, int *ms, int *status);

// The title of the page at `url` (pagetitle.h), fetched as check reaches a
// link (linkchecker.h: web addresses only, one deadline, no cookies,
// redirects only to the web and never from a public address to a local
// one), reading at most the page's first MaxPageTitleBytes. Empty, with
// *why in a few words, when there is none.
QString FetchPageTitle(const QUrl &url, int timeoutMs, QString *why);

#pragma once

#include "linksearch.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class LinkActivation;
class LinkStore;

// GNOME Shell's search provider interface, org.gnome.Shell.SearchProvider2:
// the Activities search asks for the results of the typed words, then for
// what to show of each, and activates the one chosen.
class GnomeSearchProvider : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.SearchProvider2")

public:
    GnomeSearchProvider(LinkStore *store, LinkActivation *activation, QObject *parent = nullptr);

public Q_SLOTS:
    QStringList GetInitialResultSet(const QStringList &terms);
    QStringList GetSubsearchResultSet(const QStringList &previousResults, const QStringList &terms);
    QList<QVariantMap> GetResultMetas(const QStringList &identifiers);
    void ActivateResult(const QString &identifier, const QStringList &terms, uint timestamp);
    void LaunchSearch(const QStringList &terms, uint timestamp);

Q_SIGNALS:
    void used();

private:
    LinkStore *m_store;
    LinkActivation *m_activation;
    // What the last search found, by URL: the metas the shell asks for next
    // come from it, not from another read of the whole list.
    QHash<QString, FoundLink> m_lastFound;
};

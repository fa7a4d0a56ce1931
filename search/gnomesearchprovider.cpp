/*
 * Answers GNOME Shell's search provider calls from the link list. GetInitialResultSet() runs
 * SearchLinks() and remembers each found link by URL in m_lastFound, which GetResultMetas() then
 * reads for what to show; subsearches repeat the full search. Every call emits used(), and
 * failures are written to stderr with an empty result rather than a D-Bus error.
 */
#include "gnomesearchprovider.h"

#include "linkactivation.h"
#include "linkvalues.h"

#include <QDBusMetaType>

#include <cstdio>

namespace {

constexpr int MostResults = 20;

} // namespace

GnomeSearchProvider::GnomeSearchProvider(LinkStore *store, LinkActivation *activation, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_activation(activation)
{
    // GetResultMetas() returns a list of dictionaries, aa{sv} on the bus, which must be registered
    // before an exported slot can return it.
    qDBusRegisterMetaType<QList<QVariantMap>>();
}

QStringList GnomeSearchProvider::GetInitialResultSet(const QStringList &terms)
{
    Q_EMIT used();
    std::vector<FoundLink> found;
    QString error;
    if (!SearchLinks(m_store, terms, MostResults, &found, &error)) {
        std::fprintf(stderr, "tolvane-search: %s\n", qPrintable(error));
        return {};
    }
    QStringList identifiers;
    // Cleared only after a successful search, so a failed one leaves the previous results for
    // later metas calls.
    m_lastFound.clear();
    for (const FoundLink &link : found) {
        identifiers.append(link.url);
        m_lastFound.insert(link.url, link);
    }
    return identifiers;
}

// Searched anew rather than narrowed: the list may have changed since.
QStringList GnomeSearchProvider::GetSubsearchResultSet(const QStringList &previousResults, const QStringList &terms)
{
    Q_UNUSED(previousResults);
    return GetInitialResultSet(terms);
}

QList<QVariantMap> GnomeSearchProvider::GetResultMetas(const QStringList &identifiers)
{
    Q_EMIT used();
    // The list is read again only for what the last search did not find.
    LinkEntries entries;
    bool read = false;
    QList<QVariantMap> metas;
    for (const QString &identifier : identifiers) {
        QString description;
        QString url;
        if (const auto found = m_lastFound.constFind(identifier); found != m_lastFound.constEnd()) {
            description = found->description;
            url = found->url;
        } else {
            QString error;
            if (!read && !m_store->loadForReading(&entries, &error)) {
                std::fprintf(stderr, "tolvane-search: %s\n", qPrintable(error));
                // A list that cannot be read ends the reply with the metas gathered so far.
                return metas;
            }
            read = true;
            const int row = FindLinkUrl(entries, identifier);
            // An identifier no longer in the list is left out of the reply rather than failing it.
            if (row < 0)
                continue;
            description = entries.text(entries.description(row));
            url = entries.text(entries.url(row));
        }
        // A link without a description is shown by its URL.
        metas.append({{QStringLiteral("id"), identifier},
                      {QStringLiteral("name"), description.isEmpty() ? url : description},
                      {QStringLiteral("description"), url},
                      {QStringLiteral("gicon"), QStringLiteral("tolvane-host")}});
    }
    return metas;
}

void GnomeSearchProvider::ActivateResult(const QString &identifier, const QStringList &terms, uint timestamp)
{
    Q_EMIT used();
    Q_UNUSED(terms);
    Q_UNUSED(timestamp);
    QString why;
    if (!m_activation->open(identifier, &why))
        std::fprintf(stderr, "tolvane-search: %s\n", qPrintable(why));
}

// "More results": the whole list is the host's dialog, not ours to open.
void GnomeSearchProvider::LaunchSearch(const QStringList &terms, uint timestamp)
{
    Q_EMIT used();
    Q_UNUSED(terms);
    Q_UNUSED(timestamp);
}

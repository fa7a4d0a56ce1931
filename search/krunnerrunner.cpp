/*
 * Serves Plasma's KRunner over D-Bus from the link list: Match() splits the query on spaces and
 * turns each found link into a RemoteMatch whose id is its URL, and Run() opens or copies the link
 * a match id names through LinkActivation. The streaming operators write and read the two structs
 * field by field for Qt D-Bus. Every call emits used(); failures go to stderr.
 */
#include "krunnerrunner.h"

#include "linkactivation.h"
#include "linksearch.h"

#include <QDBusMetaType>

#include <cstdio>

namespace {

constexpr int MostMatches = 20;
// Plasma::QueryMatch's types: a link found by its words is a possible match.
constexpr int PossibleMatch = 30;
// One name for the copy action, offered by Actions() and recognised by Run().
const QString CopyAction = QStringLiteral("copy");

} // namespace

// Fields go in the struct's order, giving the D-Bus signature (sssida{sv}); operator>> below must
// read them in the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const RemoteMatch &match)
{
    argument.beginStructure();
    argument << match.id << match.text << match.iconName << match.type << match.relevance << match.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, RemoteMatch &match)
{
    argument.beginStructure();
    argument >> match.id >> match.text >> match.iconName >> match.type >> match.relevance >> match.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const RemoteAction &action)
{
    argument.beginStructure();
    argument << action.id << action.text << action.iconName;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, RemoteAction &action)
{
    argument.beginStructure();
    argument >> action.id >> action.text >> action.iconName;
    argument.endStructure();
    return argument;
}

KRunnerRunner::KRunnerRunner(LinkStore *store, LinkActivation *activation, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_activation(activation)
{
}

void KRunnerRunner::registerTypes()
{
    qDBusRegisterMetaType<RemoteMatch>();
    qDBusRegisterMetaType<RemoteMatches>();
    qDBusRegisterMetaType<RemoteAction>();
    qDBusRegisterMetaType<RemoteActions>();
}

RemoteActions KRunnerRunner::Actions()
{
    Q_EMIT used();
    return {{CopyAction, QStringLiteral("Copy the URL"), QStringLiteral("edit-copy")}};
}

RemoteMatches KRunnerRunner::Match(const QString &query)
{
    Q_EMIT used();
    std::vector<FoundLink> found;
    QString error;
    // SkipEmptyParts drops the empties that repeated spaces leave, e.g. "rust  docs" gives two
    // words, not three.
    if (!SearchLinks(m_store, query.split(QLatin1Char(' '), Qt::SkipEmptyParts), MostMatches, &found, &error)) {
        std::fprintf(stderr, "tolvane-search: %s\n", qPrintable(error));
        return {};
    }
    RemoteMatches matches;
    for (const FoundLink &link : found) {
        RemoteMatch match;
        match.id = link.url;
        match.text = link.description.isEmpty() ? link.url : link.description;
        match.iconName = QStringLiteral("tolvane-host");
        match.type = PossibleMatch;
        match.relevance = link.relevance;
        match.properties.insert(QStringLiteral("subtext"), link.url);
        match.properties.insert(QStringLiteral("urls"), QStringList{link.url});
        matches.append(match);
    }
    return matches;
}

void KRunnerRunner::Run(const QString &matchId, const QString &actionId)
{
    Q_EMIT used();
    QString why;
    bool done = false;
    // An empty action id means the match itself was chosen, which opens the link; the copy id
    // copies it; any other id is only logged.
    if (actionId.isEmpty())
        done = m_activation->open(matchId, &why);
    else if (actionId == CopyAction)
        done = m_activation->copy(matchId, &why);
    else
        why = QStringLiteral("No action \"%1\".").arg(actionId);
    if (!done)
        std::fprintf(stderr, "tolvane-search: %s\n", qPrintable(why));
}

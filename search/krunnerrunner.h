/*
 * Declares the two structs KRunner exchanges over D-Bus, a match and an action, with their list
 * types, the streaming operators that marshal them, and the runner object whose slots are
 * exported.
 */
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QObject>
#include <QVariantMap>

class LinkActivation;
class LinkStore;

// KRunner's D-Bus runner interface, org.kde.krunner1, as Plasma asks it:
// Match on every keystroke, Run when a match or its action (copy the URL) is
// chosen.
struct RemoteMatch
{
    QString id;
    QString text;
    QString iconName;
    int type = 0; // Plasma::QueryMatch::Type
    double relevance = 0;
    QVariantMap properties;
};
using RemoteMatches = QList<RemoteMatch>;

struct RemoteAction
{
    QString id;
    QString text;
    QString iconName;
};
using RemoteActions = QList<RemoteAction>;

QDBusArgument &operator<<(QDBusArgument &argument, const RemoteMatch &match);
const QDBusArgument &operator>>(const QDBusArgument &argument, RemoteMatch &match);
QDBusArgument &operator<<(QDBusArgument &argument, const RemoteAction &action);
const QDBusArgument &operator>>(const QDBusArgument &argument, RemoteAction &action);

// Declaring the types to the meta-type system lets qDBusRegisterMetaType() register them and
// QVariant carry them; registerTypes() must run before the slots are called.
Q_DECLARE_METATYPE(RemoteMatch)
Q_DECLARE_METATYPE(RemoteAction)

class KRunnerRunner : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.krunner1")

public:
    KRunnerRunner(LinkStore *store, LinkActivation *activation, QObject *parent = nullptr);
    static void registerTypes();

public Q_SLOTS:
    RemoteActions Actions();
    RemoteMatches Match(const QString &query);
    void Run(const QString &matchId, const QString &actionId);

Q_SIGNALS:
    void used();

private:
    LinkStore *m_store;
    LinkActivation *m_activation;
};

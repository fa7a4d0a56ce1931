#include "expertregistry.h"

#include "expertintf.h"

#include <algorithm>
#include <vector>

namespace {

struct Registered
{
    TIExpert *expert;
    QString package;
};

struct Registry
{
    std::vector<Registered> experts;
    QString registeringPackage;
    QStringList refusals;

    // Experts the host registered itself outlive every package; they go last.
    ~Registry()
    {
        while (!experts.empty()) {
            TIExpert *expert = experts.back().expert;
            experts.pop_back();
            expert->Release();
        }
    }
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

auto findRegistered(const QByteArray &id)
{
    auto &experts = registry().experts;
    return std::find_if(experts.begin(), experts.end(),
                        [&](const Registered &r) { return r.expert->GetIDString() == id; });
}

} // namespace

bool RegisterLibraryExpert(TIExpert *expert)
{
    if (!expert)
        return false;
    Registry &r = registry();
    const QByteArray id = expert->GetIDString();
    const auto existing = findRegistered(id);
    if (existing != r.experts.end()) {
        const QString owner = existing->package.isEmpty() ? QStringLiteral("the host") : existing->package;
        r.refusals.append(QStringLiteral("the expert \"%1\" was not registered: %2 already registered an expert "
                                         "with that ID")
                              .arg(QString::fromUtf8(id), owner));
        expert->Release();
        return false;
    }
    r.experts.push_back({expert, r.registeringPackage});
    return true;
}

namespace ExpertRegistry {

QList<TIExpert *> experts()
{
    QList<TIExpert *> result;
    for (const Registered &r : registry().experts)
        result.append(r.expert);
    return result;
}

TIExpert *find(const QByteArray &id)
{
    const auto it = findRegistered(id);
    return it == registry().experts.end() ? nullptr : it->expert;
}

QString packageOf(const TIExpert *expert)
{
    for (const Registered &r : registry().experts) {
        if (r.expert == expert)
            return r.package;
    }
    return {};
}

void beginRegistration(const QString &package)
{
    registry().registeringPackage = package;
    registry().refusals.clear();
}

QStringList endRegistration()
{
    registry().registeringPackage.clear();
    return std::exchange(registry().refusals, {});
}

QStringList releasePackage(const QString &package)
{
    auto &experts = registry().experts;
    QStringList stillHeld;
    for (auto it = experts.rbegin(); it != experts.rend();) {
        if (it->package != package) {
            ++it;
            continue;
        }
        TIExpert *expert = it->expert;
        it = decltype(it)(experts.erase(std::next(it).base()));
        const QByteArray id = expert->GetIDString();
        if (expert->Release() != 0)
            stillHeld.append(QString::fromUtf8(id));
    }
    return stillHeld;
}

} // namespace ExpertRegistry

#include "linkfileaccess.h"

#include "linkfilelocation.h"

#include <QCoreApplication>

LinkFileAccess::LinkFileAccess(const QString &fileName)
    : m_store(fileName)
{
}

bool LinkFileAccess::load(LinkEntries *entries, QString *error)
{
    // A missing file starts as the dialog's does: the user's from the team
    // list an administrator provides, when there is one.
    if (fileName() == UserLinkFileName() && !MakeLinkFileFolder(fileName(), error))
        return false;
    m_store.setInitialListFile(InitialListFileFor(fileName(), QCoreApplication::applicationDirPath()));
    return m_store.load(entries, error);
}

bool LinkFileAccess::scan(const LinkVisitor &visit, QString *error)
{
    switch (ScanLinks(fileName(), visit, error)) {
    case LinkScanOutcome::Scanned:
        return true;
    case LinkScanOutcome::Failed:
        return false;
    case LinkScanOutcome::NeedsLoad:
        break;
    }
    LinkEntries entries;
    if (!load(&entries, error))
        return false;
    for (qsizetype row = 0; row < entries.count(); ++row)
        visit(row, entries.description(row), entries.url(row), entries.encoding);
    return true;
}

LinkFileAccess::Saved LinkFileAccess::commit(const LinkChange &change, LinkEntries *entries, QString *error,
                                             LinkEditPlace *place)
{
    m_warning.clear();
    if (change.empty())
        return Saved::Yes;
    LinkCommit result;
    if (!m_store.commit(change, *entries, &result, error))
        return Saved::Failed;
    if (!result.applied) {
        *error = result.message;
        return Saved::NotApplied;
    }
    *entries = std::move(result.entries);
    if (place)
        *place = result.place;
    m_warning = result.warning;
    return Saved::Yes;
}

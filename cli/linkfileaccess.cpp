#include "linkfileaccess.h"

#include "linkfilelocation.h"

#include <QCoreApplication>

LinkFileAccess::LinkFileAccess(const QString &fileName)
    : m_store(fileName)
{
    // A missing file starts as the dialog's does: the user's from the team
    // list an administrator provides, when there is one.
    m_store.setInitialListFile(InitialListFileFor(fileName, QCoreApplication::applicationDirPath()));
}

bool LinkFileAccess::load(LinkEntries *entries, QString *error)
{
    return m_store.loadForReading(entries, error);
}

bool LinkFileAccess::scan(const LinkVisitor &visit, QString *error)
{
    switch (ScanLinks(fileName(), visit, error)) {
    case LinkScanOutcome::Scanned:
        return true;
    case LinkScanOutcome::Failed:
        return false;
    case LinkScanOutcome::Missing:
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
    if (fileName() == UserLinkFileName() && !MakeLinkFileFolder(fileName(), error))
        return Saved::Failed;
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

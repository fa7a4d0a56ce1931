#include "linkfileaccess.h"

#include "linkedits.h"
#include "linkfilelocation.h"

#include <QCoreApplication>

LinkFileAccess::LinkFileAccess(const QString &fileName)
    : m_store(fileName)
{
}

bool LinkFileAccess::createIfMissing(QString *error)
{
    // The user's file starts as the team list an administrator put beside
    // the program, as the host's does; the store makes any other.
    if (fileName() != UserLinkFileName())
        return true;
    return CreateUserLinkFile(LinkFileIn(QCoreApplication::applicationDirPath()), error);
}

bool LinkFileAccess::load(LinkEntries *entries, QString *error)
{
    return createIfMissing(error) && m_store.load(entries, error);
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

LinkFileAccess::Saved LinkFileAccess::commit(const std::vector<LinkEdit> &edits, LinkEntries *entries,
                                             QString *error)
{
    if (edits.empty())
        return Saved::Yes;
    // Until the store saves a list of edits at once: all but the last are
    // applied here, the last through the store, which saves the whole list.
    LinkEntries edited = *entries;
    for (size_t i = 0; i + 1 < edits.size(); ++i) {
        LinkEditPlace place;
        if (ApplyLinkEdit(&edited, edits[i], &place, error) != LinkEditOutcome::Applied)
            return Saved::NotApplied;
    }
    LinkCommit result;
    if (!m_store.commit(edits.back(), &edited, &result, error, false))
        return Saved::Failed;
    if (!result.applied) {
        *error = result.message;
        return Saved::NotApplied;
    }
    *entries = std::move(edited);
    return Saved::Yes;
}

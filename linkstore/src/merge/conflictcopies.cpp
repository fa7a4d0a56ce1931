#include "conflictcopies.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct NamePattern
{
    const char *tool;
    // %1 is the links file's name without its extension, %2 its extension
    // with the dot, both escaped.
    const char *pattern;
};

constexpr NamePattern NamePatterns[] = {
    {"Syncthing", R"(%1\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7}%2)"},
    {"Nextcloud or ownCloud", R"(%1 \(conflicted copy (?:[^()/]+ )?\d{4}-\d{2}-\d{2} \d{6}\)%2)"},
    {"ownCloud", R"(%1_conflict-\d{8}-\d{6}%2)"},
    {"Dropbox", R"(%1 \([^()/]+'s conflicted copy \d{4}-\d{2}-\d{2}(?: \(\d+\))?\)%2)"},
};

} // namespace

namespace {

std::vector<std::pair<const char *, QRegularExpression>> namePatterns(const QString &stem, const QString &extension)
{
    std::vector<std::pair<const char *, QRegularExpression>> patterns;
    for (const NamePattern &pattern : NamePatterns) {
        patterns.emplace_back(pattern.tool,
                              QRegularExpression(QRegularExpression::anchoredPattern(
                                  QString::fromLatin1(pattern.pattern)
                                      .arg(QRegularExpression::escape(stem), QRegularExpression::escape(extension)))));
    }
    return patterns;
}

} // namespace

std::vector<ConflictCopy> FindConflictCopies(const QString &linksFile)
{
    const QFileInfo links(linksFile);
    const QString name = links.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();

    std::vector<ConflictCopy> copies;
    const QDir folder = links.absoluteDir();
    // Checked each time the dialog opens: the patterns are only made once a
    // name besides the file's own begins as the file's does, and the folder
    // is listed without a wildcard, which would be made into one too.
    std::vector<std::pair<const char *, QRegularExpression>> patterns;
    const QStringList names = folder.entryList(QStringList(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entryName : names) {
        if (entryName == name || !entryName.startsWith(stem))
            continue;
        // Whatever it is: one that cannot be merged (a symbolic link, a
        // FIFO) is listed, and says why when it is read.
        const QFileInfo entry(folder.filePath(entryName));
        if (patterns.empty())
            patterns = namePatterns(stem, extension);
        for (const auto &[tool, pattern] : patterns) {
            if (pattern.match(entryName).hasMatch()) {
                copies.push_back({entry.filePath(), QString::fromLatin1(tool)});
                break;
            }
        }
    }
    return copies;
}

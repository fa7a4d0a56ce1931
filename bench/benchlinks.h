#pragma once

// What the benches of one client's speed share: a links file of a given
// size, its lines as long as a real list's, and the sizes asked for.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <vector>

// `links` links (the anchor first) written to `fileName`; false when it
// cannot be written.
inline bool WriteBenchLinks(const QString &fileName, int links)
{
    QByteArray lines = "Vandrell's Delphi Resources|http://www.vandrell.com/delphi.shtml\r\n";
    lines.reserve(qsizetype(links) * 90);
    for (int i = 1; i < links; ++i)
        lines += "A link to a page that is worth keeping, number " + QByteArray::number(i)
                 + "|https://example.org/pages/worth/keeping/" + QByteArray::number(i) + "\r\n";
    QFile out(fileName);
    return out.open(QIODevice::WriteOnly) && out.write(lines) == lines.size();
}

// The sizes `--links N` names, else `defaults`.
inline std::vector<int> BenchSizes(int argc, char *argv[], std::vector<int> defaults)
{
    if (argc == 3 && std::strcmp(argv[1], "--links") == 0)
        return {std::atoi(argv[2])};
    return defaults;
}

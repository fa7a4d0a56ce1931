#include "linkfindings.h"

#include "atomiclinewriter.h"
#include "filedescriptor.h"
#include "linkfilelocation.h"
#include "safefileread.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

// The file, UTF-8 text of LF-ended lines, the first two fixed:
//
//   tolvane-link-findings 1
//   links-file<TAB>PATH
//   KIND<TAB>CHECKED<TAB>DETAIL<TAB>DESCRIPTION<TAB>URL
//   ...
//
// and lines starting with "#" anywhere after the first, which say what the
// file is. PATH is LinkFileIdentity() of the links file; KIND is "dead" or
// "moved"; CHECKED is the time in UTC, 2025-01-31T16:05:09Z; DESCRIPTION
// and URL are the line's bytes. Every field has its "%", its control bytes
// (tab and line ends among them) and its bytes from 0x7F up written as %XX,
// so that any line of any links file, UTF-8 or Windows-1252, comes back as
// its bytes.

namespace {

constexpr char Magic[] = "tolvane-link-findings 1";
constexpr char LinksFileKey[] = "links-file";
constexpr char DeadName[] = "dead";
constexpr char MovedName[] = "moved";
// What a reason shown in the dialog may have: more is cut.
constexpr qsizetype MaxDetailLength = 2000;

QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::string_view viewOf(const QByteArray &bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

void appendEncoded(QByteArray *out, std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || byte == '%') {
            out->append('%');
            out->append(hex[byte >> 4]);
            out->append(hex[byte & 0xF]);
        } else {
            out->append(c);
        }
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The bytes a field stands for; false when it is not one this file writes.
bool decode(std::string_view field, std::string *bytes)
{
    bytes->clear();
    bytes->reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte < 0x20 || byte >= 0x7F)
            return false;
        if (byte != '%') {
            bytes->push_back(char(byte));
            continue;
        }
        if (i + 2 >= field.size())
            return false;
        const int high = hexValue(field[i + 1]);
        const int low = hexValue(field[i + 2]);
        if (high < 0 || low < 0)
            return false;
        bytes->push_back(char(high * 16 + low));
        i += 2;
    }
    return true;
}

// As read, a reason is shown as text: no control character, not too long.
QString detailOf(const std::string &bytes)
{
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (text.size() > MaxDetailLength)
        text = text.left(MaxDetailLength) + QChar(0x2026);
    for (QChar &c : text) {
        // C0, DEL and C1: what QChar::Other_Control holds, without the lookup.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = QChar(0xFFFD);
    }
    return text;
}

QByteArray timeText(const QDateTime &time)
{
    // Whole seconds, in UTC: "2025-01-31T16:05:09Z".
    return time.toUTC().toString(Qt::ISODate).toLatin1();
}

// Exactly "2025-01-31T16:05:09Z": read by hand, a million times faster than
// QDateTime's parser and no more lenient.
QDateTime parseTime(std::string_view text)
{
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':'
        || text[16] != ':' || text[19] != 'Z')
        return {};
    const auto number = [text](size_t at, size_t length) {
        int value = 0;
        for (size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

// Splits `line` at its tabs into exactly `count` fields.
bool splitFields(std::string_view line, std::string_view *fields, size_t count)
{
    for (size_t i = 0; i + 1 < count; ++i) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            return false;
        fields[i] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    if (line.find('\t') != std::string_view::npos)
        return false;
    fields[count - 1] = line;
    return true;
}

bool parseRecord(std::string_view line, LinkFinding *finding)
{
    std::string_view fields[5];
    if (!splitFields(line, fields, 5))
        return false;
    if (fields[0] == DeadName)
        finding->kind = LinkFinding::Kind::Dead;
    else if (fields[0] == MovedName)
        finding->kind = LinkFinding::Kind::Moved;
    else
        return false;
    finding->checked = parseTime(fields[1]);
    std::string detail;
    if (!finding->checked.isValid() || !decode(fields[2], &detail) || !decode(fields[3], &finding->line.description)
        || !decode(fields[4], &finding->line.url))
        return false;
    finding->detail = detailOf(detail);
    return true;
}

QString tooBig()
{
    return QCoreApplication::translate("LinkFindings", "it is larger than any this program writes");
}

// Reads the whole file, refusing anything but a regular file of at most
// MaxFileSize bytes, and never waiting on it.
bool readBounded(const QString &fileName, QByteArray *bytes, QString *problem)
{
    int descriptor = -1;
    struct stat status {};
    QString reason;
    switch (OpenRegularFile(fileName, &descriptor, &status, &reason)) {
    case ReadOutcome::Missing:
        *problem = QCoreApplication::translate("LinkFindings", "there is none");
        return false;
    case ReadOutcome::Failed:
        *problem = reason;
        return false;
    case ReadOutcome::Read:
        break;
    }
    const FileDescriptor file(descriptor);
    if (status.st_size > LinkFindings::MaxFileSize) {
        *problem = tooBig();
        return false;
    }
    // A byte more than fstat() said tells a file that grew meanwhile; it is
    // read on, up to a byte past the limit.
    QByteArray data(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    while (used <= LinkFindings::MaxFileSize) {
        if (used == data.size())
            data.resize(qsizetype(std::min(LinkFindings::MaxFileSize + 1, qint64(data.size()) * 2)));
        const ssize_t count = ::read(file.get(), data.data() + used, size_t(data.size() - used));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            *problem = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (count == 0)
            break;
        used += count;
    }
    if (used > LinkFindings::MaxFileSize) {
        *problem = tooBig();
        return false;
    }
    data.resize(used);
    *bytes = std::move(data);
    return true;
}

} // namespace

QString LinkFindingsFileName(const QString &linkFileName)
{
    return LinkFindingsFileFor(linkFileName);
}

LinkFindings LinkFindings::read(const QString &linkFileName, QString *problem)
{
    LinkFindings findings;
    QString why;
    QByteArray bytes;
    if (!readBounded(LinkFindingsFileName(linkFileName), &bytes, &why)) {
        if (problem)
            *problem = why;
        return findings;
    }
    std::string_view rest(bytes.constData(), size_t(bytes.size()));
    // Only whole lines: the last may have been cut short.
    const auto nextLine = [&rest](std::string_view *line) {
        const size_t end = rest.find('\n');
        if (end == std::string_view::npos)
            return false;
        *line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        return true;
    };
    std::string_view line;
    if (!nextLine(&line) || line != Magic) {
        if (problem)
            *problem = QCoreApplication::translate("LinkFindings", "it is not a file of findings");
        return findings;
    }
    bool forThisFile = false;
    qsizetype skipped = 0;
    LinkFinding finding;
    while (findings.count() < MaxCount && nextLine(&line)) {
        if (line.empty() || line.front() == '#')
            continue;
        if (!forThisFile) {
            std::string path;
            std::string_view fields[2];
            forThisFile = splitFields(line, fields, 2) && fields[0] == LinksFileKey && decode(fields[1], &path)
                          && QString::fromUtf8(path.data(), qsizetype(path.size())) == LinkFileIdentity(linkFileName);
            if (!forThisFile) {
                if (problem)
                    *problem = QCoreApplication::translate("LinkFindings", "it is for another links file");
                return findings;
            }
            continue;
        }
        if (parseRecord(line, &finding))
            findings.m_findings.push_back(std::move(finding));
        else
            ++skipped;
        finding = LinkFinding();
    }
    findings.index();
    if (problem) {
        *problem = skipped > 0 ? QCoreApplication::translate("LinkFindings", "%n damaged records left out", nullptr,
                                                             int(skipped))
                               : QString();
    }
    return findings;
}

size_t LinkFindings::quickKey(std::string_view url)
{
    // All of the URL counts: the URLs of one site may differ in one digit.
    return size_t(qHashBits(url.data(), url.size())) & 0xFFFF;
}

const LinkFinding *LinkFindings::findExactly(std::string_view description, std::string_view url) const
{
    // A view of the URL's bytes, nothing copied.
    const QByteArray key = QByteArray::fromRawData(url.data(), qsizetype(url.size()));
    for (auto it = m_byUrl.constFind(key); it != m_byUrl.cend() && it.key() == key; ++it) {
        const LinkFinding &finding = m_findings[size_t(it.value())];
        if (finding.line.description == description)
            return &finding;
    }
    return nullptr;
}

void LinkFindings::index()
{
    m_byUrl.clear();
    m_byUrl.reserve(qsizetype(m_findings.size()));
    m_maybe.reset();
    for (size_t i = 0; i < m_findings.size(); ++i) {
        const LinkLine &line = m_findings[i].line;
        // One finding for a line: the first, the newest.
        if (findExactly(line.description, line.url))
            continue;
        m_byUrl.insert(bytesOf(line.url), qsizetype(i));
        m_maybe.set(quickKey(line.url));
    }
}

void LinkFindings::replace(const std::vector<LinkLine> &checked, const std::vector<LinkFinding> &found)
{
    const std::set<std::pair<std::string_view, std::string_view>> lines = [&checked] {
        std::set<std::pair<std::string_view, std::string_view>> set;
        for (const LinkLine &line : checked)
            set.emplace(line.description, line.url);
        return set;
    }();
    std::vector<LinkFinding> kept;
    std::set<std::pair<std::string_view, std::string_view>> seen;
    for (const LinkFinding &finding : found) {
        // A line the list holds twice was checked twice.
        if (seen.emplace(finding.line.description, finding.line.url).second)
            kept.push_back(finding);
    }
    for (LinkFinding &finding : m_findings) {
        if (!lines.count({finding.line.description, finding.line.url}))
            kept.push_back(std::move(finding));
    }
    if (kept.size() > size_t(MaxCount))
        kept.resize(size_t(MaxCount));
    m_findings = std::move(kept);
    index();
}

void LinkFindings::keepOnlyLinesOf(const LinkEntries &entries)
{
    std::vector<bool> held(m_findings.size(), false);
    entries.forEachEntry([&](qsizetype, std::string_view description, std::string_view url) {
        if (const LinkFinding *finding = find(description, url))
            held[size_t(finding - m_findings.data())] = true;
    });
    std::vector<LinkFinding> kept;
    for (size_t i = 0; i < m_findings.size(); ++i) {
        if (held[i])
            kept.push_back(std::move(m_findings[i]));
    }
    m_findings = std::move(kept);
    index();
}

bool LinkFindings::write(const QString &linkFileName, QString *error) const
{
    const QString fileName = LinkFindingsFileName(linkFileName);
    const auto failed = [&](const QString &reason) {
        *error = QCoreApplication::translate("LinkFindings", "Could not keep the findings of the check in \"%1\": %2.")
                     .arg(QDir::toNativeSeparators(fileName), reason);
        return false;
    };
    QString reason;
    if (!MakePrivateFolder(QFileInfo(fileName).absolutePath(), &reason))
        return failed(reason);

    QByteArray text = QByteArray(Magic) + '\n';
    text += "# What \"tolvane check\" found wrong with the links of the file below; the links\n"
            "# dialog marks them. Written by tolvane, which replaces it at every check; safe\n"
            "# to remove.\n";
    text += QByteArray(LinksFileKey) + '\t';
    appendEncoded(&text, viewOf(LinkFileIdentity(linkFileName).toUtf8()));
    text += '\n';
    QByteArray record;
    for (const LinkFinding &finding : m_findings) {
        record.clear();
        record += finding.kind == LinkFinding::Kind::Moved ? MovedName : DeadName;
        record += '\t' + timeText(finding.checked) + '\t';
        appendEncoded(&record, viewOf(finding.detail.toUtf8()));
        record += '\t';
        appendEncoded(&record, finding.line.description);
        record += '\t';
        appendEncoded(&record, finding.line.url);
        record += '\n';
        // Those that fit, the newest first.
        if (text.size() + record.size() > MaxFileSize)
            break;
        text += record;
    }

    // The store's own writer: every write and the sync checked, the old
    // file left whole on any failure, nothing but a regular file replaced.
    AtomicLineWriter writer(fileName);
    writer.add({text.constData(), size_t(text.size())});
    QString syncFailure;
    if (!writer.commitFile(&reason, &syncFailure))
        return failed(reason);
    // A folder that could not be synced loses at most the latest findings
    // in a crash: nothing the next check does not bring back.
    return true;
}

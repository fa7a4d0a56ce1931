/*
 * Orders and prints the outcome of a check. Checks reach add in the order they finish; each waits
 * in m_early until every row before it in the set has arrived, then goes into m_checks in row
 * order and, in text mode, is printed as a record. On a terminal, a progress line on stderr is
 * rewritten after each check and erased before any output, in finish and in the destructor. In
 * JSON mode, finish writes the whole array.
 */
#include "checkreport.h"

#include "linkrecords.h"
#include "standardoutput.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace {

QJsonObject jsonOf(const LinkCheck &check, const QString &url)
{
    QJsonObject object{{QStringLiteral("index"), check.row},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("state"), LinkCheck::stateName(check.state)}};
    // status, moved_to and reason are added only when they hold something, so a link that got no
    // HTTP answer has no status key.
    if (check.httpStatus > 0)
        object.insert(QStringLiteral("status"), check.httpStatus);
    if (check.state == LinkCheck::State::Moved)
        object.insert(QStringLiteral("moved_to"), ShownTarget(check.movedTo));
    if (!check.reason.isEmpty())
        object.insert(QStringLiteral("reason"), check.reason);
    return object;
}

QString detailOf(const LinkCheck &check)
{
    switch (check.state) {
    case LinkCheck::State::Ok:
        return QString::number(check.httpStatus);
    case LinkCheck::State::Moved:
        // A URL has no blank: what follows one is why it stays unwritten.
        if (check.reason.isEmpty())
            return ShownTarget(check.movedTo);
        return ShownTarget(check.movedTo) + QStringLiteral(" (") + check.reason + QLatin1Char(')');
    case LinkCheck::State::Gone:
    case LinkCheck::State::Error:
    case LinkCheck::State::Skipped:
        break;
    }
    return check.reason;
}

} // namespace

CheckReport::CheckReport(const LinkEntries &entries, const std::set<int> &rows, Format format)
    : m_entries(entries)
    , m_format(format)
    , m_next(rows.begin())
    , m_end(rows.end())
    , m_total(rows.size())
    , m_progressShown(::isatty(STDERR_FILENO) == 1)
{
}

CheckReport::~CheckReport()
{
    clearProgress();
}

void CheckReport::add(const LinkCheck &check)
{
    ++m_done;
    m_early.emplace(check.row, check);
    QByteArray lines;
    // For example, with rows {2,5,7}, a check of 5 that arrives first waits in m_early; when 2
    // arrives, both 2 and 5 are printed, and 7 waits until its own check arrives.
    for (; m_next != m_end && m_early.count(*m_next); ++m_next) {
        const LinkCheck &ready = m_early.at(*m_next);
        m_checks.push_back(ready);
        if (m_format == Format::Text) {
            lines += QByteArray::number(ready.row) + '\t' + LinkCheck::stateName(ready.state).toUtf8() + '\t'
                     + RecordField(m_entries.text(m_entries.url(ready.row))) + '\t' + RecordField(detailOf(ready))
                     + '\n';
        }
        m_early.erase(*m_next);
    }
    if (!lines.isEmpty()) {
        // On a terminal the records and the progress share the screen.
        clearProgress();
        WriteStandardOutput({lines.constData(), size_t(lines.size())});
    }
    printProgress();
}

void CheckReport::finish()
{
    // Whatever comes next (the JSON, a note) starts a line of its own.
    clearProgress();
    if (m_format != Format::Json)
        return;
    QJsonArray array;
    for (const LinkCheck &check : m_checks)
        array.append(jsonOf(check, m_entries.text(m_entries.url(check.row))));
    const QByteArray json = QJsonDocument(array).toJson();
    WriteStandardOutput({json.constData(), size_t(json.size())});
}

bool CheckReport::failing() const
{
    return std::any_of(m_checks.begin(), m_checks.end(), [](const LinkCheck &check) {
        return check.state == LinkCheck::State::Gone || check.state == LinkCheck::State::Error;
    });
}

void CheckReport::printProgress()
{
    // Rewritten in place on a terminal; never in a pipe or a file.
    if (!m_progressShown)
        return;
    std::fprintf(stderr, "\rchecked %zu of %zu", m_done, m_total);
    m_progressOnScreen = true;
}

void CheckReport::clearProgress()
{
    if (!m_progressOnScreen)
        return;
    // \r moves the cursor back to the start of the line, and \033[K erases from there to the end
    // of the line.
    std::fputs("\r\033[K", stderr);
    m_progressOnScreen = false;
}

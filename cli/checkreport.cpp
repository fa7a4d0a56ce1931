#include "checkreport.h"

#include "linkrecords.h"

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
    if (check.httpStatus > 0)
        object.insert(QStringLiteral("status"), check.httpStatus);
    if (check.state == LinkCheck::State::Moved)
        object.insert(QStringLiteral("moved_to"), check.movedTo.toString(QUrl::FullyEncoded));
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
        return check.movedTo.toString(QUrl::FullyEncoded);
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
    if (m_progressShown && m_done > 0)
        std::fputs("\r\033[K", stderr);
}

void CheckReport::add(const LinkCheck &check)
{
    ++m_done;
    printProgress();
    m_early.emplace(check.row, check);
    for (; m_next != m_end && m_early.count(*m_next); ++m_next) {
        const LinkCheck &ready = m_early.at(*m_next);
        m_checks.push_back(ready);
        if (m_format == Format::Text) {
            const QByteArray line = QByteArray::number(ready.row) + '\t' + LinkCheck::stateName(ready.state).toUtf8()
                                    + '\t' + RecordField(m_entries.text(m_entries.url(ready.row))) + '\t'
                                    + RecordField(detailOf(ready)) + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
            std::fflush(stdout);
        }
        m_early.erase(*m_next);
    }
}

void CheckReport::finish()
{
    if (m_format != Format::Json)
        return;
    QJsonArray array;
    for (const LinkCheck &check : m_checks)
        array.append(jsonOf(check, m_entries.text(m_entries.url(check.row))));
    std::fputs(QJsonDocument(array).toJson().constData(), stdout);
}

bool CheckReport::failing() const
{
    return std::any_of(m_checks.begin(), m_checks.end(), [](const LinkCheck &check) {
        return check.state == LinkCheck::State::Gone || check.state == LinkCheck::State::Error;
    });
}

void CheckReport::printProgress() const
{
    // Rewritten in place on a terminal; never in a pipe or a file.
    if (m_progressShown)
        std::fprintf(stderr, "\rchecked %zu of %zu", m_done, m_total);
}

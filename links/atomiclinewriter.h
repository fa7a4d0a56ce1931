#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <string_view>

// Writes a file of CR LF-ended lines so that it is either fully replaced or
// left as it was: a temporary file beside it, renamed over it on commit().
class AtomicLineWriter
{
public:
    explicit AtomicLineWriter(const QString &fileName);

    // Each line is the concatenation of the parts given before endLine().
    void add(std::string_view part);
    void endLine();

    // On failure returns false with a message naming the file and the reason.
    bool commit(QString *error);

private:
    bool writeBuffer();
    bool writeAll(const char *data, qsizetype size);
    void fail(const QString &reason);

    QString m_fileName;
    QSaveFile m_file;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    QString m_failure;
};

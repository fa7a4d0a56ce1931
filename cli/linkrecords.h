#pragma once

#include "linktext.h"

#include <QByteArray>
#include <QJsonObject>

#include <string_view>
#include <memory>

// Links written for pipes and for programs. A text record is one line:
// INDEX<TAB>DESCRIPTION<TAB>URL, the values as the dialog shows them, in
// UTF-8; a tab or another control character in a value (C0, DEL, C1), which
// would break the record or drive the terminal, is shown as a blank or as
// U+FFFD. JSON has every value as it is. Both go to stdout in large writes
// (standardoutput.h), so that a million links cost little more than their
// bytes.

// A row's number in decimal.
class RowNumber
{
public:
    std::string_view of(qsizetype row);

private:
    qsizetype m_row = -1;
    char m_digits[24] = {};
    char *m_first = m_digits + sizeof m_digits;
};

class LinkRecordWriter
{
public:
    enum class Format { Text, Json };

    explicit LinkRecordWriter(Format format);
    ~LinkRecordWriter();
    LinkRecordWriter(const LinkRecordWriter &) = delete;
    LinkRecordWriter &operator=(const LinkRecordWriter &) = delete;

    void write(qsizetype row, std::string_view description, std::string_view url, LinkEncoding encoding);
    // Ends the JSON array and writes what is left; the destructor also does.
    void finish();

    qsizetype count() const { return m_count; }

private:
    bool writePlain(qsizetype row, std::string_view description, std::string_view url, LinkEncoding encoding);
    void appendText(std::string_view value, LinkEncoding encoding);
    void append(std::string_view bytes);
    void appendCleaned(std::string_view utf8);
    void flush();

    Format m_format;
    RowNumber m_number;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    qsizetype m_count = 0;
    bool m_finished = false;
};

// A value for a text record: UTF-8, with tabs and control characters
// shown as in LinkRecordWriter's records. For every value printed in a
// tab-separated line.
QByteArray RecordField(const QString &text);

// A link as a JSON object: index, description, url.
QJsonObject LinkJson(qsizetype row, const QString &description, const QString &url);

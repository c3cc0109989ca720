#include "reader_answer.h"

#include <cstdint>

#include "reader_protocol.h"

namespace qdb::jetreader {

namespace {

// The little-endian unsigned integer of `width` bytes at `offset`.
uint32_t Unsigned(std::string_view bytes, size_t offset, size_t width)
{
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= uint32_t(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

// Reads the answer front to back; every read checks what is left first.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : m_rest(bytes) {}

    bool AtEnd() const { return m_rest.empty(); }

    bool Skip(std::string_view expected)
    {
        if (m_rest.substr(0, expected.size()) != expected)
            return false;
        m_rest.remove_prefix(expected.size());
        return true;
    }

    // One record: its tag and payload.
    bool Record(char &tag, std::string_view &payload)
    {
        if (m_rest.size() < kRecordHeaderBytes)
            return false;
        tag = m_rest[0];
        const uint32_t length = Unsigned(m_rest, 1, 4);
        m_rest.remove_prefix(kRecordHeaderBytes);
        if (length > m_rest.size())
            return false;
        payload = m_rest.substr(0, length);
        m_rest.remove_prefix(length);
        return true;
    }

private:
    std::string_view m_rest;
};

bool IsName(std::string_view name) { return name.size() <= kMaxNameBytes && name.find('\0') == name.npos; }

bool DecodeColumn(std::string_view payload, Column &column)
{
    if (payload.size() < kColumnFixedBytes)
        return false;
    const uint32_t required = Unsigned(payload, 10, 1);
    std::string_view name = payload.substr(kColumnFixedBytes);
    if (required > 1 || !IsName(name))
        return false;
    column.type = static_cast<int>(Unsigned(payload, 0, 2));
    column.size = static_cast<int32_t>(Unsigned(payload, 2, 4));
    column.ordinal = static_cast<int32_t>(Unsigned(payload, 6, 4));
    column.required = required == 1;
    column.name.assign(name);
    return true;
}

// The records after 'T': the columns, then the end record with their count.
bool DecodeColumns(Cursor &cursor, std::vector<Column> &columns)
{
    for (;;) {
        char tag = 0;
        std::string_view payload;
        if (!cursor.Record(tag, payload))
            return false;
        if (tag == kEndTag)
            return payload.size() == 4 && Unsigned(payload, 0, 4) == columns.size();
        if (tag != kColumnTag || columns.size() == kMaxColumns)
            return false;
        Column column;
        if (!DecodeColumn(payload, column))
            return false;
        columns.push_back(std::move(column));
    }
}

} // namespace

Answer DecodeAnswer(std::string_view bytes)
{
    Answer answer;
    Cursor cursor(bytes);
    char tag = 0;
    std::string_view payload;
    if (bytes.size() > kMaxAnswerBytes || !cursor.Skip(std::string_view(kMagic, sizeof kMagic)) ||
        !cursor.Record(tag, payload))
        return answer;
    Answer::Kind kind = Answer::Kind::invalid;
    if (tag == kDatabaseTag && payload.empty()) {
        kind = Answer::Kind::database;
    } else if (tag == kFailedTag && payload.empty()) {
        kind = Answer::Kind::failed;
    } else if (tag == kTableTag && IsName(payload) && !payload.empty()) {
        answer.tableName.assign(payload);
        if (DecodeColumns(cursor, answer.columns))
            kind = Answer::Kind::table;
    }
    if (kind == Answer::Kind::invalid || !cursor.AtEnd())
        return Answer();
    answer.kind = kind;
    return answer;
}

} // namespace qdb::jetreader

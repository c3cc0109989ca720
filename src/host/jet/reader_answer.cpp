/*
 * Turns the reader program's bytes into an Answer, accepting them only as a whole. DecodeAnswer
 * checks the total size and the magic, then lets the first record's tag choose the kind. For a
 * table or a list, DecodeEntries pulls further records from the same Cursor and gives each payload
 * to DecodeColumn or DecodeTableName. A failure at any step ends in Kind::invalid.
 */
#include "reader_answer.h"

#include <cstdint>

#include "reader_protocol.h"

namespace qdb::jetreader {

namespace {

// The little-endian unsigned integer of `width` bytes at `offset`.
uint32_t Unsigned(std::string_view bytes, size_t offset, size_t width)
{
    uint32_t value = 0;
    // The caller must have checked that offset + width lies within bytes, as indexing a
    // string_view does not. Going through unsigned char keeps a byte such as 0x80 from being
    // sign-extended over the higher bits.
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
        // The header is already consumed here, so after a failure the cursor is of no further use
        // and the caller must give up.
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
    // The offsets 0, 2, 6 and 10 mirror the order in which AnswerWriter::Column appends the
    // fields. The casts bring negative numbers back: 0xFFFFFFFF becomes -1.
    column.type = static_cast<int>(Unsigned(payload, 0, 2));
    column.size = static_cast<int32_t>(Unsigned(payload, 2, 4));
    column.ordinal = static_cast<int32_t>(Unsigned(payload, 6, 4));
    column.required = required == 1;
    column.name.assign(name);
    return true;
}

bool DecodeTableName(std::string_view payload, TableName &table)
{
    // Equality is refused too, so a listed table must have a name, whereas a column's may be
    // empty.
    if (payload.size() <= kTableNameFixedBytes)
        return false;
    const uint32_t system = Unsigned(payload, 0, 1);
    std::string_view name = payload.substr(kTableNameFixedBytes);
    if (system > 1 || !IsName(name))
        return false;
    table.system = system == 1;
    table.name.assign(name);
    return true;
}

// Records of one tag up to the end record with their count: a table's
// columns, or the list of tables. The first of them may already be read.
template <class Entry, class Decode>
bool DecodeEntries(Cursor &cursor, char entryTag, size_t most, Decode decode, std::vector<Entry> &entries, char tag = 0,
                   std::string_view payload = {})
{
    // A nonzero tag means the caller has already read the first record, so the first round uses it
    // instead of reading. For a list sent as N, N, E the first N comes in through the parameters,
    // the loop reads the second, and E must then carry 2. An empty list arrives as E at once and
    // must carry 0.
    for (bool pending = tag != 0;; pending = false) {
        if (!pending && !cursor.Record(tag, payload))
            return false;
        if (tag == kEndTag)
            return payload.size() == 4 && Unsigned(payload, 0, 4) == entries.size();
        if (tag != entryTag || entries.size() == most)
            return false;
        Entry entry;
        if (!decode(payload, entry))
            return false;
        entries.push_back(std::move(entry));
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
        if (DecodeEntries(cursor, kColumnTag, kMaxColumns, DecodeColumn, answer.columns))
            kind = Answer::Kind::table;
    } else if ((tag == kTableNameTag || tag == kEndTag) &&
               DecodeEntries(cursor, kTableNameTag, kMaxTables, DecodeTableName, answer.tables, tag, payload)) {
        kind = Answer::Kind::tables;
    }
    // Bytes left after a complete answer spoil it as well. A fresh Answer is returned so that no
    // table name or entries decoded before the failure leak out.
    if (kind == Answer::Kind::invalid || !cursor.AtEnd())
        return Answer();
    answer.kind = kind;
    return answer;
}

} // namespace qdb::jetreader

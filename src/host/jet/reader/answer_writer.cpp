/*
 * Builds the answer as one growing byte string. The constructor lays down the magic, and the other
 * methods append tagged records through Record; Column and TableName also raise m_entries, which
 * End sends as the closing count. Nothing reaches a descriptor until WriteTo.
 */
#include "answer_writer.h"

#include <cerrno>

#include <unistd.h>

#include "reader_protocol.h"

namespace qdb::jetreader {

AnswerWriter::AnswerWriter() : m_bytes(kMagic, sizeof kMagic) {}

void AnswerWriter::Database() { Record(kDatabaseTag, {}); }

void AnswerWriter::Failed() { Record(kFailedTag, {}); }

void AnswerWriter::Table(std::string_view name) { Record(kTableTag, name.substr(0, kMaxNameBytes)); }

void AnswerWriter::Column(int type, int32_t size, int32_t ordinal, bool required, std::string_view name)
{
    std::string payload;
    AppendUnsigned(payload, static_cast<uint32_t>(type), 2);
    AppendUnsigned(payload, static_cast<uint32_t>(size), 4);
    AppendUnsigned(payload, static_cast<uint32_t>(ordinal), 4);
    AppendUnsigned(payload, required ? 1 : 0, 1);
    payload.append(name.substr(0, kMaxNameBytes));
    Record(kColumnTag, payload);
    ++m_entries;
}

void AnswerWriter::TableName(bool system, std::string_view name)
{
    std::string payload(1, system ? '\1' : '\0');
    payload.append(name.substr(0, kMaxNameBytes));
    Record(kTableNameTag, payload);
    ++m_entries;
}

void AnswerWriter::End()
{
    std::string count;
    // The count is never reset, so one writer has room for one table or one list.
    AppendUnsigned(count, m_entries, 4);
    Record(kEndTag, count);
}

bool AnswerWriter::WriteTo(int descriptor) const
{
    size_t written = 0;
    while (written < m_bytes.size()) {
        const ssize_t n = ::write(descriptor, m_bytes.data() + written, m_bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A short write only moves the start on for the next round. Zero counts as failure,
        // because retrying it might never end.
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

void AnswerWriter::Record(char tag, std::string_view payload)
{
    m_bytes += tag;
    AppendUnsigned(m_bytes, static_cast<uint32_t>(payload.size()), 4);
    m_bytes.append(payload);
}

void AnswerWriter::AppendUnsigned(std::string &to, uint32_t value, size_t width)
{
    // Low byte first: 300 in 2 bytes becomes 0x2C, 0x01. Bits beyond the width are dropped.
    for (size_t i = 0; i < width; ++i)
        to += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace qdb::jetreader

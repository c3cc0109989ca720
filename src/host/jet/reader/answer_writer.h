#pragma once

// The reader program's answer, collected in memory and written at once, so
// that a crash part way leaves an answer cut short, which counts as none.

#include <cstdint>
#include <string>
#include <string_view>

namespace qdb::jetreader {

class AnswerWriter {
public:
    AnswerWriter();

    void Database();
    void Failed();
    void Table(std::string_view name);
    void Column(int type, int32_t size, int32_t ordinal, bool required, std::string_view name);
    // One table of the list of tables.
    void TableName(bool system, std::string_view name);
    // Ends the table begun with Table, after its columns, or the list of tables.
    void End();

    // Writes the whole answer to the descriptor; false when it cannot.
    bool WriteTo(int descriptor) const;

private:
    void Record(char tag, std::string_view payload);
    static void AppendUnsigned(std::string &to, uint32_t value, size_t width);

    std::string m_bytes;
    uint32_t m_entries = 0; // the columns or table names so far
};

} // namespace qdb::jetreader

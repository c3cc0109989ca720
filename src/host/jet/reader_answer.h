#pragma once

// Internal to the DAO classes: the Jet reader program's answer, decoded
// (reader_protocol.h gives its form).

#include <string>
#include <string_view>
#include <vector>

namespace qdb::jetreader {

struct Column {
    int type = 0; // Jet's type code, as stored in the file
    long size = 0;
    int ordinal = 0;
    bool required = false;
    std::string name;
};

struct TableName {
    bool system = false; // one of Jet's own MSys tables
    std::string name;
};

struct Answer {
    enum class Kind {
        invalid, // not a complete answer: the program broke, or says what it must not
        failed,  // no Jet database, or no such table
        database,
        table,
        tables,
    };
    Kind kind = Kind::invalid;
    std::string tableName;
    std::vector<Column> columns;
    std::vector<TableName> tables;
};

// Decodes the bytes the program wrote. Never throws on any input but
// std::bad_alloc; whatever is not a complete answer is Kind::invalid.
Answer DecodeAnswer(std::string_view bytes);

} // namespace qdb::jetreader

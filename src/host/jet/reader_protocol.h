#pragma once

// What the DAO classes and the Jet reader program (reader/, qdb-jet-reader)
// agree on. The program runs libmdb in a process of its own, so that a
// damaged file can crash, hang or exhaust only that process.
//
// Command line: "<program> database" asks whether the file opens as a Jet or
// ACE database; "<program> table <name>" asks for the definition of the table
// of that name (UTF-8, matched without regard to letter case); "<program>
// tables" asks for the names of the file's tables. The file comes open for
// reading on kFileDescriptor; the answer goes to kAnswerDescriptor.
//
// The answer is kMagic followed by records, each a tag byte, a payload
// length (4 bytes, little-endian) and the payload:
//   'D'                   the database opens (answer to "database")
//   'F'                   the file is no Jet database, or has no such table
//   'T' name              the table, as the file names it; then
//   'C' column            one per column, in the table's order; then
//   'E' count             the number of 'C' records (4 bytes), ending the table
//   'N' table             one per table, in the file's catalog order (answer
//                         to "tables"), then 'E' with the number of 'N' records
// A column is its Jet type (2 bytes), size (4), ordinal (4), required flag
// (1 byte, 0 or 1) and its name (the rest). A table of the list is its system
// flag (1 byte, 0 or 1: one of Jet's own MSys tables) and its name (the
// rest). Integers are little-endian; names are libmdb's (UTF-8 unless MDBICONV
// says otherwise) and hold no zero byte. Exactly one 'D', 'F', table or list
// is answered; anything else, and an answer cut short, is no answer.

#include <cstddef>

namespace qdb::jetreader {

constexpr const char kDatabaseRequest[] = "database";
constexpr const char kTableRequest[] = "table";
constexpr const char kTablesRequest[] = "tables";

constexpr int kFileDescriptor = 3;
constexpr int kAnswerDescriptor = 4;

constexpr char kMagic[4] = {'Q', 'J', 'R', '1'};

constexpr char kDatabaseTag = 'D';
constexpr char kFailedTag = 'F';
constexpr char kTableTag = 'T';
constexpr char kColumnTag = 'C';
constexpr char kEndTag = 'E';
constexpr char kTableNameTag = 'N';

constexpr size_t kRecordHeaderBytes = 1 + 4;
constexpr size_t kColumnFixedBytes = 2 + 4 + 4 + 1;
constexpr size_t kTableNameFixedBytes = 1;

// Far beyond what Jet stores (255 columns, names of 64 characters, a
// catalog of a few hundred tables), small enough that an answer never costs
// the library much memory.
constexpr size_t kMaxColumns = 4096;
constexpr size_t kMaxTables = 4096;
constexpr size_t kMaxNameBytes = 1024;
constexpr size_t kMaxAnswerBytes = kMaxColumns * (kRecordHeaderBytes + kColumnFixedBytes + kMaxNameBytes) + 4096;

} // namespace qdb::jetreader

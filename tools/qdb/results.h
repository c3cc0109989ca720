#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output.h"

// Results as tables of cells, written one table after another in one of the
// tool's formats.
namespace qdbtool {

enum class CellKind { Null, Integer, Real, Text, Blob };

// One value: its kind and its bytes (numbers as the engine writes them, text
// in the application's code page, a blob's own bytes); they stay valid only
// during the Row call that hands them over.
struct Cell {
    CellKind kind = CellKind::Null;
    std::string_view bytes;
};

// The column names, as the engine keeps them (see AppendNameForTerminal).
using ColumnNames = std::vector<std::string>;

class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    virtual void Begin(const ColumnNames &columns) = 0;
    virtual void Row(const std::vector<Cell> &cells) = 0;
    virtual void End() = 0;
};

// box: a table drawn for the eye, NULL shown as nullText (dimmed on a colour
// terminal) and the empty text as nothing; csv: what `sqlite3 -csv -header`
// writes, byte for byte; json: one object per table on a line of its own,
// {"columns":[...],"rows":[[...],...]}, always UTF-8.
struct FormatChoice {
    std::string format = "box"; // box, csv or json
    std::string nullText = "NULL";
};

std::unique_ptr<ResultWriter> MakeResultWriter(const FormatChoice &choice, Output &out);

} // namespace qdbtool

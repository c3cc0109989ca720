// The JSON format: one object per table, on a line of its own, in UTF-8
// whatever the terminal's encoding: {"columns":[names],"rows":[[values],...]}.
// Integers and reals are numbers as the engine writes them (an infinite real
// as 9.0e+999, as the engine's own JSON functions write it), NULL is null, a
// text is a string and a blob a string of hexadecimal digits.
#include "encoding.h"
#include "json.h"
#include "results_writers.h"

namespace qdbtool {

namespace {

class JsonWriter : public ResultWriter {
public:
    explicit JsonWriter(Output &out) : m_out(out) {}

    void Begin(const ColumnNames &columns) override
    {
        std::string &out = m_out.buffer();
        out += "{\"columns\":[";
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                out += ',';
            m_scratch.clear();
            AppendNameAsUtf8(columns[i], m_scratch);
            AppendJsonString(out, m_scratch);
        }
        out += "],\"rows\":[";
        m_bFirstRow = true;
    }

    void Row(const std::vector<Cell> &cells) override
    {
        std::string &out = m_out.buffer();
        out += m_bFirstRow ? "[" : ",[";
        m_bFirstRow = false;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                out += ',';
            const Cell &cell = cells[i];
            switch (cell.kind) {
            case CellKind::Null: out += "null"; break;
            case CellKind::Integer: out += cell.bytes; break;
            case CellKind::Real:
                if (cell.bytes == "Inf")
                    out += "9.0e+999";
                else if (cell.bytes == "-Inf")
                    out += "-9.0e+999";
                else
                    out += cell.bytes;
                break;
            case CellKind::Text:
                m_scratch.clear();
                AppendAsUtf8(cell.bytes, m_scratch);
                AppendJsonString(out, m_scratch);
                break;
            case CellKind::Blob:
                out += '"';
                AppendHex(out, cell.bytes);
                out += '"';
                break;
            }
        }
        out += ']';
        m_out.Written();
    }

    void End() override { m_out.Write("]}\n"); }

private:
    Output &m_out;
    std::string m_scratch;
    bool m_bFirstRow = true;
};

} // namespace

std::unique_ptr<ResultWriter> MakeJsonWriter(Output &out) { return std::make_unique<JsonWriter>(out); }

} // namespace qdbtool

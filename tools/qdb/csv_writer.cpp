// The CSV format, byte for byte as the sqlite3 shell's `-csv -header` writes
// it: the header before the first row (a query without rows writes nothing),
// fields separated by "," and rows ended by "\n"; NULL is an empty field and
// the empty text the quoted "". A field is quoted, its quotes doubled, when it
// holds a blank, a control character, a quote, an apostrophe, a comma or any
// byte from 0x7F up (so every non-ASCII text is quoted).
#include "encoding.h"
#include "results_writers.h"

namespace qdbtool {

namespace {

bool NeedsQuotes(std::string_view field)
{
    if (field.empty())
        return true;
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '\'' || c == ',')
            return true;
    }
    return false;
}

class CsvWriter : public ResultWriter {
public:
    explicit CsvWriter(Output &out) : m_out(out) {}

    void Begin(const ColumnNames &columns) override
    {
        m_header.clear();
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                m_header += ',';
            m_scratch.clear();
            AppendNameForTerminal(columns[i], m_scratch);
            AppendField(m_header, m_scratch);
        }
        m_header += '\n';
        m_bHeaderPending = true;
    }

    void Row(const std::vector<Cell> &cells) override
    {
        std::string &out = m_out.buffer();
        if (m_bHeaderPending) {
            out += m_header;
            m_bHeaderPending = false;
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                out += ',';
            const Cell &cell = cells[i];
            switch (cell.kind) {
            case CellKind::Null: break;
            case CellKind::Integer:
            case CellKind::Real: out += cell.bytes; break;
            case CellKind::Text:
                m_scratch.clear();
                AppendForTerminal(cell.bytes, m_scratch);
                AppendField(out, m_scratch);
                break;
            case CellKind::Blob:
                // The shell writes a blob as the text of its bytes, which ends at a zero byte.
                AppendField(out, cell.bytes.substr(0, cell.bytes.find('\0')));
                break;
            }
        }
        out += '\n';
        m_out.Written();
    }

    void End() override {}

private:
    static void AppendField(std::string &out, std::string_view field)
    {
        if (!NeedsQuotes(field)) {
            out += field;
            return;
        }
        out += '"';
        for (const char c : field) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }

    Output &m_out;
    std::string m_header;
    std::string m_scratch;
    bool m_bHeaderPending = false;
};

} // namespace

std::unique_ptr<ResultWriter> MakeCsvWriter(Output &out) { return std::make_unique<CsvWriter>(out); }

} // namespace qdbtool

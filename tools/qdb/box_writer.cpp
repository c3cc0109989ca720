// The box format: the table drawn for the eye, with box characters on a UTF-8
// terminal and + - | elsewhere. Numbers are aligned right, texts left. NULL
// shows as the null text (dimmed where the terminal shows colour), the empty
// text as an empty cell; control characters show as escapes; a blob shows as
// X'<hex>'. The table is drawn once every row is in, so that every column is
// as wide as its widest cell.
#include <algorithm>

#include "encoding.h"
#include "results_writers.h"
#include "terminal.h"

namespace qdbtool {

namespace {

// A cell ready to draw: text is already converted and escaped, and width is what DisplayWidth
// gives for it. The padding counts on width and not on text.size(), since one character can take
// several bytes.
struct Shown {
    std::string text;
    int width = 0;
    bool bRight = false;
    bool bNull = false;
};

// Strings and not single chars, because a box character takes three bytes in UTF-8.
struct Lines {
    const char *horizontal, *vertical;
    const char *top[3], *middle[3], *bottom[3]; // left, crossing, right
};

const Lines kBoxLines = {"─", "│", {"┌", "┬", "┐"}, {"├", "┼", "┤"}, {"└", "┴", "┘"}};
const Lines kAsciiLines = {"-", "|", {"+", "+", "+"}, {"+", "+", "+"}, {"+", "+", "+"}};

class BoxWriter : public ResultWriter {
public:
    // The line set and the dimming are chosen once, so a table cannot change style between its
    // rows. The writer keeps a reference to out, which must outlive it.
    BoxWriter(Output &out, const std::string &nullText)
        : m_out(out), m_lines(TerminalDrawsBoxes() ? kBoxLines : kAsciiLines), m_bDim(StdoutShowsColour())
    {
        AppendVisible(m_nullText, ForTerminal(nullText));
    }

    // Dropping the old rows along with the header lets one writer draw several results in turn.
    void Begin(const ColumnNames &columns) override
    {
        m_header.clear();
        m_rows.clear();
        for (const std::string &name : columns) {
            Shown shown;
            AppendVisible(shown.text, NameForTerminal(name));
            shown.width = DisplayWidth(shown.text);
            m_header.push_back(std::move(shown));
        }
    }

    // Writes nothing to the output: the rows stay in memory until End, so a large result costs its
    // whole size in text.
    void Row(const std::vector<Cell> &cells) override
    {
        std::vector<Shown> row(cells.size());
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell &cell = cells[i];
            Shown &shown = row[i];
            switch (cell.kind) {
            case CellKind::Null:
                shown.text = m_nullText;
                shown.bNull = true;
                break;
            case CellKind::Integer:
            case CellKind::Real:
                shown.text = cell.bytes;
                shown.bRight = true;
                break;
            case CellKind::Text: AppendVisible(shown.text, ForTerminal(cell.bytes)); break;
            case CellKind::Blob:
                shown.text = "X'";
                AppendHex(shown.text, cell.bytes);
                shown.text += "'";
                break;
            }
            // Measured last, on the text as it will be drawn, so escapes and the X'' around a blob
            // count towards the column.
            shown.width = DisplayWidth(shown.text);
        }
        m_rows.push_back(std::move(row));
    }

    void End() override
    {
        std::vector<int> widths;
        for (const Shown &name : m_header)
            widths.push_back(name.width);
        // The header fixes the number of columns; a cell beyond it is neither measured here nor
        // drawn by Line. With the header "id" and the cells "7" and "1234", the width goes from 2
        // to 4.
        for (const auto &row : m_rows)
            for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
                widths[i] = std::max(widths[i], row[i].width);

        Rule(widths, m_lines.top);
        Line(m_header, widths);
        Rule(widths, m_lines.middle);
        for (const auto &row : m_rows)
            Line(row, widths);
        Rule(widths, m_lines.bottom);
        m_rows.clear();
    }

private:
    void Rule(const std::vector<int> &widths, const char *const corners[3])
    {
        std::string &out = m_out.buffer();
        out += corners[0];
        for (size_t i = 0; i < widths.size(); ++i) {
            if (i > 0)
                out += corners[1];
            // The 2 stands for the blank that Line puts on each side of a cell: a column of width
            // 4 gets 6 horizontal pieces.
            for (int n = 0; n < widths[i] + 2; ++n)
                out += m_lines.horizontal;
        }
        out += corners[2];
        out += '\n';
        m_out.Written();
    }

    // A row shorter than the header gets blank cells, so the right border stays in line.
    void Line(const std::vector<Shown> &cells, const std::vector<int> &widths)
    {
        std::string &out = m_out.buffer();
        out += m_lines.vertical;
        for (size_t i = 0; i < widths.size(); ++i) {
            const Shown *cell = i < cells.size() ? &cells[i] : nullptr;
            // Not negative, because End took the maximum over these same cells. At width 4 the
            // number "7" has a pad of 3, put before it; a text would have it after.
            const int pad = widths[i] - (cell ? cell->width : 0);
            out += ' ';
            if (cell && cell->bRight)
                out.append(static_cast<size_t>(pad), ' ');
            if (cell)
                AppendCell(out, *cell);
            if (!cell || !cell->bRight)
                out.append(static_cast<size_t>(pad), ' ');
            out += ' ';
            out += m_lines.vertical;
        }
        out += '\n';
        m_out.Written();
    }

    void AppendCell(std::string &out, const Shown &cell) const
    {
        // The escape sequences are added only here, after measuring, so they never count as width.
        if (cell.bNull && m_bDim) {
            out += "\x1b[2m";
            out += cell.text;
            out += "\x1b[0m";
        } else {
            out += cell.text;
        }
    }

    Output &m_out;
    const Lines &m_lines;
    const bool m_bDim;
    std::string m_nullText;
    std::vector<Shown> m_header;
    std::vector<std::vector<Shown>> m_rows;
};

} // namespace

std::unique_ptr<ResultWriter> MakeBoxWriter(Output &out, const std::string &nullText)
{
    return std::make_unique<BoxWriter>(out, nullText);
}

} // namespace qdbtool

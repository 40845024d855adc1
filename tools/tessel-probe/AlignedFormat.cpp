// The aligned table for people: a heading, a rule, numbers right-aligned,
// texts left-aligned, "-" for an empty cell, control characters escaped so
// that one row stays one line.
#include <algorithm>
#include <cstdio>

#include "ResultTable.h"

namespace tessel_probe {

namespace {

// Only control bytes are escaped; bytes 0x80 and above pass through unchanged, so UTF-8 stays
// whole. For example, byte 0x1b becomes the four characters \x1b.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Columns are measured in code points, so UTF-8 texts line up.
size_t Width(const std::string& text)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx); for example "é" is two
    // bytes but one code point.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

std::string FormatAligned(const ResultTable& table, TimeStyle times)
{
    const size_t columns = table.columns.size();
    std::vector<std::vector<std::string>> texts;
    std::vector<size_t> widths(columns);
    // A column stays right-aligned only while every cell in it that has text is a float; one text
    // or time cell makes it left-aligned.
    std::vector<bool> numeric(columns, true);
    for (size_t c = 0; c < columns; ++c) {
        widths[c] = Width(table.columns[c]);
    }
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const std::vector<Cell>& row = table.rows[r];
        std::vector<std::string> line;
        for (size_t c = 0; c < columns; ++c) {
            const Cell empty;
            // Rows shorter than the heading get empty cells, which are shown as "-".
            const Cell& cell = c < row.size() ? row[c] : empty;
            std::string text;
            // In the grouped column, a value equal to the one in the previous row is blanked; for
            // example, a node's name appears only on the row of its first tag.
            if (static_cast<int>(c) == table.groupedColumn && r > 0 && c < table.rows[r - 1].size() &&
                table.rows[r - 1][c] == cell) {
                text = "";
            } else if (std::holds_alternative<std::monostate>(cell)) {
                text = "-";
            } else {
                text = Escaped(CellText(cell, times));
                numeric[c] = numeric[c] && std::holds_alternative<float>(cell);
            }
            widths[c] = std::max(widths[c], Width(text));
            line.push_back(std::move(text));
        }
        texts.push_back(std::move(line));
    }
    const auto pad = [](const std::string& text, size_t width, bool right) {
        // widths[c] is the maximum over the heading and every text in the column, so this
        // subtraction cannot underflow.
        const std::string fill(width - Width(text), ' ');
        return right ? fill + text : text + fill;
    };
    std::string out;
    const auto emit = [&](const std::vector<std::string>& line, bool heading) {
        std::string text;
        for (size_t c = 0; c < columns; ++c) {
            if (c > 0) text += "  ";
            // The heading and the rule are always left-aligned, even over a numeric column.
            text += pad(line[c], widths[c], numeric[c] && !heading);
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
    };
    emit(table.columns, true);
    std::vector<std::string> rule;
    for (size_t c = 0; c < columns; ++c) rule.emplace_back(widths[c], '-');
    emit(rule, true);
    for (const auto& line : texts) emit(line, false);
    return out;
}

}  // namespace tessel_probe

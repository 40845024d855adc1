// CSV as RFC 4180 writes it: a heading row, fields quoted when they hold a
// comma, a quote, a line break or edge blanks, quotes doubled, CR LF line
// ends. An empty cell is an empty field; times follow the chosen style.
#include "ResultTable.h"

namespace tessel_probe {

namespace {

std::string Field(const std::string& text)
{
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) {
        return text;
    }
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

void Row(std::string& out, const std::vector<std::string>& fields)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += Field(fields[i]);
    }
    out += "\r\n";
}

}  // namespace

std::string FormatCsv(const ResultTable& table, TimeStyle times)
{
    return FormatCsvHeading(table.columns) + FormatCsvRows(table, times);
}

std::string FormatCsvHeading(const std::vector<std::string>& columns)
{
    std::string out;
    Row(out, columns);
    return out;
}

std::string FormatCsvRows(const ResultTable& table, TimeStyle times)
{
    std::string out;
    for (const std::vector<Cell>& cells : table.rows) {
        std::vector<std::string> fields;
        for (size_t c = 0; c < table.columns.size(); ++c) {
            fields.push_back(c < cells.size() ? CellText(cells[c], times) : std::string());
        }
        Row(out, fields);
    }
    return out;
}

}  // namespace tessel_probe

// JSON for scripts: an array with one object per row, keyed by column name.
// Numbers are numbers (the float's shortest decimal form), an empty cell is
// null, times are ISO text or seconds as chosen. Bytes that are not UTF-8 are
// replaced rather than failing the whole answer.
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "ResultTable.h"

namespace tessel_probe {

namespace {

nlohmann::ordered_json Value(const Cell& cell, TimeStyle times)
{
    if (const float* number = std::get_if<float>(&cell)) {
        if (!std::isfinite(*number)) {
            return NumberText(*number);  // JSON has no NaN or infinity
        }
        return std::strtod(NumberText(*number).c_str(), nullptr);
    }
    if (const TimeValue* time = std::get_if<TimeValue>(&cell); time != nullptr && times == TimeStyle::Epoch) {
        return time->seconds;
    }
    if (std::holds_alternative<std::monostate>(cell)) {
        return nullptr;
    }
    return CellText(cell, times);
}

}  // namespace

std::string FormatJson(const ResultTable& table, TimeStyle times)
{
    return FormatJsonRows(table, times, true) + FormatJsonEnd(!table.rows.empty());
}

// Each row as an element of the array, as a dump of the whole array
// indents it: "[" and the first row's object, or "," and a later one.
std::string FormatJsonRows(const ResultTable& table, TimeStyle times, bool first)
{
    std::string out;
    for (const std::vector<Cell>& cells : table.rows) {
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        for (size_t c = 0; c < table.columns.size(); ++c) {
            row[table.columns[c]] = c < cells.size() ? Value(cells[c], times) : nlohmann::ordered_json(nullptr);
        }
        const std::string object = row.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        out += first ? "[\n  " : ",\n  ";
        first = false;
        for (char c : object) {
            out += c;
            if (c == '\n') out += "  ";
        }
    }
    return out;
}

std::string FormatJsonEnd(bool anyRows)
{
    return anyRows ? "\n]\n" : "[]\n";
}

}  // namespace tessel_probe

// A command's result before it is written: named columns and rows of cells.
#pragma once

#include <string>
#include <vector>

#include "Cell.h"

namespace tessel_probe {

struct ResultTable {
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
    // In the aligned table only, a cell of this column that repeats the one
    // above it is left blank (the node column of the browse tree).
    int groupedColumn = -1;
};

enum class OutputFormat { Table, Csv, Json };
enum class TimeStyle { Iso, Epoch };

// Parses "table", "csv" or "json"; throws UsageError otherwise.
OutputFormat ParseOutputFormat(const std::string& text);

// The shortest decimal text that reads back as the same float ("36.8", not
// "36.7999992"); "nan", "inf" and "-inf" for the special values.
std::string NumberText(float value);

// One cell as plain text: "" for an empty cell.
std::string CellText(const Cell& cell, TimeStyle times);

// The whole table in the chosen form, ending in a line break.
std::string FormatTable(const ResultTable& table, OutputFormat format, TimeStyle times);
std::string FormatAligned(const ResultTable& table, TimeStyle times);
std::string FormatCsv(const ResultTable& table, TimeStyle times);
std::string FormatJson(const ResultTable& table, TimeStyle times);

// The same CSV and JSON written piece by piece, so that a long answer is
// printed window by window and never held whole: the heading, then the rows
// of each piece in order, then the end. The pieces together are the text
// of the whole table.
std::string FormatCsvHeading(const std::vector<std::string>& columns);
std::string FormatCsvRows(const ResultTable& table, TimeStyle times);
// `first` tells whether rows were written before this piece.
std::string FormatJsonRows(const ResultTable& table, TimeStyle times, bool first);
std::string FormatJsonEnd(bool anyRows);

}  // namespace tessel_probe

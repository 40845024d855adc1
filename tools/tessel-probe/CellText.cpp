#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ProbeError.h"
#include "ResultTable.h"
#include "TimeText.h"

namespace tessel_probe {

OutputFormat ParseOutputFormat(const std::string& text)
{
    if (text == "table") return OutputFormat::Table;
    if (text == "csv") return OutputFormat::Csv;
    if (text == "json") return OutputFormat::Json;
    throw UsageError("format '" + text + "' is none of table, csv, json");
}

std::string NumberText(float value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Plain notation wherever a reader expects it: "10", not "1e+01".
    const float magnitude = std::fabs(value);
    // The plain range is zero and magnitudes from 1e-4 up to, but not including, 1e15; outside it,
    // exponent notation is accepted.
    const bool plain = magnitude == 0.0f || (magnitude >= 1e-4f && magnitude < 1e15f);
    char text[48];
    // Tries precisions from 1 upward and stops at the first text that reads back to exactly the
    // same float; in the plain range it must also have no exponent. For example, 10 gives "1e+01"
    // at precision 1, so precision 2 gives "10". If no precision passes, the text made at 17 is
    // kept.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        const bool exponent = std::strchr(text, 'e') != nullptr;
        if (std::strtof(text, nullptr) == value && (!plain || !exponent)) {
            break;
        }
    }
    return text;
}

std::string CellText(const Cell& cell, TimeStyle times)
{
    if (const float* number = std::get_if<float>(&cell)) {
        return NumberText(*number);
    }
    if (const std::string* text = std::get_if<std::string>(&cell)) {
        return *text;
    }
    if (const TimeValue* time = std::get_if<TimeValue>(&cell)) {
        return times == TimeStyle::Epoch ? std::to_string(time->seconds) : FormatTime(time->seconds);
    }
    // An empty cell gives an empty string; the aligned format writes "-" for such cells before
    // ever reaching this function.
    return std::string();
}

std::string FormatTable(const ResultTable& table, OutputFormat format, TimeStyle times)
{
    switch (format) {
    case OutputFormat::Csv: return FormatCsv(table, times);
    case OutputFormat::Json: return FormatJson(table, times);
    // Table breaks out of the switch, so it and any value not listed get the aligned format.
    case OutputFormat::Table: break;
    }
    return FormatAligned(table, times);
}

}  // namespace tessel_probe

/*
 * Gathers one tag's cells across a read and picks the Python form of the column once all rows are
 * in. SetFloat and SetText fill rows from a thread that does not hold the GIL. ToPython, which
 * needs the GIL, then returns a float32 array, datetime64 nanoseconds or an object list, depending
 * on what arrived. ParseLibraryDate recognises date texts: it turns the fixed wall-clock layout
 * into nanoseconds through a day count in the proleptic Gregorian calendar.
 */
#include "ColumnBuilder.h"

#include <pybind11/numpy.h>

#include <cstring>
#include <limits>

namespace py = pybind11;

namespace verdanta_tessel_py {

namespace {

// The int64 minimum, which numpy reads as NaT in a datetime64 column; it marks rows that hold no
// text.
constexpr std::int64_t kNotATime = std::numeric_limits<std::int64_t>::min();

// Reads `count` decimal digits starting at `at` into `value` and returns false at the first
// non-digit. No bound is checked here, so callers check the length first.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int year, unsigned month, unsigned day) {
    // Years are counted from March, so January and February belong to the previous year and a leap
    // day is the last day of its year.
    year -= month <= 2;
    // An era is a 400-year cycle of 146097 days; subtracting 399 first makes the division round
    // down for negative years.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

}  // namespace

py::object DecodeText(std::string_view text) {
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (decoded == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(decoded);
}

bool ParseLibraryDate(std::string_view text, std::int64_t& nanoseconds) {
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return false;
    int year, month, day, hour, minute, second;
    if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
        !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second))
        return false;
    // Second 60 is accepted as a leap second. Day 31 passes for every month, and the linear day
    // count carries any excess into the next month.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
    std::int64_t fraction = 0;
    if (text.size() > 19) {
        const std::size_t digits = text.size() - 20;
        if (text[19] != '.' || digits == 0 || digits > 9) return false;
        int digit;
        for (std::size_t i = 20; i < text.size(); ++i) {
            if (!Digits(text, i, 1, digit)) return false;
            fraction = fraction * 10 + digit;
        }
        // The fraction is scaled up to nine digits: ".5" gives one digit and fraction 5, which
        // becomes 500000000 after eight multiplications by 10.
        for (std::size_t i = digits; i < 9; ++i) fraction *= 10;
    }
    const std::int64_t seconds =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
        minute * 60 + second;
    nanoseconds = seconds * 1000000000 + fraction;
    return true;
}

// Every row starts as NaN, so a row never set reads as holding no number.
ColumnBuilder::ColumnBuilder(std::size_t rows) : numbers_(rows, std::numeric_limits<float>::quiet_NaN()) {}

void ColumnBuilder::SetFloat(std::size_t row, float value) {
    numbers_[row] = value;
    ++floatCount_;
}

void ColumnBuilder::SetText(std::size_t row, std::string_view text) {
    // The row-to-text map is allocated only on the first text, so a column of numbers alone never
    // pays for it; -1 marks rows without text.
    if (textOfRow_.empty()) textOfRow_.assign(numbers_.size(), -1);
    // Only a text equal to the last one stored is shared. Consecutive repeats use one entry, while
    // the same text after a different one gets a new entry.
    if (texts_.empty() || texts_.back() != text) texts_.emplace_back(text);
    textOfRow_[row] = static_cast<std::int32_t>(texts_.size() - 1);
}

py::tuple ColumnBuilder::ToPython() const {
    const std::size_t rows = numbers_.size();
    // When no text arrived, the NaN-filled numbers are copied as they are; the memcpy is skipped
    // for zero rows.
    if (texts_.empty()) {
        py::array_t<float> values(static_cast<py::ssize_t>(rows));
        if (rows != 0) std::memcpy(values.mutable_data(), numbers_.data(), rows * sizeof(float));
        return py::make_tuple("float", values);
    }
    // Dates are tried only when no number arrived. Each stored text is parsed once, and the first
    // text that fails ends the attempt.
    if (floatCount_ == 0) {
        std::vector<std::int64_t> times(texts_.size());
        bool allDates = true;
        for (std::size_t i = 0; i < texts_.size() && allDates; ++i) allDates = ParseLibraryDate(texts_[i], times[i]);
        if (allDates) {
            py::array_t<std::int64_t> values(static_cast<py::ssize_t>(rows));
            std::int64_t* out = values.mutable_data();
            for (std::size_t row = 0; row < rows; ++row)
                out[row] = textOfRow_[row] < 0 ? kNotATime : times[static_cast<std::size_t>(textOfRow_[row])];
            return py::make_tuple("date", values);
        }
    }
    // For mixed or non-date texts, each stored text is decoded once and shared by every row that
    // points to it.
    std::vector<py::object> decoded;
    decoded.reserve(texts_.size());
    for (const std::string& text : texts_) decoded.push_back(DecodeText(text));
    // A number among texts stays a float32 scalar, as in a float column.
    const py::object float32 = py::module_::import("numpy").attr("float32");
    py::list values(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        const std::int32_t text = textOfRow_[row];
        // A row's text wins over its number; otherwise a NaN, which is unequal to itself, becomes
        // None.
        if (text >= 0) values[row] = decoded[static_cast<std::size_t>(text)];
        else if (numbers_[row] == numbers_[row]) values[row] = float32(numbers_[row]);
        else values[row] = py::none();
    }
    return py::make_tuple("object", values);
}

}  // namespace verdanta_tessel_py

// The cells of one tag across the rows of a read, gathered without the GIL
// and handed to Python in one piece: a float32 array when the tag delivered
// only numbers, datetime64 nanoseconds when every text it delivered has the
// library's date form, otherwise a list of Python objects.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace verdanta_tessel_py {

class ColumnBuilder {
public:
    explicit ColumnBuilder(std::size_t rows);

    void SetFloat(std::size_t row, float value);
    void SetText(std::size_t row, std::string_view text);

    std::size_t Rows() const { return numbers_.size(); }

    // A tuple (kind, values): ("float", float32 array), ("date", int64 array
    // of nanoseconds since 1970 of the naive wall-clock time, NaT for no
    // value) or ("object", list of numpy.float32, str or None). Needs the GIL.
    pybind11::tuple ToPython() const;

private:
    std::vector<float> numbers_;  // NaN where the cell held no number
    // Texts are kept once per run of equal values (carried-forward values
    // repeat), and each row names its run; -1 where the row holds no text.
    std::vector<std::int32_t> textOfRow_;
    std::vector<std::string> texts_;
    std::size_t floatCount_ = 0;
};

// "YYYY-MM-DD HH:MM:SS" with an optional fraction of up to nine digits, as
// nanoseconds since 1970 of that wall-clock time; false for any other text.
bool ParseLibraryDate(std::string_view text, std::int64_t& nanoseconds);

// The library's UTF-8 text as a Python str; a byte that is not UTF-8 shows
// as U+FFFD. Needs the GIL.
pybind11::object DecodeText(std::string_view text);

}  // namespace verdanta_tessel_py

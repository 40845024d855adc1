#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tessel {

// What tessel2_vectorGetType reports for a cell.
enum class ValueType : std::uint32_t { Empty = 0, Text = 1, Float = 2 };

// One value: nothing, a 32-bit float (kept bit for bit) or a text (bytes with
// a length; zero bytes allowed).
using ValueCell = std::variant<std::monostate, float, std::string>;

// The ordered cells that carry every value across the interface.
class ValueVector {
public:
    // The longest vector the adapter holds.
    static constexpr std::uint32_t kMaxLength = 0x3FFFFFFF;

    ValueVector() = default;
    explicit ValueVector(std::size_t length) : cells_(length) {}

    std::size_t Length() const { return cells_.size(); }

    ValueType TypeAt(std::size_t index) const;
    const ValueCell& At(std::size_t index) const { return cells_[index]; }

    void SetFloat(std::size_t index, float value) { cells_[index] = value; }
    void SetText(std::size_t index, std::string text) { cells_[index] = std::move(text); }
    void SetEmpty(std::size_t index) { cells_[index] = std::monostate(); }

    void AppendFloat(float value) { cells_.emplace_back(value); }
    void AppendText(std::string text) { cells_.emplace_back(std::move(text)); }

private:
    std::vector<ValueCell> cells_;
};

}  // namespace tessel

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace tessel {

// What tessel2_vectorGetType reports for a cell.
enum class ValueType : std::uint32_t { Empty = 0, Text = 1, Float = 2 };

// A cell's value handed out by value: nothing, a 32-bit float or a text.
using ValueCell = std::variant<std::monostate, float, std::string>;

// The ordered cells that carry every value across the interface. A read may
// hand out millions of them, so a cell takes 8 bytes: its kind and either a
// float's bits or the place of its text, whose bytes (zero bytes allowed)
// live in one buffer per vector. Floats are kept as their bits, so every bit
// pattern comes back as it was stored.
class ValueVector {
public:
    // The longest vector the adapter holds.
    static constexpr std::uint32_t kMaxLength = 0x3FFFFFFF;
    // What one cell takes, texts aside.
    static constexpr std::size_t kCellBytes = 8;

    ValueVector() noexcept;
    // `length` empty cells; throws std::length_error above kMaxLength.
    explicit ValueVector(std::size_t length);
    ValueVector(const ValueVector& other);
    ValueVector& operator=(const ValueVector& other);
    ValueVector(ValueVector&& other) noexcept;
    ValueVector& operator=(ValueVector&& other) noexcept;
    ~ValueVector();

    std::size_t Length() const { return length_; }

    ValueType TypeAt(std::size_t index) const;
    // The bits of a float cell, and its text of a text cell; only for a cell
    // of that type.
    std::uint32_t FloatBitsAt(std::size_t index) const;
    float FloatAt(std::size_t index) const;
    std::string_view TextAt(std::size_t index) const;
    // A copy of any cell.
    ValueCell At(std::size_t index) const;

    void SetFloat(std::size_t index, float value);
    void SetFloatBits(std::size_t index, std::uint32_t bits);
    void SetText(std::size_t index, std::string_view text);
    void SetEmpty(std::size_t index);
    // Cell `index` takes what cell `from` of `source` holds.
    void CopyCell(std::size_t index, const ValueVector& source, std::size_t from);

    void AppendFloat(float value);
    void AppendText(std::string_view text);

private:
    struct Cell {
        std::uint32_t type;
        std::uint32_t value;  // a float's bits, or the offset of a text
    };
    static_assert(sizeof(Cell) == kCellBytes);
    class Texts;

    void Grow();
    std::uint32_t StoreText(std::string_view text);
    void ReleaseText(const Cell& cell);

    std::unique_ptr<Cell[]> cells_;
    std::uint32_t length_ = 0;
    std::uint32_t capacity_ = 0;
    std::unique_ptr<Texts> texts_;
};

}  // namespace tessel

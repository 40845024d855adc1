/*
 * Stores a sequence of 8-byte cells. Each cell is empty, holds a float's raw bits, or holds an
 * offset into a per-vector text buffer kept by the nested Texts class, which is created on the
 * first text stored. Setters release a cell's old text before overwriting it, and SetText rebuilds
 * the buffer from the live cells once released bytes dominate. Cells grow by doubling, and copies
 * store every text anew so a copy carries no dead bytes. Reads index cells unchecked, so callers
 * must keep indexes below Length and read text or float only from cells of that type.
 */
#include "common/ValueVector.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tessel {

namespace {

// The type tags as cells hold them; Empty being zero lets zero-filled cells read as empty.
constexpr std::uint32_t kEmpty = static_cast<std::uint32_t>(ValueType::Empty);
constexpr std::uint32_t kText = static_cast<std::uint32_t>(ValueType::Text);
constexpr std::uint32_t kFloat = static_cast<std::uint32_t>(ValueType::Float);

}  // namespace

// The texts of one vector, each stored as its 32-bit length followed by its
// bytes. A replaced text leaves its bytes behind; they are dropped when they
// outweigh the live ones.
class ValueVector::Texts {
public:
    std::uint32_t Store(std::string_view text)
    {
        // Keeps the buffer, length prefix included, within 32 bits so every offset fits a cell's
        // value; on failure nothing is appended.
        if (text.size() > kLimit || bytes_.size() > kLimit - sizeof(std::uint32_t) - text.size()) {
            throw std::length_error("The texts of a value vector exceed 4 GiB.");
        }
        if (!text.empty() && text.data() >= bytes_.data() && text.data() < bytes_.data() + bytes_.size()) {
            // A text of this vector's own: copied first, as appending may move it.
            return Store(std::string(text));
        }
        // The offset of the length prefix, which At and Release take to find the text again; a
        // first text of 3 bytes lands at 0 and the next at 7.
        const auto offset = static_cast<std::uint32_t>(bytes_.size());
        const auto length = static_cast<std::uint32_t>(text.size());
        // The length is copied bytewise because a prefix may sit at any byte, not only on a 4-byte
        // boundary.
        char prefix[sizeof length];
        std::memcpy(prefix, &length, sizeof length);
        bytes_.reserve(bytes_.size() + sizeof prefix + text.size());
        bytes_.append(prefix, sizeof prefix);
        bytes_.append(text.data(), text.size());
        return offset;
    }

    std::string_view At(std::uint32_t offset) const
    {
        std::uint32_t length = 0;
        std::memcpy(&length, bytes_.data() + offset, sizeof length);
        return std::string_view(bytes_.data() + offset + sizeof length, length);
    }

    // Only counts the prefix and bytes as dead; nothing is removed until SetText compacts.
    void Release(std::uint32_t offset) { dead_ += sizeof(std::uint32_t) + At(offset).size(); }

    // For example, 5,000 dead bytes in a 9,000-byte buffer ask for a rebuild, while 3,000 dead
    // bytes never do, whatever the buffer size.
    bool WantsCompaction() const { return dead_ > 4096 && dead_ > bytes_.size() / 2; }

private:
    static constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max();

    std::string bytes_;
    std::size_t dead_ = 0;
};

ValueVector::ValueVector() noexcept = default;

ValueVector::ValueVector(std::size_t length)
{
    if (length > kMaxLength) {
        throw std::length_error("A value vector holds at most 0x3FFFFFFF cells.");
    }
    if (length != 0) {
        // Zeroed cells are empty ones.
        static_assert(kEmpty == 0);
        // make_unique value-initialises the array, so every cell starts as {0, 0}.
        cells_ = std::make_unique<Cell[]>(length);
    }
    length_ = capacity_ = static_cast<std::uint32_t>(length);
}

// Starts from other's length in empty cells and stores each text anew, so only live texts reach
// the copy's buffer.
ValueVector::ValueVector(const ValueVector& other) : ValueVector(other.length_)
{
    for (std::uint32_t i = 0; i < length_; ++i) {
        CopyCell(i, other, i);
    }
}

ValueVector& ValueVector::operator=(const ValueVector& other)
{
    if (this != &other) {
        // Copied first so that a throwing copy leaves this vector unchanged.
        ValueVector copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ValueVector::ValueVector(ValueVector&& other) noexcept
    : cells_(std::move(other.cells_)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      texts_(std::move(other.texts_))
{
}

ValueVector& ValueVector::operator=(ValueVector&& other) noexcept
{
    cells_ = std::move(other.cells_);
    length_ = std::exchange(other.length_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    texts_ = std::move(other.texts_);
    return *this;
}

ValueVector::~ValueVector() = default;

ValueType ValueVector::TypeAt(std::size_t index) const
{
    return static_cast<ValueType>(cells_[index].type);
}

std::uint32_t ValueVector::FloatBitsAt(std::size_t index) const
{
    return cells_[index].value;
}

float ValueVector::FloatAt(std::size_t index) const
{
    float value = 0;
    std::memcpy(&value, &cells_[index].value, sizeof value);
    return value;
}

std::string_view ValueVector::TextAt(std::size_t index) const
{
    return texts_->At(cells_[index].value);
}

ValueCell ValueVector::At(std::size_t index) const
{
    // Any tag other than float or text reads as empty.
    switch (cells_[index].type) {
    case kFloat: return FloatAt(index);
    case kText: return std::string(TextAt(index));
    default: return std::monostate();
    }
}

void ValueVector::SetFloat(std::size_t index, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    SetFloatBits(index, bits);
}

void ValueVector::SetFloatBits(std::size_t index, std::uint32_t bits)
{
    // A text cell's bytes are counted dead before the cell forgets their offset.
    ReleaseText(cells_[index]);
    cells_[index] = Cell {kFloat, bits};
}

void ValueVector::SetText(std::size_t index, std::string_view text)
{
    // Stored before the old text is let go: the new text may be a view of it.
    const std::uint32_t offset = StoreText(text);
    ReleaseText(cells_[index]);
    cells_[index] = Cell {kText, offset};
    // Checked after every replacement; compacting changes the offset of every text cell, so
    // offsets read earlier no longer apply.
    if (texts_->WantsCompaction()) {
        // Rebuilt from the live cells only.
        auto compacted = std::make_unique<Texts>();
        for (std::uint32_t i = 0; i < length_; ++i) {
            if (cells_[i].type == kText) {
                cells_[i].value = compacted->Store(texts_->At(cells_[i].value));
            }
        }
        texts_ = std::move(compacted);
    }
}

void ValueVector::SetEmpty(std::size_t index)
{
    ReleaseText(cells_[index]);
    cells_[index] = Cell {kEmpty, 0};
}

void ValueVector::CopyCell(std::size_t index, const ValueVector& source, std::size_t from)
{
    const Cell& cell = source.cells_[from];
    switch (cell.type) {
    case kFloat: SetFloatBits(index, cell.value); break;
    // When source is this vector the view points into its own buffer, and Store copies it before
    // appending.
    case kText: SetText(index, source.TextAt(from)); break;
    default: SetEmpty(index); break;
    }
}

void ValueVector::AppendFloat(float value)
{
    Grow();
    // The new cell is made empty first so that SetFloat's release step sees no text.
    cells_[length_++] = Cell {kEmpty, 0};
    SetFloat(length_ - 1, value);
}

void ValueVector::AppendText(std::string_view text)
{
    // Stored before the cell exists, so a text over the limit throws with the length unchanged.
    const std::uint32_t offset = StoreText(text);
    Grow();
    cells_[length_++] = Cell {kText, offset};
}

void ValueVector::Grow()
{
    if (length_ < capacity_) {
        return;
    }
    if (length_ >= kMaxLength) {
        throw std::length_error("A value vector holds at most 0x3FFFFFFF cells.");
    }
    // Doubles from a minimum of 4: capacities run 4, 8, 16 and so on, stopping at kMaxLength;
    // 0x3FFFFFFF doubled still fits 32 bits.
    const std::uint32_t capacity = std::min<std::uint32_t>(kMaxLength, std::max<std::uint32_t>(4, capacity_ * 2));
    auto cells = std::make_unique<Cell[]>(capacity);
    // Only live cells are copied; cells past length_ in the new array stay zero, that is, empty.
    std::copy_n(cells_.get(), length_, cells.get());
    cells_ = std::move(cells);
    capacity_ = capacity;
}

std::uint32_t ValueVector::StoreText(std::string_view text)
{
    // The text store exists only once a text is stored; a vector of floats alone never allocates
    // it.
    if (!texts_) {
        texts_ = std::make_unique<Texts>();
    }
    return texts_->Store(text);
}

void ValueVector::ReleaseText(const Cell& cell)
{
    // Only text cells own bytes, so other cells release nothing.
    if (cell.type == kText) {
        texts_->Release(cell.value);
    }
}

}  // namespace tessel

#include "interface/HandleTable.h"

#include <algorithm>

namespace tessel {

namespace {

constexpr std::uint32_t kIndexMask = HandleTable::kMaxHandles;

std::uint32_t MakeHandle(std::uint32_t index, std::uint8_t generation)
{
    return (static_cast<std::uint32_t>(generation) << HandleTable::kIndexBits) | index;
}

std::uint8_t NextGeneration(std::uint8_t generation)
{
    return static_cast<std::uint8_t>(generation == 255 ? 1 : generation + 1);
}

}  // namespace

HandleTable& HandleTable::Instance()
{
    static HandleTable table;
    return table;
}

std::uint32_t HandleTable::TakeSlot()
{
    // A freed slot is used again only when enough others wait behind it, or
    // when the table may not grow any more.
    const bool mayGrow = states_.size() < capacity_;
    if (!freed_.empty() && (freed_.size() > kQuarantine || !mayGrow)) {
        const std::uint32_t index = freed_.front();
        freed_.pop_front();
        return index;
    }
    if (!mayGrow) {
        throw HandleTableFull();
    }
    states_.emplace_back();
    try {
        owned_.emplace_back();
    } catch (...) {
        states_.pop_back();
        throw;
    }
    return static_cast<std::uint32_t>(states_.size() - 1);
}

std::uint32_t HandleTable::Add(HandleKind kind, std::shared_ptr<void> owned, const std::shared_ptr<void>& borrowed)
{
    std::lock_guard<std::mutex> guard(lock_);
    const std::uint32_t index = TakeSlot();
    if (borrowed) {
        try {
            borrowed_.emplace(index, borrowed);
        } catch (...) {
            // The slot was never handed out: it waits for reuse as it is.
            freed_.push_front(index);
            throw;
        }
    }
    owned_[index] = std::move(owned);
    states_[index].kind = kind;
    ++live_;
    return MakeHandle(index, states_[index].generation);
}

std::uint32_t HandleTable::SlotOf(HandleKind kind, std::uint32_t handle) const
{
    const std::uint32_t index = handle & kIndexMask;
    const auto generation = static_cast<std::uint8_t>(handle >> kIndexBits);
    if (index >= states_.size()) {
        return kNoSlot;
    }
    const SlotState& state = states_[index];
    if (state.kind != kind || kind == HandleKind::Free || state.generation != generation) {
        return kNoSlot;
    }
    return index;
}

std::shared_ptr<void> HandleTable::FindObject(HandleKind kind, std::uint32_t handle) const
{
    std::lock_guard<std::mutex> guard(lock_);
    const std::uint32_t index = SlotOf(kind, handle);
    if (index == kNoSlot) {
        return nullptr;
    }
    if (owned_[index]) {
        return owned_[index];
    }
    const auto found = borrowed_.find(index);
    return found != borrowed_.end() ? found->second.lock() : nullptr;
}

bool HandleTable::Remove(HandleKind kind, std::uint32_t handle)
{
    // Declared before the guard: what the slot owned is let go after the
    // lock is released, so a destructor may retire handles of its own.
    std::shared_ptr<void> released;
    std::lock_guard<std::mutex> guard(lock_);
    const std::uint32_t index = SlotOf(kind, handle);
    if (index == kNoSlot) {
        return false;
    }
    released = std::move(owned_[index]);
    borrowed_.erase(index);
    states_[index].kind = HandleKind::Free;
    states_[index].generation = NextGeneration(states_[index].generation);
    --live_;
    // A failed push only loses the slot for reuse; the handle is retired.
    try {
        freed_.push_back(index);
    } catch (...) {
    }
    return true;
}

std::size_t HandleTable::Count() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return live_;
}

void HandleTable::SetCapacity(std::uint32_t slots)
{
    std::lock_guard<std::mutex> guard(lock_);
    capacity_ = std::min(kMaxHandles, std::max(slots, static_cast<std::uint32_t>(states_.size())));
}

std::uint32_t HandleTable::Capacity() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return capacity_;
}

}  // namespace tessel

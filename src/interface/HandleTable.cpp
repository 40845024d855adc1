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

HandleTable::~HandleTable()
{
    // Objects a host left open are let go of one at a time, each after the
    // lock is released: a connection's destructor retires its node and tag
    // handles through Remove, which must still find the table whole.
    for (std::uint32_t index = 0; index < states_.size(); ++index) {
        std::shared_ptr<void> released;
        std::lock_guard<std::mutex> guard(lock_);
        if (states_[index].kind != HandleKind::Free) {
            released = ReleaseSlot(index);
        }
    }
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
        objects_.emplace_back();
    } catch (...) {
        states_.pop_back();
        throw;
    }
    return static_cast<std::uint32_t>(states_.size() - 1);
}

std::uint16_t HandleTable::OwnerOf(const std::shared_ptr<void>& borrowed)
{
    const auto found = ownerNumbers_.find(borrowed);
    if (found != ownerNumbers_.end()) {
        return found->second;
    }
    if (freedOwners_.empty()) {
        if (owners_.size() >= kMaxOwners) {
            throw HandleTableFull();
        }
        // Every number may wait among the freed ones at once: room for that
        // is made here, so that freeing a number never fails.
        if (freedOwners_.capacity() <= owners_.size()) {
            freedOwners_.reserve(std::max<std::size_t>(16, 2 * owners_.size()));
        }
        owners_.emplace_back();
        freedOwners_.push_back(static_cast<std::uint16_t>(owners_.size()));
    }
    const std::uint16_t number = freedOwners_.back();
    ownerNumbers_.emplace(borrowed, number);
    freedOwners_.pop_back();
    owners_[number - 1].object = borrowed;
    return number;
}

void HandleTable::DropOwner(std::uint16_t number) noexcept
{
    Owner& owner = owners_[number - 1];
    ownerNumbers_.erase(owner.object);
    owner.object.reset();
    freedOwners_.push_back(number);  // room for every number was made as it was taken
}

std::uint32_t HandleTable::Add(HandleKind kind, std::shared_ptr<void> owned, const std::shared_ptr<void>& borrowed)
{
    std::lock_guard<std::mutex> guard(lock_);
    const std::uint16_t owner = borrowed ? OwnerOf(borrowed) : kNoOwner;
    std::uint32_t index = 0;
    try {
        index = TakeSlot();
    } catch (...) {
        if (owner != kNoOwner && owners_[owner - 1].borrowed == 0) {
            DropOwner(owner);
        }
        throw;
    }
    if (owner != kNoOwner) {
        // The slot points at the object and owns nothing: the owner's
        // lifetime is observed through owners_.
        objects_[index] = std::shared_ptr<void>(std::shared_ptr<void>(), borrowed.get());
        ++owners_[owner - 1].borrowed;
    } else {
        objects_[index] = std::move(owned);
    }
    states_[index].kind = kind;
    states_[index].owner = owner;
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
    const std::uint16_t owner = states_[index].owner;
    if (owner == kNoOwner) {
        return objects_[index];
    }
    std::shared_ptr<void> alive = owners_[owner - 1].object.lock();
    return alive ? std::shared_ptr<void>(alive, objects_[index].get()) : nullptr;
}

std::shared_ptr<void> HandleTable::ReleaseSlot(std::uint32_t index) noexcept
{
    SlotState& state = states_[index];
    if (state.owner != kNoOwner) {
        if (--owners_[state.owner - 1].borrowed == 0) {
            DropOwner(state.owner);
        }
        state.owner = kNoOwner;
    }
    state.kind = HandleKind::Free;
    state.generation = NextGeneration(state.generation);
    --live_;
    // A failed push only loses the slot for reuse; the handle is retired.
    try {
        freed_.push_back(index);
    } catch (...) {
    }
    return std::move(objects_[index]);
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
    released = ReleaseSlot(index);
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

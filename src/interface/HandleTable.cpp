#include "interface/HandleTable.h"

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

std::uint32_t HandleTable::Add(HandleKind kind, void* object, Deleter deleter)
{
    std::lock_guard<std::mutex> guard(lock_);
    std::uint32_t index = 0;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        if (slots_.size() >= kMaxHandles) {
            if (deleter != nullptr) {
                deleter(object);
            }
            throw HandleTableFull();
        }
        slots_.emplace_back();
        index = static_cast<std::uint32_t>(slots_.size() - 1);
    }
    Slot& slot = slots_[index];
    slot.object = object;
    slot.deleter = deleter;
    slot.kind = kind;
    ++live_;
    return MakeHandle(index, slot.generation);
}

const HandleTable::Slot* HandleTable::SlotOf(HandleKind kind, std::uint32_t handle) const
{
    const std::uint32_t index = handle & kIndexMask;
    const auto generation = static_cast<std::uint8_t>(handle >> kIndexBits);
    if (index >= slots_.size()) {
        return nullptr;
    }
    const Slot& slot = slots_[index];
    if (slot.kind != kind || kind == HandleKind::Free || slot.generation != generation) {
        return nullptr;
    }
    return &slot;
}

void* HandleTable::FindObject(HandleKind kind, std::uint32_t handle) const
{
    std::lock_guard<std::mutex> guard(lock_);
    const Slot* slot = SlotOf(kind, handle);
    return slot != nullptr ? slot->object : nullptr;
}

bool HandleTable::Remove(HandleKind kind, std::uint32_t handle)
{
    void* object = nullptr;
    Deleter deleter = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (SlotOf(kind, handle) == nullptr) {
            return false;
        }
        const std::uint32_t index = handle & kIndexMask;
        Slot& slot = slots_[index];
        object = slot.object;
        deleter = slot.deleter;
        slot = Slot{nullptr, nullptr, HandleKind::Free, NextGeneration(slot.generation)};
        --live_;
        // A failed push only loses the slot for reuse; the handle is retired.
        try {
            freeSlots_.push_back(index);
        } catch (...) {
        }
    }
    if (deleter != nullptr) {
        deleter(object);
    }
    return true;
}

std::size_t HandleTable::Count() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return live_;
}

}  // namespace tessel

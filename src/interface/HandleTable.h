#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace tessel {

// The kinds of object that cross the interface as handles.
enum class HandleKind : std::uint8_t { Free = 0, Connection, Node, Tag, String, Vector };

// Raised when every slot of the table is in use, or when as many owners of
// borrowed objects as the table can tell apart are open.
class HandleTableFull : public std::runtime_error {
public:
    HandleTableFull() : std::runtime_error("The handle table is full.") {}
};

// The process-wide map from 32-bit handles to objects. Handles cannot be
// addresses (hosts may be 64-bit), so a handle is a slot index in the low 24
// bits and the slot's generation (1..255) in the high 8 bits; zero is never a
// handle. A freed slot gets a new generation and waits in a queue behind
// kQuarantine other freed slots before it is used again (unless the table is
// at its capacity), so a freed handle's value comes back only after at least
// 255 x kQuarantine further frees.
//
// Lookups hand out shared ownership: an object stays alive while a call uses
// it, even when another thread frees its handle meanwhile. Objects are either
// owned by the table (strings, vectors, connections: the host frees them
// through their handle) or borrowed (nodes and tags): a borrowed object lives
// inside an owner (its connection) that the table only observes, so a lookup
// keeps that owner alive and finds nothing once the owner is gone.
// One mutex guards the slots; no object is ever destroyed under it.
//
// A host may end, or unload the library, with objects still open. The table
// then destroys them while it is still whole: their destructors retire
// handles of their own through it.
class HandleTable {
public:
    static constexpr std::uint32_t kIndexBits = 24;
    static constexpr std::uint32_t kMaxHandles = (1u << kIndexBits) - 1;
    static constexpr std::size_t kQuarantine = 65536;
    // Owners of borrowed objects (open connections) the table tells apart.
    static constexpr std::uint32_t kMaxOwners = 0xFFFF;

    static HandleTable& Instance();

    HandleTable() = default;
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Hands out a handle for an object the table takes over. Throws
    // HandleTableFull; the table then holds nothing of it.
    template <class T>
    std::uint32_t AddOwned(HandleKind kind, std::shared_ptr<T> object)
    {
        return Add(kind, std::static_pointer_cast<void>(std::move(object)), {});
    }

    // Hands out a handle for an object that lives inside `owner` (an aliasing
    // pointer: the object's address with the owner's lifetime). The table
    // observes each owner once, however many of its objects it names. Throws
    // HandleTableFull.
    template <class T>
    std::uint32_t AddBorrowed(HandleKind kind, const std::shared_ptr<T>& object)
    {
        return Add(kind, {}, std::static_pointer_cast<void>(object));
    }

    // The object a handle names, kept alive while the caller holds it; null
    // when the handle names no live object of that kind.
    template <class T>
    std::shared_ptr<T> Find(HandleKind kind, std::uint32_t handle) const
    {
        return std::static_pointer_cast<T>(FindObject(kind, handle));
    }

    // Retires a handle. An owned object is destroyed once no call uses it any
    // more. False when the handle names no object of that kind.
    bool Remove(HandleKind kind, std::uint32_t handle);

    // Live handles, for tests and diagnostics.
    std::size_t Count() const;

    // The most slots the table may hold. Tests lower it to fill the table
    // quickly; it never falls below the slots already made.
    void SetCapacity(std::uint32_t slots);
    std::uint32_t Capacity() const;

private:
    // Kept small: a host may hold millions of vector handles, and a large
    // site hundreds of thousands of tag handles. A slot is its object
    // (objects_) and its kind, generation and owner (states_), in two arrays
    // so that no padding rounds a slot up. An owned slot's pointer owns its
    // object; a borrowed slot's pointer owns nothing and the slot names the
    // owner that the object lives in, observed once in owners_.
    static constexpr std::uint16_t kNoOwner = 0;
    struct SlotState {
        HandleKind kind = HandleKind::Free;
        std::uint8_t generation = 1;
        std::uint16_t owner = kNoOwner;
    };
    static_assert(sizeof(SlotState) == 4, "a slot's state stays four bytes");

    struct Owner {
        std::weak_ptr<void> object;
        std::uint32_t borrowed = 0;  // live slots that name it
    };

    std::uint32_t Add(HandleKind kind, std::shared_ptr<void> owned, const std::shared_ptr<void>& borrowed);
    std::shared_ptr<void> FindObject(HandleKind kind, std::uint32_t handle) const;
    // The slot index a handle names, or kNoSlot.
    std::uint32_t SlotOf(HandleKind kind, std::uint32_t handle) const;
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
    std::uint32_t TakeSlot();
    // The owner number of a borrowed object's owner, observing it on first
    // use. Throws HandleTableFull.
    std::uint16_t OwnerOf(const std::shared_ptr<void>& borrowed);
    // Forgets an owner that no slot names any more; its number is free.
    void DropOwner(std::uint16_t number) noexcept;
    // Frees a live slot and hands back what it owned, for the caller to let
    // go of once the lock is released.
    std::shared_ptr<void> ReleaseSlot(std::uint32_t index) noexcept;

    mutable std::mutex lock_;
    std::vector<std::shared_ptr<void>> objects_;
    std::vector<SlotState> states_;
    std::deque<std::uint32_t> freed_;
    std::vector<Owner> owners_;  // owner number n at n - 1
    std::vector<std::uint16_t> freedOwners_;
    std::map<std::weak_ptr<void>, std::uint16_t, std::owner_less<>> ownerNumbers_;
    std::size_t live_ = 0;
    std::uint32_t capacity_ = kMaxHandles;
};

}  // namespace tessel

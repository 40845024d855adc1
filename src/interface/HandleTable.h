#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessel {

class ValueVector;

// The kinds of object that cross the interface as handles.
enum class HandleKind : std::uint8_t { Free = 0, Connection, Node, Tag, String, Vector };

// Raised when every slot of the table is in use.
class HandleTableFull : public std::runtime_error {
public:
    HandleTableFull() : std::runtime_error("The handle table is full.") {}
};

// The process-wide map from 32-bit handles to objects. Handles cannot be
// addresses (hosts may be 64-bit), so a handle is a slot index in the low 24
// bits and the slot's generation (1..255) in the high 8 bits. A freed slot
// gets a new generation, so a stale handle, a handle of another kind or one
// never handed out finds nothing, and zero is never a handle.
//
// Objects are either owned by the table (strings, vectors, connections: the
// host frees them through their handle) or borrowed (nodes and tags, owned by
// their connection, which retires their handles when it is destroyed).
// One mutex guards the slots; objects are destroyed outside it, so a
// destructor may retire handles of its own.
class HandleTable {
public:
    static constexpr std::uint32_t kIndexBits = 24;
    static constexpr std::uint32_t kMaxHandles = (1u << kIndexBits) - 1;

    static HandleTable& Instance();

    // Hands out a handle for an object the table takes over; throws
    // HandleTableFull (the object is then destroyed).
    template <class T>
    std::uint32_t AddOwned(HandleKind kind, std::unique_ptr<T> object)
    {
        const std::uint32_t handle =
            Add(kind, object.get(), [](void* owned) { std::unique_ptr<T> destroyed(static_cast<T*>(owned)); });
        object.release();
        return handle;
    }

    // Hands out a handle for an object owned elsewhere; throws HandleTableFull.
    std::uint32_t AddBorrowed(HandleKind kind, void* object) { return Add(kind, object, nullptr); }

    template <class T>
    T* Find(HandleKind kind, std::uint32_t handle) const
    {
        return static_cast<T*>(FindObject(kind, handle));
    }

    // Retires a handle; an owned object is destroyed. False when the handle
    // names no object of that kind.
    bool Remove(HandleKind kind, std::uint32_t handle);

    // Live handles, for tests and diagnostics.
    std::size_t Count() const;

private:
    using Deleter = void (*)(void*);

    struct Slot {
        void* object = nullptr;
        Deleter deleter = nullptr;
        HandleKind kind = HandleKind::Free;
        std::uint8_t generation = 1;
    };

    std::uint32_t Add(HandleKind kind, void* object, Deleter deleter);
    void* FindObject(HandleKind kind, std::uint32_t handle) const;
    const Slot* SlotOf(HandleKind kind, std::uint32_t handle) const;

    mutable std::mutex lock_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::size_t live_ = 0;
};

}  // namespace tessel

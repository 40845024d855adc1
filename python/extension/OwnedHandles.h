// String and vector handles that the library handed to the package, freed
// when they go out of scope, on every path. Every handle taken and given
// back is counted, so that tests can see that nothing is kept.
#pragma once

#include "tessel2.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace verdanta_tessel_py {

// Handles of every kind that the package holds at this moment.
std::atomic<std::int64_t>& HeldHandleCount();

inline void CountTaken(std::int64_t count = 1) { HeldHandleCount() += count; }
inline void CountReleased(std::int64_t count = 1) { HeldHandleCount() -= count; }

template <tessel2_status (*Free)(uint32_t)>
class OwnedHandle {
public:
    OwnedHandle() = default;
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { Reset(); }

    // Where the library stores a new handle; call Adopt() after TESSEL2_OK.
    uint32_t* Out() { return &handle_; }
    void Adopt() {
        if (handle_ != 0) CountTaken();
    }
    uint32_t Get() const { return handle_; }
    void Reset() {
        if (handle_ != 0) {
            Free(handle_);
            CountReleased();
            handle_ = 0;
        }
    }

private:
    uint32_t handle_ = 0;
};

using OwnedString = OwnedHandle<tessel2_stringFree>;
using OwnedVector = OwnedHandle<tessel2_vectorFree>;

// The row vectors of one historical read, or the per-tag vectors of one
// replicate read: an array the library fills only on TESSEL2_OK.
class OwnedVectorArray {
public:
    explicit OwnedVectorArray(std::size_t count) : handles_(count, 0) {}
    OwnedVectorArray(const OwnedVectorArray&) = delete;
    OwnedVectorArray& operator=(const OwnedVectorArray&) = delete;
    ~OwnedVectorArray() { Reset(); }

    tessel2_vector* Out() { return handles_.data(); }
    void Adopt() {
        adopted_ = true;
        CountTaken(static_cast<std::int64_t>(handles_.size()));
    }
    std::size_t Size() const { return handles_.size(); }
    tessel2_vector operator[](std::size_t index) const { return handles_[index]; }
    void Reset() {
        if (!adopted_) return;
        for (tessel2_vector& handle : handles_) {
            if (handle != 0) tessel2_vectorFree(handle);
            handle = 0;
        }
        CountReleased(static_cast<std::int64_t>(handles_.size()));
        adopted_ = false;
    }

private:
    std::vector<tessel2_vector> handles_;
    bool adopted_ = false;
};

}  // namespace verdanta_tessel_py

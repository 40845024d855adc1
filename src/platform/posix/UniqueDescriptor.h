/*
 * Owns one POSIX file descriptor, with -1 meaning none; copying is disabled, so exactly one object
 * closes it.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace tessel::platform::posix {

// Owns one file descriptor and closes it on every path.
class UniqueDescriptor {
public:
    UniqueDescriptor() = default;
    explicit UniqueDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~UniqueDescriptor() { Reset(); }

    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

    explicit operator bool() const { return descriptor_ >= 0; }
    int Get() const { return descriptor_; }

    // The caller takes over closing the returned descriptor; the object is left at -1, so its
    // destructor closes nothing.
    int Release() noexcept { return std::exchange(descriptor_, -1); }

    void Reset(int descriptor = -1) noexcept
    {
        const int old = std::exchange(descriptor_, descriptor);
        if (old >= 0) {
            ::close(old);
        }
    }

private:
    int descriptor_ = -1;
};

}  // namespace tessel::platform::posix

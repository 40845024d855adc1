#pragma once

#include <utility>

#include "platform/windows/WindowsApi.h"

namespace tessel::platform::windows {

// Owns one kernel object handle and closes it on every path. Both null and
// INVALID_HANDLE_VALUE mean "no handle": the Win32 calls disagree on which
// of the two they return on failure.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle() { Reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }

    static bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

    explicit operator bool() const { return IsValid(handle_); }
    HANDLE Get() const { return handle_; }

    HANDLE Release() noexcept { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

    void Reset(HANDLE handle = INVALID_HANDLE_VALUE) noexcept
    {
        const HANDLE old = std::exchange(handle_, handle);
        if (IsValid(old)) {
            ::CloseHandle(old);
        }
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace tessel::platform::windows

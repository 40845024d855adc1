// Owners of the handles the adapter hands out, and the readers that turn
// strings and value vectors into the probe's own values. Every string and
// vector handle is freed by its owner, whatever happens after it was made.
#pragma once

#include <string>
#include <vector>

#include "AdapterLibrary.h"
#include "Cell.h"

namespace tessel_probe {

// A string or vector handle that is freed with its owner.
class OwnedString {
public:
    OwnedString(const AdapterLibrary& library, tessel2_string handle) : library_(library), handle_(handle) {}
    ~OwnedString();
    OwnedString(const OwnedString&) = delete;
    OwnedString& operator=(const OwnedString&) = delete;

    // The string's bytes, zero bytes included.
    std::string Bytes() const;

private:
    const AdapterLibrary& library_;
    tessel2_string handle_;
};

class OwnedVector {
public:
    explicit OwnedVector(const AdapterLibrary& library, tessel2_vector handle = 0)
        : library_(library), handle_(handle)
    {
    }
    ~OwnedVector();
    OwnedVector(OwnedVector&& other) noexcept : library_(other.library_), handle_(other.handle_)
    {
        other.handle_ = 0;
    }
    OwnedVector(const OwnedVector&) = delete;
    OwnedVector& operator=(const OwnedVector&) = delete;
    OwnedVector& operator=(OwnedVector&&) = delete;

    // Every cell: empty, float or text.
    std::vector<Cell> Cells() const;

private:
    const AdapterLibrary& library_;
    tessel2_vector handle_;
};

// The text of the new string that export `exportName` (a name getter such as
// tessel2_nodeGetName) stores for `handle`; the string is freed.
std::string ReadName(const AdapterLibrary& library, const char* exportName, std::uint32_t handle);

}  // namespace tessel_probe

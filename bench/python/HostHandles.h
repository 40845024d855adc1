// The handles this host takes from the library, freed on every path: an open
// connection, a string, and the row vectors of one historical read.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tessel2.h"

namespace python_bench {

// A status other than TESSEL2_OK from an export.
class ExportFailure : public std::runtime_error {
public:
    ExportFailure(const char* function, tessel2_status status)
        : std::runtime_error(std::string(function) + " returned status " + std::to_string(status))
    {
    }
};

inline void Check(tessel2_status status, const char* function)
{
    if (status != TESSEL2_OK) {
        throw ExportFailure(function, status);
    }
}

class OpenConnection {
public:
    explicit OpenConnection(const std::string& name)
    {
        Check(tessel2_connectionOpen(name.c_str(), &handle_), "tessel2_connectionOpen");
    }
    ~OpenConnection() { tessel2_connectionClose(handle_); }
    OpenConnection(const OpenConnection&) = delete;
    OpenConnection& operator=(const OpenConnection&) = delete;

    tessel2_connection Get() const { return handle_; }

private:
    tessel2_connection handle_ = 0;
};

class HeldString {
public:
    HeldString() = default;
    ~HeldString() { tessel2_stringFree(handle_); }
    HeldString(const HeldString&) = delete;
    HeldString& operator=(const HeldString&) = delete;

    tessel2_string* Out() { return &handle_; }
    tessel2_string Get() const { return handle_; }

private:
    tessel2_string handle_ = 0;
};

// Zero handles are skipped by the library's free, so a read that failed
// before filling the array frees nothing.
class RowVectors {
public:
    explicit RowVectors(std::uint32_t rows) : handles_(rows, 0) {}
    ~RowVectors() { Free(); }
    RowVectors(const RowVectors&) = delete;
    RowVectors& operator=(const RowVectors&) = delete;

    tessel2_vector* Out() { return handles_.data(); }
    tessel2_vector operator[](std::size_t row) const { return handles_[row]; }
    std::size_t Size() const { return handles_.size(); }

    void Free()
    {
        for (tessel2_vector& handle : handles_) {
            if (handle != 0) {
                tessel2_vectorFree(handle);
                handle = 0;
            }
        }
    }

private:
    std::vector<tessel2_vector> handles_;
};

}  // namespace python_bench

// Appends every statement text a connection receives, byte for byte, each
// followed by one line feed, so tests can compare the exact SQL sent.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace verdanta_emulator {

class TraceFile {
public:
    TraceFile() = default;
    // Raises OdbcError HY000 when the file cannot be opened for appending.
    explicit TraceFile(const std::string& path);
    void Record(const std::string& statement);
    bool Active() const noexcept { return file_ != nullptr; }

private:
    struct Closer {
        void operator()(std::FILE* f) const noexcept { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace verdanta_emulator

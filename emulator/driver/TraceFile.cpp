#include "TraceFile.h"

#include "OdbcError.h"

namespace verdanta_emulator {

TraceFile::TraceFile(const std::string& path) : file_(std::fopen(path.c_str(), "ab")) {
    if (!file_) throw OdbcError("HY000", "Cannot open trace file '" + path + "'");
}

void TraceFile::Record(const std::string& statement) {
    if (!file_) return;
    std::fwrite(statement.data(), 1, statement.size(), file_.get());
    std::fputc('\n', file_.get());
    // Flushed at once: a test reads the file while the connection is open.
    std::fflush(file_.get());
}

}  // namespace verdanta_emulator

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace tessel {

// What the writers of one log file in this process share: the lock that
// serialises their entries, and the bytes they appended under it, so each
// writer can tell how much the file grew without asking the file system.
struct LogPathShare {
    std::mutex lock;
    std::int64_t bytesAppended = 0;  // guarded by lock
    bool failureReported = false;    // guarded by lock: the file's first failure was told
};

// The share of one log file: two connections of one name, or a connection
// and the default log, get the same share for the same path however it is
// spelt, so the size check and rotation of one can never run beside the
// other's. The share lives while a writer holds it and is forgotten with its
// last holder.
std::shared_ptr<LogPathShare> LogPathShared(const std::string& path);

// The lock of that share.
std::shared_ptr<std::mutex> LogPathLock(const std::string& path);

// How many paths have a share now: each is dropped with its last holder.
std::size_t LogPathLocksInUse();

}  // namespace tessel

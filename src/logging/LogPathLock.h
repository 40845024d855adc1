#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace tessel {

// The lock of one log file, shared by every writer of that file in the
// process: two connections of one name, or a connection and the default log,
// take the same lock for the same path however it is spelt, so the size
// check and rotation of one can never run beside the other's. The lock lives
// while a writer holds it and is forgotten with its last holder.
std::shared_ptr<std::mutex> LogPathLock(const std::string& path);

// How many paths have a lock now: each is dropped with its last holder.
std::size_t LogPathLocksInUse();

}  // namespace tessel

#pragma once

#include <cstdint>

namespace tessel::platform {

// The memory this process could fill, in bytes: the machine's physical
// memory, or a 32-bit process's free address space when that is smaller.
// 0 when it cannot be told.
std::uint64_t PhysicalMemoryBytes();

}  // namespace tessel::platform

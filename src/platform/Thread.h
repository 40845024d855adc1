#pragma once

#include <cstdint>

namespace tessel::platform {

// The operating system's numeric id of the calling thread.
std::uint32_t CurrentThreadId();

}  // namespace tessel::platform

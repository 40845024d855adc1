#include "platform/Memory.h"

#include <algorithm>

#include "platform/windows/WindowsApi.h"

namespace tessel::platform {

std::uint64_t PhysicalMemoryBytes()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (::GlobalMemoryStatusEx(&status) == 0) {
        return 0;
    }
    // A 32-bit process runs out of address space (2 GiB) long before a
    // machine of today runs out of memory, and its allocator may grind a
    // long time before it gives up.
    return std::min(static_cast<std::uint64_t>(status.ullTotalPhys),
                    static_cast<std::uint64_t>(status.ullAvailVirtual));
}

}  // namespace tessel::platform

#include "platform/Memory.h"

#include "platform/windows/WindowsApi.h"

namespace tessel::platform {

std::uint64_t PhysicalMemoryBytes()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (::GlobalMemoryStatusEx(&status) == 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(status.ullTotalPhys);
}

}  // namespace tessel::platform

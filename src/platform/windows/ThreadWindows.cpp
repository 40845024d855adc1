/*
 * Returns the Win32 identifier of the calling thread as a 32-bit number.
 */
#include "platform/Thread.h"

#include "platform/windows/WindowsApi.h"

namespace tessel::platform {

std::uint32_t CurrentThreadId()
{
    return static_cast<std::uint32_t>(::GetCurrentThreadId());
}

}  // namespace tessel::platform

#include "platform/Thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace tessel::platform {

std::uint32_t CurrentThreadId()
{
    // The kernel's thread id; cached because it never changes for a thread.
    thread_local const std::uint32_t id = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    return id;
}

}  // namespace tessel::platform

#pragma once

#ifndef _WIN32
#include <sys/stat.h>

namespace tessel::testing {

// Sets the process's umask for one scope, so a test can show which modes a
// file gets whatever the umask of the process that writes it.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

}  // namespace tessel::testing
#endif

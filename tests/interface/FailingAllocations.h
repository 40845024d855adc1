// Allocations that fail on demand: the global operator new of the test
// program is replaced, so a test can make every large allocation of its own
// thread throw std::bad_alloc while it calls an export.
#pragma once

#include <cstddef>

namespace tessel::testing {

// While alive, every allocation of at least `bytes` bytes on this thread
// throws std::bad_alloc.
class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t bytes);
    ~FailingAllocations();

    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // How many allocations were refused so far.
    std::size_t Refused() const;

private:
    std::size_t previous_;
};

}  // namespace tessel::testing

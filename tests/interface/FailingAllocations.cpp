/*
 * Replaces the program's global operator new and delete so that a test can make allocations fail.
 * Allocate refuses any request of at least the thread-local failFrom bytes with std::bad_alloc and
 * counts the refusal; any other request is taken from malloc, and every delete form returns it to
 * free. A FailingAllocations guard sets the threshold and zeroes the count when built, and
 * restores the saved threshold when destroyed, so nested guards unwind correctly when destroyed in
 * reverse order.
 */
#include "FailingAllocations.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {

thread_local std::size_t failFrom = std::numeric_limits<std::size_t>::max();
thread_local std::size_t refused = 0;

void* Allocate(std::size_t size)
{
    if (size >= failFrom) {
        ++refused;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would be taken for failure; asking for one byte still
    // yields a distinct pointer.
    void* memory = std::malloc(size != 0 ? size : 1);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

}  // namespace

namespace tessel::testing {

FailingAllocations::FailingAllocations(std::size_t bytes) : previous_(failFrom)
{
    failFrom = bytes;
    refused = 0;
}

FailingAllocations::~FailingAllocations()
{
    failFrom = previous_;
}

std::size_t FailingAllocations::Refused() const
{
    return refused;
}

}  // namespace tessel::testing

// Every plain form is replaced together, so memory always returns through
// the function family that handed it out.
void* operator new(std::size_t size)
{
    return Allocate(size);
}

void* operator new[](std::size_t size)
{
    return Allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

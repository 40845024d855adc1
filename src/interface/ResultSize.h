#pragma once

#include <cstdint>
#include <stdexcept>

namespace tessel {

// Raised before any work when an answer could not be held in memory.
class ResultTooLarge : public std::runtime_error {
public:
    ResultTooLarge() : std::runtime_error("The answer is larger than this machine's memory.") {}
};

// Throws ResultTooLarge when `vectors` vectors of `cells` cells each would
// need more memory than the machine has, or more handles than the handle
// table can give. A request that large would otherwise be granted address
// space by the system and fail only when the memory is touched, taking the
// host process with it.
void EnsureResultFits(std::uint64_t vectors, std::uint64_t cells);

}  // namespace tessel

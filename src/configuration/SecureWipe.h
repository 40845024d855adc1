#pragma once

#include <cstddef>
#include <string>

namespace tessel {

// Overwrites memory that held plain credentials or key material with zeros in
// a way the optimiser may not drop, so secrets do not linger in freed memory.
void SecureWipe(void* data, std::size_t size) noexcept;
void SecureWipe(std::string& text) noexcept;

}  // namespace tessel

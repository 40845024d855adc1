#pragma once

#include <cstdint>
#include <string>

namespace tessel {

// Reads a number setting as atoi does: leading blanks are skipped, then an
// optional sign and the leading decimal digits are taken; text that does not
// start with a number gives 0, trailing characters are ignored. There is no
// range check: like the C library on 64-bit Linux, a value beyond 32 bits
// keeps its low 32 bits (after saturating at 64 bits). So "-1" and
// "4294967295" both give -1, and every unsigned 32-bit value that Save
// writes reads back unchanged.
std::int32_t AtoiValue(const std::string& text);

}  // namespace tessel

// Names and meanings of the adapter's status codes, as tessel2.h defines them.
#pragma once

#include <cstdint>
#include <string>

namespace tessel_probe {

// "TESSEL2_FAILED" and so on; "unknown status 17" for a code tessel2.h does
// not define.
std::string StatusName(std::uint32_t status);

// One sentence that tells an administrator what the code means.
std::string StatusMeaning(std::uint32_t status);

}  // namespace tessel_probe

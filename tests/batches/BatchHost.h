// The fixture of the batch tests: the host-level fixture, and the text of an
// active-batch cell.
#pragma once

#include <string>

#include "HostTest.h"

namespace tessel::testing {

using BatchHost = HostTest;

// The text of an active-batch cell: identifier, NUL, start, NUL, end.
inline std::string BatchCell(const std::string& identifier, long long start, long long end)
{
    return identifier + std::string(1, '\0') + std::to_string(start) + std::string(1, '\0') + std::to_string(end);
}

}  // namespace tessel::testing

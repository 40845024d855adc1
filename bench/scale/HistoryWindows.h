// A stretch of one-second history read as a host reads it: one
// tessel2_connectionReadHistoricalDataEx call per window, each window's
// vectors freed before the next call.
#pragma once

#include <cstdint>
#include <vector>

#include "TesselLibrary.h"

namespace scale_bench {

struct Windows {
    std::int64_t start = 0;        // seconds since 1970
    std::uint32_t seconds = 0;     // grid points a window, one a second
    std::uint32_t count = 0;       // windows, back to back
};

// Reads the windows; raises ExportFailure on a status other than TESSEL2_OK
// or when the first or last row of a window lacks a number for a tag.
// Returns the cells read.
std::int64_t ReadWindows(const TesselLibrary& library, tessel2_connection connection,
                         const std::vector<tessel2_tag>& tags, const Windows& windows);

}  // namespace scale_bench

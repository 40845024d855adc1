// Opening a plant-sized site: tessel2_connectionOpen on a manifest of N AG
// paths of 33 tags each, against a bare loop that connects and runs the
// catalogue statements the adapter sent (from the trace of a real open), in
// the same order, fetching every row; and the memory one open holds per tag,
// taken in a fresh process.
#pragma once

#include <string>

#include "FreshProcess.h"

namespace scale_bench {

class ScaleRun;

std::string SiteSource(int paths);

void RegisterSiteOpen(ScaleRun& run);

// In a fresh process: heap and resident bytes the open of `source` holds.
Measures MeasureSiteOpen(const std::string& source);

}  // namespace scale_bench

// Many connections open at once in one process: each is opened on one of a
// few threads, each then reads an hour of history, and what each costs in
// file descriptors, memory and handles. Measured in a fresh process.
#pragma once

#include <string>

#include "FreshProcess.h"

namespace scale_bench {

class ScaleRun;

void RegisterConnectionCrowd(ScaleRun& run);

Measures MeasureConnectionCrowd(const std::string& source, int connections);

}  // namespace scale_bench

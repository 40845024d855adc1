// Memory figures taken in a process of their own: this program started
// again in a measuring mode, so that what an earlier benchmark left in the
// allocator or in the adapter's handle table does not hide what one open
// costs. The child inherits the site's environment (data folder, odbc.ini,
// zone) and prints "key value" lines.
#pragma once

#include <map>
#include <string>

namespace scale_bench {

using Measures = std::map<std::string, double>;

// Runs this program with `--measure=mode:argument`; raises when it fails.
Measures MeasureInFreshProcess(const std::string& mode, const std::string& argument);

// In the child: when argv asks for a measurement, runs it, prints the
// figures and returns true (the program then ends).
bool RunRequestedMeasurement(int argc, char** argv);

}  // namespace scale_bench

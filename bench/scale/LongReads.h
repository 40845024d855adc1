// Long reads: days of one-second data of 20 tags read one day per call, with
// the resident peak while reading, against a bare loop of the same
// statements.
#pragma once

namespace scale_bench {

class ScaleRun;

void RegisterLongReads(ScaleRun& run);

}  // namespace scale_bench

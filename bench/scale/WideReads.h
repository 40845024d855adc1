// Wide reads: the current value, 30 historical points and one batch's
// values of many double tags of one offset group, through the exports,
// against a bare loop of the statements the adapter sent for the same read.
#pragma once

namespace scale_bench {

class ScaleRun;

void RegisterWideReads(ScaleRun& run);

}  // namespace scale_bench

// Generates the databases the chosen parts need, registers each as a data
// source of the site, and prints how long that took.
#pragma once

namespace scale_bench {

class ScaleRun;

void PrepareSources(ScaleRun& run);

}  // namespace scale_bench

// Many hosts at once: k threads, each with its own connection, read the same
// day of one-second history of 20 tags in hour windows together; the total
// throughput against one thread and against k bare loops in threads.
#pragma once

namespace scale_bench {

class ScaleRun;

void RegisterHostThreads(ScaleRun& run);

}  // namespace scale_bench

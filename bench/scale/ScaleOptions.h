// The sizes of one run, taken from the command line before Google
// Benchmark sees it:
//
//   --paths=1250,2500,5000   AG paths of the site that is opened
//   --wide-tags=500,1000     tags of one offset group in the wide reads
//   --long-days=1,2          days of one-second data in the long reads
//   --threads=8,32           hosts reading at once (one thread is always run)
//   --connections=200        connections open at once in one process
//   --iterations=2           runs of each timed benchmark
//   --parts=open,wide,threads,connections,long   which parts to run
//   --large                  paths 1250..10000 and long days 7 and 30
#pragma once

#include <set>
#include <string>
#include <vector>

namespace scale_bench {

// The options above, as --help prints them.
extern const char* const kScaleUsage;

// Whether the command line asks for the usage (--help or -h).
bool AsksForUsage(int argc, char** argv);

struct ScaleOptions {
    std::vector<int> paths {1250, 2500, 5000};
    std::vector<int> wideTags {500, 1000};
    std::vector<int> longDays {1, 2};
    std::vector<int> threads {8, 32};
    int connections = 200;
    int iterations = 2;
    std::set<std::string> parts {"open", "wide", "threads", "connections", "long"};

    bool Runs(const std::string& part) const { return parts.count(part) != 0; }

    // Reads and removes the options above from argv; raises
    // std::invalid_argument on a malformed value.
    static ScaleOptions FromCommandLine(int& argc, char** argv);
};

}  // namespace scale_bench

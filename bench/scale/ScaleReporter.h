// The closing tables of the scale benchmark, after Google Benchmark's own
// console output: each adapter figure against its bare loop of the same run
// (RatioReporter), the growth of a figure between sizes (time ratio over
// size ratio: a linear cost shows about 1.0 at every step), and counters
// followed over sizes, each against its first size.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/RatioReporter.h"

namespace scale_bench {

// A figure measured at several sizes: (size, benchmark name), sizes rising.
struct Series {
    std::string label;
    std::vector<std::pair<double, std::string>> points;
};

// A counter of a benchmark followed over sizes.
struct CounterSeries {
    std::string label;
    std::string counter;
    std::vector<std::pair<double, std::string>> points;
};

struct ReportPlan {
    std::vector<std::pair<std::string, std::string>> ratios;  // measured, bare loop
    std::vector<Series> growth;
    std::vector<CounterSeries> counters;
};

class ScaleReporter : public tessel_bench::RatioReporter {
public:
    explicit ScaleReporter(const ReportPlan& plan);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figures {
        double wall = 0;
        double cpu = 0;
        std::map<std::string, double> counters;
    };

    void PrintGrowth() const;
    void PrintCounters() const;

    const ReportPlan& plan_;
    std::map<std::string, Figures> figures_;
};

}  // namespace scale_bench

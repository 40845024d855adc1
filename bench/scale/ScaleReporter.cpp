/*
 * Extends RatioReporter by recording, as each run arrives, its wall and CPU time per iteration and
 * its counters under the benchmark's plain name. After the base class's closing table, it prints
 * two more tables from those figures. The plan only names benchmarks, so a benchmark that did not
 * run or failed has no figures and its rows are skipped. The plan is held by reference and must
 * outlive the reporter.
 */
#include "ScaleReporter.h"

#include <unistd.h>

#include <cstdio>

namespace scale_bench {

ScaleReporter::ScaleReporter(const ReportPlan& plan) : RatioReporter(plan.ratios), plan_(plan)
{
    // Colour codes only on a terminal: the runner keeps the output in a file.
    if (::isatty(STDOUT_FILENO) == 0) {
        // Without OO_Color in the options, the console output carries no colour codes.
        output_options_ = OO_Tabular;
    }
}

void ScaleReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // Aggregate rows, failed runs and runs without iterations are left out, so only the plain
        // per-run figures feed the closing tables; a later run of the same name replaces the
        // earlier one.
        if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
            Figures& figures = figures_[PlainName(run.benchmark_name())];
            const auto iterations = static_cast<double>(run.iterations);
            figures.wall = run.real_accumulated_time / iterations;
            figures.cpu = run.cpu_accumulated_time / iterations;
            for (const auto& [name, counter] : run.counters) {
                figures.counters[name] = counter.value;
            }
        }
    }
    RatioReporter::ReportRuns(runs);
}

void ScaleReporter::Finalize()
{
    RatioReporter::Finalize();
    PrintGrowth();
    PrintCounters();
    std::fflush(stdout);
}

void ScaleReporter::PrintGrowth() const
{
    bool header = false;
    for (const Series& series : plan_.growth) {
        for (std::size_t i = 1; i < series.points.size(); ++i) {
            const auto& [fromSize, fromName] = series.points[i - 1];
            const auto& [toSize, toName] = series.points[i];
            const auto from = figures_.find(fromName);
            const auto to = figures_.find(toName);
            // A missing end or a non-positive start time skips the step, so the ratios never
            // divide by zero.
            if (from == figures_.end() || to == figures_.end() || from->second.wall <= 0 || from->second.cpu <= 0) {
                continue;
            }
            // The header appears once and only if at least one step can be printed.
            if (!header) {
                std::printf("\n%-34s %10s %10s %10s %10s %12s %12s\n", "growth of", "from", "to", "size x",
                            "wall x", "wall/size", "cpu/size");
                header = true;
            }
            // For 1250 to 2500 paths with 10 ms then 22 ms, this prints size x 2.00, wall x 2.20
            // and wall/size 1.10.
            const double sizeRatio = toSize / fromSize;
            const double wallRatio = to->second.wall / from->second.wall;
            const double cpuRatio = to->second.cpu / from->second.cpu;
            std::printf("%-34s %10.0f %10.0f %10.2f %10.2f %12.2f %12.2f\n", series.label.c_str(), fromSize, toSize,
                        sizeRatio, wallRatio, wallRatio / sizeRatio, cpuRatio / sizeRatio);
        }
    }
}

void ScaleReporter::PrintCounters() const
{
    bool header = false;
    for (const CounterSeries& series : plan_.counters) {
        double first = 0;
        for (const auto& [size, name] : series.points) {
            const auto figures = figures_.find(name);
            if (figures == figures_.end()) {
                continue;
            }
            const auto counter = figures->second.counters.find(series.counter);
            if (counter == figures->second.counters.end()) {
                continue;
            }
            if (!header) {
                std::printf("\n%-34s %-30s %10s %16s %10s\n", "figure", "counter", "size", "value", "x first");
                header = true;
            }
            // The first value found becomes the base. While it is zero, the next value found
            // replaces it and the ratio column prints 0.
            if (first == 0) {
                first = counter->second;
            }
            std::printf("%-34s %-30s %10.0f %16.1f %10.2f\n", series.label.c_str(), series.counter.c_str(), size,
                        counter->second, first != 0 ? counter->second / first : 0.0);
        }
    }
}

}  // namespace scale_bench

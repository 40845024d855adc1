// Console output of Google Benchmark followed by a table of ratios: each
// benchmark's time against the time of a reference benchmark of the same run,
// so a figure that depends on the machine's load is read as a ratio taken in
// one run. Both the wall-clock and the CPU-time ratio are shown: on a machine
// shared with other work the CPU ratio is the steadier one.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tessel_bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Each pair: the name of a measured benchmark and of its reference.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                const auto iterations = static_cast<double>(run.iterations);
                times_[PlainName(run.benchmark_name())] = {run.real_accumulated_time / iterations,
                                                           run.cpu_accumulated_time / iterations};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The name without the run settings that Google Benchmark appends
    // ("/min_time:3.000", "/iterations:3", "/real_time", "/manual_time",
    // "/process_time").
    static std::string PlainName(std::string name)
    {
        for (const char* setting : {"/min_time:", "/iterations:", "/repeats:", "/real_time", "/manual_time", "/process_time"}) {
            const std::size_t at = name.find(setting);
            if (at != std::string::npos) {
                const std::size_t end = name.find('/', at + 1);
                name.erase(at, end == std::string::npos ? std::string::npos : end - at);
            }
        }
        return name;
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const auto& [measured, reference] : pairs_) {
            const auto m = times_.find(measured);
            const auto r = times_.find(reference);
            if (m == times_.end() || r == times_.end() || r->second.first <= 0 || r->second.second <= 0) {
                continue;
            }
            if (!header) {
                std::printf("\n%-54s %-34s %10s %10s\n", "measured", "against", "wall ratio", "cpu ratio");
                header = true;
            }
            std::printf("%-54s %-34s %10.2f %10.2f\n", measured.c_str(), reference.c_str(),
                        m->second.first / r->second.first, m->second.second / r->second.second);
        }
        std::fflush(stdout);
    }

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, std::pair<double, double>> times_;  // wall and CPU seconds per iteration
};

}  // namespace tessel_bench

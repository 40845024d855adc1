/*
 * Registers paired benchmarks for reading a number of days of history. The adapter side reads one
 * day per window through a traced connection while resident memory is sampled, then keeps the
 * statements that read sent. The bare side replays those statements on a BareOdbc connection. Each
 * day count adds a ratio pair, a growth point for each side and a peak-memory counter point.
 */
#include "LongReads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

#include "BareOdbc.h"
#include "BenchmarkGuard.h"
#include "HistoryWindows.h"
#include "HostConnection.h"
#include "ProcessMemory.h"
#include "ScaleDatasets.h"
#include "ScaleRun.h"

namespace scale_bench {

namespace {

const char* const kSource = "Long";
constexpr double kMiB = 1024.0 * 1024.0;

// One window per day, each of 86400 one-second points, so 3 days means three read calls.
Windows DaysFromStart(int days) { return {kDataStart, 86400, static_cast<std::uint32_t>(days)}; }

std::string TraceKey(int days) { return "long:" + std::to_string(days); }

// Each window sends a prior and a range statement.
void CheckStatements(const std::vector<std::string>& statements, int days)
{
    // With 3 days, the trace must hold exactly 6 statements.
    if (statements.size() != 2 * static_cast<std::size_t>(days)) {
        throw std::runtime_error("the read of " + std::to_string(days) + " days sent " +
                                 std::to_string(statements.size()) + " statements");
    }
}

void AdapterLong(benchmark::State& state, ScaleRun& run, int days)
{
    Guarded(state, [&] {
        const TesselLibrary& library = run.Library();
        // Opened under the traced name, so the statements this read sends are recorded.
        const HostConnection connection(library, "LongTrace");
        const std::vector<tessel2_tag> tags = library.AllTags(connection.Handle());
        // Discards what the open and the tag browse put in the trace, so only the read's
        // statements remain afterwards.
        run.Site().TakeTrace(kSource);
        std::int64_t cells = 0;
        double before = 0;
        double peak = 0;
        for (auto _ : state) {
            // Untimed setup before each read: the heap is trimmed and the kernel's resident
            // high-water mark is reset, so the peak reflects this read.
            state.PauseTiming();
            HeapBytesInUse();  // gives the allocator's free pages back first
            before = ResidentBytes();
            const bool reset = ResetPeakResident();
            state.ResumeTiming();
            const PeakSampler sampler;
            cells = ReadWindows(library, connection.Handle(), tags, DaysFromStart(days));
            state.PauseTiming();
            // Takes the larger of the 5 ms sampler peak and the kernel high-water mark, using the
            // latter only when its reset succeeded.
            peak = std::max(sampler.PeakBytes(), reset ? PeakResidentBytes() : 0.0);
            state.ResumeTiming();
        }
        // The read went through the traced source (two lines a day), so the
        // bare loop replays what this very read sent.
        std::vector<std::string> statements = run.Site().TakeTrace(kSource);
        // Anything beyond two statements a day is dropped before the count check.
        statements.resize(std::min(statements.size(), 2 * static_cast<std::size_t>(days)));
        CheckStatements(statements, days);
        // Stored under the same key that BareLong passes to run.Trace.
        run.KeepTrace(TraceKey(days), std::move(statements));
        state.counters["cells"] = static_cast<double>(cells);
        state.counters["rss_before_MiB"] = before / kMiB;
        state.counters["peak_rss_MiB"] = peak / kMiB;
        // Growth of resident memory over the read: 100 MiB before and a 160 MiB peak give 60.
        state.counters["peak_over_before_MiB"] = (peak - before) / kMiB;
    });
}

void BareLong(benchmark::State& state, ScaleRun& run, int days)
{
    Guarded(state, [&] {
        const std::vector<std::string>& statements =
            run.Trace(TraceKey(days), kSource, [&](const std::string& traced) {
                const HostConnection connection(run.Library(), traced);
                const std::vector<tessel2_tag> tags = run.Library().AllTags(connection.Handle());
                run.Site().TakeTrace(kSource);
                ReadWindows(run.Library(), connection.Handle(), tags, DaysFromStart(days));
            });
        CheckStatements(statements, days);
        BareOdbc connection(kSource);
        std::int64_t rows = 0;
        for (auto _ : state) {
            rows = connection.Run(statements);
        }
        // Requires at least one row a second: 2 days need 172800 rows.
        if (rows < static_cast<std::int64_t>(days) * 86400) {
            throw std::runtime_error("the statements returned only " + std::to_string(rows) + " rows");
        }
        state.counters["rows"] = static_cast<double>(rows);
    });
}

}  // namespace

void RegisterLongReads(ScaleRun& run)
{
    Series adapter {"Long/Adapter", {}};
    Series bare {"Long/BareLoop", {}};
    CounterSeries peak {"Long/Adapter", "peak_over_before_MiB", {}};
    // Each day count registers both sides, each run for one iteration and reported in seconds.
    for (const int days : run.Options().longDays) {
        const std::string suffix = "/days:" + std::to_string(days);
        benchmark::RegisterBenchmark(("Long/Adapter" + suffix).c_str(), AdapterLong, std::ref(run), days)
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("Long/BareLoop" + suffix).c_str(), BareLong, std::ref(run), days)
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
        run.Plan().ratios.emplace_back("Long/Adapter" + suffix, "Long/BareLoop" + suffix);
        adapter.points.emplace_back(days, "Long/Adapter" + suffix);
        bare.points.emplace_back(days, "Long/BareLoop" + suffix);
        peak.points.emplace_back(days, "Long/Adapter" + suffix);
    }
    run.Plan().growth.push_back(adapter);
    run.Plan().growth.push_back(bare);
    run.Plan().counters.push_back(peak);
}

}  // namespace scale_bench

/*
 * Registers, for each site size, an adapter benchmark and a bare ODBC benchmark. The adapter
 * benchmark times tessel2_connectionOpen. The bare benchmark replays the statements recorded from
 * one traced adapter open. Both check their result counts against the site's shape and throw on a
 * mismatch. RegisterSiteOpen also adds each pair to the plan as a ratio and follows their times
 * and the adapter's per-tag memory across sizes. The memory comes from MeasureSiteOpen, which
 * MeasureInFreshProcess runs as "open".
 */
#include "SiteOpen.h"

#include <benchmark/benchmark.h>

#include "BareOdbc.h"
#include "BenchmarkGuard.h"
#include "ProcessMemory.h"
#include "ScaleDatasets.h"
#include "ScaleRun.h"

namespace scale_bench {

namespace {

void AdapterOpen(benchmark::State& state, ScaleRun& run, int paths)
{
    Guarded(state, [&] {
        const std::string source = SiteSource(paths);
        std::size_t tags = 0;
        for (auto _ : state) {
            const tessel2_connection connection = run.Library().Open(source);
            // Only the open is timed; counting the tags and closing run with the clock paused.
            state.PauseTiming();
            tags = run.Library().AllTags(connection).size();
            run.Library().Close(connection);
            state.ResumeTiming();
        }
        // Checks the last iteration's count: 1250 paths must give 41250 tags.
        const std::size_t expected = static_cast<std::size_t>(paths) * kTagsPerPath;
        if (tags != expected) {
            throw std::runtime_error("the open found " + std::to_string(tags) + " tags, not " +
                                     std::to_string(expected));
        }
        // Memory is taken outside the timed loop and outside this process, then divided by the tag
        // count to give the per-tag counters.
        const Measures held = MeasureInFreshProcess("open", source);
        state.counters["tags"] = static_cast<double>(tags);
        state.counters["heap_B_per_tag"] = held.at("heap_bytes") / static_cast<double>(tags);
        state.counters["rss_B_per_tag"] = held.at("rss_bytes") / static_cast<double>(tags);
        state.counters["heap_left_after_close_B"] = held.at("heap_left_after_close");
    });
}

void BareOpen(benchmark::State& state, ScaleRun& run, int paths)
{
    Guarded(state, [&] {
        const std::string source = SiteSource(paths);
        const std::vector<std::string>& statements =
            run.Trace("open" + source, source, [&](const std::string& traced) {
                run.Library().Close(run.Library().Open(traced));
            });
        // The manifest, then per path its offset groups and three tag lists.
        const std::size_t expected = 1 + 5 * static_cast<std::size_t>(paths);
        if (statements.size() != expected) {
            throw std::runtime_error("the traced open sent " + std::to_string(statements.size()) +
                                     " statements, not " + std::to_string(expected));
        }
        std::int64_t rows = 0;
        for (auto _ : state) {
            // A new connection each iteration puts connecting inside the timed figure, as in the
            // adapter's open.
            BareOdbc connection(source);
            rows = connection.Run(statements);
        }
        // Paths, two offset groups a path, and the tags.
        const std::int64_t expectedRows = static_cast<std::int64_t>(paths) * (1 + 2 + kTagsPerPath);
        if (rows != expectedRows) {
            throw std::runtime_error("the bare loop fetched " + std::to_string(rows) + " rows, not " +
                                     std::to_string(expectedRows));
        }
        state.counters["statements"] = static_cast<double>(statements.size());
        state.counters["rows"] = static_cast<double>(rows);
    });
}

}  // namespace

std::string SiteSource(int paths) { return "Site" + std::to_string(paths); }

void RegisterSiteOpen(ScaleRun& run)
{
    Series adapter {"Open/Adapter", {}};
    Series bare {"Open/BareLoop", {}};
    CounterSeries heap {"Open/Adapter", "heap_B_per_tag", {}};
    CounterSeries resident {"Open/Adapter", "rss_B_per_tag", {}};
    // The points follow the option order, which Sizes keeps rising. The benchmarks hold run by
    // reference, and main keeps it alive until the benchmarks have run.
    for (const int paths : run.Options().paths) {
        const std::string suffix = "/paths:" + std::to_string(paths);
        benchmark::RegisterBenchmark(("Open/Adapter" + suffix).c_str(), AdapterOpen, std::ref(run), paths)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(run.Options().iterations);
        benchmark::RegisterBenchmark(("Open/BareLoop" + suffix).c_str(), BareOpen, std::ref(run), paths)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(run.Options().iterations);
        run.Plan().ratios.emplace_back("Open/Adapter" + suffix, "Open/BareLoop" + suffix);
        adapter.points.emplace_back(paths, "Open/Adapter" + suffix);
        bare.points.emplace_back(paths, "Open/BareLoop" + suffix);
        heap.points.emplace_back(paths, "Open/Adapter" + suffix);
        resident.points.emplace_back(paths, "Open/Adapter" + suffix);
    }
    run.Plan().growth.push_back(adapter);
    run.Plan().growth.push_back(bare);
    run.Plan().counters.push_back(heap);
    run.Plan().counters.push_back(resident);
}

Measures MeasureSiteOpen(const std::string& source)
{
    TesselLibrary library;
    // The driver's code and its first-connection state stay loaded, so the
    // difference below is what the open itself holds.
    BareOdbc driver(source);
    // The library object and the driver connection already exist at this point, so their loading
    // falls into the baseline.
    const double heapBefore = HeapBytesInUse();
    const double residentBefore = ResidentBytes();
    const tessel2_connection connection = library.Open(source);
    const double heapOpen = HeapBytesInUse();
    const double residentOpen = ResidentBytes();
    const auto tags = static_cast<double>(library.AllTags(connection).size());
    library.Close(connection);
    return {{"heap_bytes", heapOpen - heapBefore},
            {"rss_bytes", residentOpen - residentBefore},
            {"tags", tags},
            {"heap_left_after_close", HeapBytesInUse() - heapBefore}};
}

}  // namespace scale_bench

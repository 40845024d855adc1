/*
 * Registers and runs thread-count benchmarks. For each count there is an adapter run, where every
 * thread reads the same day through its own connection, and a bare run, where every thread replays
 * recorded statements on its own BareOdbc. RunTogether times only the span from the common release
 * to the last join, and that span is the benchmark's manual time. Both sides report cells a
 * second, and RegisterHostThreads pairs them as ratios and as counter series over the counts.
 */
#include "HostThreads.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "BareOdbc.h"
#include "BenchmarkGuard.h"
#include "HistoryWindows.h"
#include "HostConnection.h"
#include "ScaleDatasets.h"
#include "ScaleRun.h"

namespace scale_bench {

namespace {

const char* const kSource = "Long";
// Twenty-four back-to-back windows of 3600 one-second points each: one day from kDataStart.
const Windows kDay {kDataStart, 3600, 24};
// Cells in one day of one-second data over kLongTags tags.
constexpr double kCellsADay = 86400.0 * kLongTags;

// Runs work(i) on `count` threads released together; returns the wall
// seconds from the release to the end of the last one, and raises the first
// failure of any.
double RunTogether(int count, const std::function<void(int)>& work)
{
    std::atomic<int> ready {0};
    std::atomic<bool> go {false};
    // One slot per thread, so no lock is needed; after every join, the failure with the lowest
    // index is rethrown.
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(count));
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            // Each thread reports that it exists, then spins until the release, so thread creation
            // falls outside the timed span.
            ++ready;
            while (!go.load()) {
                std::this_thread::yield();
            }
            try {
                work(i);
            } catch (...) {
                failures[static_cast<std::size_t>(i)] = std::current_exception();
            }
        });
    }
    // The clock starts only once every thread is waiting.
    while (ready.load() < count) {
        std::this_thread::yield();
    }
    const auto started = std::chrono::steady_clock::now();
    go.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    return seconds;
}

void AdapterThreads(benchmark::State& state, ScaleRun& run, int count)
{
    Guarded(state, [&] {
        const TesselLibrary& library = run.Library();
        std::vector<HostConnection> connections;
        std::vector<std::vector<tessel2_tag>> tags;
        for (int i = 0; i < count; ++i) {
            // Connections and tag lists are made before the timed loop; HostConnection's move
            // constructor keeps the vector's growth from closing handles.
            connections.emplace_back(library, kSource);
            tags.push_back(library.AllTags(connections.back().Handle()));
        }
        double seconds = 0;
        for (auto _ : state) {
            const double took = RunTogether(count, [&](int i) {
                const auto index = static_cast<std::size_t>(i);
                ReadWindows(library, connections[index].Handle(), tags[index], kDay);
            });
            state.SetIterationTime(took);
            seconds += took;
        }
        // Throughput over all threads: with 2 threads, one iteration and 4 s, it is kCellsADay × 2
        // / 4.
        state.counters["cells_per_s"] = kCellsADay * count * static_cast<double>(state.iterations()) / seconds;
    });
}

void BareThreads(benchmark::State& state, ScaleRun& run, int count)
{
    Guarded(state, [&] {
        // Statements come from run.Trace under the key "threads:day". Its callback opens the
        // traced name, drops what the open and browse put in the trace, then reads the same day
        // the adapter reads.
        const std::vector<std::string>& statements = run.Trace("threads:day", kSource, [&](const std::string& traced) {
            const HostConnection connection(run.Library(), traced);
            const std::vector<tessel2_tag> tags = run.Library().AllTags(connection.Handle());
            run.Site().TakeTrace(kSource);
            ReadWindows(run.Library(), connection.Handle(), tags, kDay);
        });
        // One bare connection per thread, all opened before timing.
        std::vector<std::unique_ptr<BareOdbc>> connections;
        for (int i = 0; i < count; ++i) {
            connections.push_back(std::make_unique<BareOdbc>(kSource));
        }
        std::atomic<std::int64_t> rows {0};
        double seconds = 0;
        for (auto _ : state) {
            const double took = RunTogether(
                count, [&](int i) { rows += connections[static_cast<std::size_t>(i)]->Run(statements); });
            state.SetIterationTime(took);
            seconds += took;
        }
        // Each thread must return at least one row per second of the day in every iteration; 2
        // threads over one iteration need 172800 rows.
        if (rows.load() < static_cast<std::int64_t>(86400) * count * state.iterations()) {
            throw std::runtime_error("the statements returned only " + std::to_string(rows.load()) + " rows");
        }
        state.counters["cells_per_s"] = kCellsADay * count * static_cast<double>(state.iterations()) / seconds;
    });
}

}  // namespace

void RegisterHostThreads(ScaleRun& run)
{
    // Count 1 always comes first as the baseline. A 1 in the options is not added again, and other
    // counts keep their order.
    std::vector<int> counts {1};
    for (const int count : run.Options().threads) {
        if (count != 1) {
            counts.push_back(count);
        }
    }
    CounterSeries adapter {"Threads/Adapter", "cells_per_s", {}};
    CounterSeries bare {"Threads/BareLoop", "cells_per_s", {}};
    for (const int count : counts) {
        const std::string suffix = "/threads:" + std::to_string(count);
        // Manual time is RunTogether's span; process CPU time also counts the work done on the
        // worker threads.
        benchmark::RegisterBenchmark(("Threads/Adapter" + suffix).c_str(), AdapterThreads, std::ref(run), count)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->MeasureProcessCPUTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(("Threads/BareLoop" + suffix).c_str(), BareThreads, std::ref(run), count)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->MeasureProcessCPUTime()
            ->Iterations(1);
        run.Plan().ratios.emplace_back("Threads/Adapter" + suffix, "Threads/BareLoop" + suffix);
        adapter.points.emplace_back(count, "Threads/Adapter" + suffix);
        bare.points.emplace_back(count, "Threads/BareLoop" + suffix);
    }
    run.Plan().counters.push_back(adapter);
    run.Plan().counters.push_back(bare);
}

}  // namespace scale_bench

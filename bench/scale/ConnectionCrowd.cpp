/*
 * Measures what many simultaneous connections cost inside one process. In the parent, the
 * registered benchmark has MeasureInFreshProcess rerun this program in its crowd mode and reads
 * back the child's figures. In that child, MeasureConnectionCrowd opens the connections on
 * kOpeners threads, reads an hour of points on each, closes them, and reports timings along with
 * per-connection descriptor, heap and resident deltas. The parent reports the child's open time as
 * the iteration time, and fails the benchmark unless every connection both opened and completed
 * its read.
 */
#include "ConnectionCrowd.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "BareOdbc.h"
#include "BenchmarkGuard.h"
#include "ProcessMemory.h"
#include "ScaleDatasets.h"
#include "ScaleRun.h"

namespace scale_bench {

namespace {

// Source name sent to the child; it must stay within the letters, digits, commas and colons that
// the fresh-process request accepts.
const char* const kSource = "Long";
constexpr int kOpeners = 8;
// Grid points each crowd read asks for, one a minute, so each connection reads an hour of data.
constexpr std::uint32_t kPoints = 60;

// Runs work(i) for i below `count`, spread over kOpeners threads; returns
// the wall seconds.
double OnThreads(int count, const std::function<void(int)>& work)
{
    // The clock starts before any thread is created, so thread start-up is part of the figure.
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kOpeners; ++t) {
        threads.emplace_back([&, t] {
            // Thread t takes i = t, t + kOpeners, and so on; with count 20, thread 0 runs 0, 8 and
            // 16, and thread 7 runs 7 and 15.
            for (int i = t; i < count; i += kOpeners) {
                work(i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void AdapterCrowd(benchmark::State& state, int connections)
{
    Guarded(state, [&] {
        Measures measures;
        for (auto _ : state) {
            // Each iteration spawns a fresh process for a request such as "Long,64". Only the
            // child's open_s becomes the iteration time, so spawning, reading and closing are not
            // timed.
            measures = MeasureInFreshProcess("crowd", std::string(kSource) + "," + std::to_string(connections));
            state.SetIterationTime(measures.at("open_s"));
        }
        for (const auto& [key, value] : measures) {
            state.counters[key] = value;
        }
        // The exception reaches Guarded, which ends only this benchmark with the message.
        if (measures.at("opened") != connections || measures.at("reads_complete") != connections) {
            throw std::runtime_error("not every connection opened and read");
        }
    });
}

}  // namespace

void RegisterConnectionCrowd(ScaleRun& run)
{
    const int connections = run.Options().connections;
    const std::string name = "Crowd/Adapter/connections:" + std::to_string(connections);
    benchmark::RegisterBenchmark(name.c_str(), AdapterCrowd, connections)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    // Each counter becomes a one-point series, keyed by the connection count and this benchmark's
    // full name.
    for (const char* counter : {"opened", "reads_complete", "open_s", "read_s", "fds_per_connection",
                                "heap_KiB_per_connection", "rss_KiB_per_connection", "browse_handles_per_connection",
                                "fds_left_after_close", "heap_KiB_left_after_close"}) {
        run.Plan().counters.push_back({"Crowd/Adapter", counter, {{connections, name}}});
    }
}

Measures MeasureConnectionCrowd(const std::string& source, int connections)
{
    TesselLibrary library;
    BareOdbc driver(source);  // keeps the driver's code loaded, as in the open measure
    const auto count = static_cast<std::size_t>(connections);
    // These baselines come before any open; the per-connection and after-close figures are
    // differences from them.
    const double fdsBefore = static_cast<double>(OpenFileDescriptors());
    const double heapBefore = HeapBytesInUse();
    const double residentBefore = ResidentBytes();

    // One slot per index, written only by the thread that owns that index; 0 marks an open that
    // failed.
    std::vector<tessel2_connection> handles(count, 0);
    const double openSeconds = OnThreads(connections, [&](int i) {
        tessel2_connection connection = 0;
        if (TESSEL_EXPORT(library, tessel2_connectionOpen)(source.c_str(), &connection) == TESSEL2_OK) {
            handles[static_cast<std::size_t>(i)] = connection;
        }
    });
    // Taken after every open and before any read, so read buffers are not in the per-connection
    // figures.
    const double fdsOpen = static_cast<double>(OpenFileDescriptors());
    const double heapOpen = HeapBytesInUse();
    const double residentOpen = ResidentBytes();

    double opened = 0;
    double browseHandles = 0;
    for (const tessel2_connection connection : handles) {
        if (connection != 0) {
            ++opened;
            // Adds the node count and tag count the library reports for each connection that
            // opened.
            browseHandles += library.NodeCount(connection) + library.AllTags(connection).size();
        }
    }
    std::atomic<int> complete {0};
    const double readSeconds = OnThreads(connections, [&](int i) {
        const tessel2_connection connection = handles[static_cast<std::size_t>(i)];
        if (connection == 0) {
            return;
        }
        const std::vector<tessel2_tag> tags = library.AllTags(connection);
        std::vector<tessel2_vector> rows(kPoints, 0);
        // An hour into the data, one point a minute.
        const tessel2_status status = TESSEL_EXPORT(library, tessel2_connectionReadHistoricalDataEx)(
            connection, tags.data(), static_cast<std::uint32_t>(tags.size()),
            static_cast<tessel2_time>(kDataStart + 3600), 60, kPoints, rows.data());
        if (status == TESSEL2_OK) {
            // A read is complete only when every one of the kPoints rows holds a float for every
            // tag, e.g. 60 × 20 = 1200 cells for 20 tags. Rows are freed only after an OK status.
            if (library.FloatCells(rows) == kPoints * tags.size()) {
                ++complete;
            }
            library.FreeVectors(rows);
        }
    });
    for (const tessel2_connection connection : handles) {
        if (connection != 0) {
            library.Close(connection);
        }
    }
    // Divides by 1 when nothing opened, so the per-connection figures stay finite and equal the
    // raw deltas.
    const double perConnection = opened > 0 ? opened : 1;
    // The after-close figures are read only here, after every close, against the same baselines;
    // they are totals, not per connection.
    return {{"opened", opened},
            {"reads_complete", static_cast<double>(complete.load())},
            {"open_s", openSeconds},
            {"read_s", readSeconds},
            {"fds_per_connection", (fdsOpen - fdsBefore) / perConnection},
            {"heap_KiB_per_connection", (heapOpen - heapBefore) / perConnection / 1024.0},
            {"rss_KiB_per_connection", (residentOpen - residentBefore) / perConnection / 1024.0},
            {"browse_handles_per_connection", browseHandles / perConnection},
            {"fds_left_after_close", static_cast<double>(OpenFileDescriptors()) - fdsBefore},
            {"heap_KiB_left_after_close", (HeapBytesInUse() - heapBefore) / 1024.0}};
}

}  // namespace scale_bench

/*
 * Registers paired benchmarks for three wide reads of one source, each at every tag count in the
 * run options. The adapter variant times one read through the library exports, including freeing
 * the returned vectors. It then checks that every tag gave a number in every returned vector. The
 * bare variant first traces the SQL statements the adapter sends for the same read, then times
 * replaying them over a plain ODBC connection. Each pair is added to the run's plan as a ratio,
 * and to per-read growth series over the tag counts.
 */
#include "WideReads.h"

#include <benchmark/benchmark.h>

#include <functional>

#include "BareOdbc.h"
#include "BenchmarkGuard.h"
#include "HostConnection.h"
#include "ScaleDatasets.h"
#include "ScaleRun.h"

namespace scale_bench {

namespace {

// The same source name serves the host connection, the trace and the bare ODBC connection.
const char* const kSource = "Wide";
// This is the number of points per historical read. It is also that entry's expected vector count,
// so 100 tags must give 3000 float cells.
constexpr std::uint32_t kHistoricalPoints = 30;

struct WideRead {
    const char* label;
    std::uint32_t rows;  // vectors one read hands out
    tessel2_status (*read)(const TesselLibrary& library, tessel2_connection connection,
                           const std::vector<tessel2_tag>& tags, std::vector<tessel2_vector>& out);
};

tessel2_status ReadCurrent(const TesselLibrary& library, tessel2_connection connection,
                           const std::vector<tessel2_tag>& tags, std::vector<tessel2_vector>& out)
{
    // The export writes one handle per returned vector into out.data(), so the slots must exist
    // beforehand. They are zeroed so that FreeVectors skips any left unset.
    out.assign(1, 0);
    return TESSEL_EXPORT(library, tessel2_connectionReadCurrentData)(
        connection, tags.data(), static_cast<std::uint32_t>(tags.size()), out.data());
}

tessel2_status ReadHistorical(const TesselLibrary& library, tessel2_connection connection,
                              const std::vector<tessel2_tag>& tags, std::vector<tessel2_vector>& out)
{
    out.assign(kHistoricalPoints, 0);
    // Ten minutes into the data, one point a minute.
    return TESSEL_EXPORT(library, tessel2_connectionReadHistoricalDataEx)(
        connection, tags.data(), static_cast<std::uint32_t>(tags.size()),
        static_cast<tessel2_time>(kDataStart + 600), 60, kHistoricalPoints, out.data());
}

tessel2_status ReadBatch(const TesselLibrary& library, tessel2_connection connection,
                         const std::vector<tessel2_tag>& tags, std::vector<tessel2_vector>& out)
{
    out.assign(1, 0);
    return TESSEL_EXPORT(library, tessel2_connectionReadBatchDataEx)(
        connection, tags.data(), static_cast<std::uint32_t>(tags.size()), "B1", 0, out.data());
}

// The rows field feeds the check in AdapterRead: the float cells must equal the tag count times
// rows. For example, 50 tags with Current give 50 × 1 = 50.
const WideRead kReads[] = {
    {"Current", 1, ReadCurrent},
    {"Historical30", kHistoricalPoints, ReadHistorical},
    {"Batch", 1, ReadBatch},
};

// Takes the tags in AllTags browse order, raises when the source has fewer than count, and keeps
// only the first count.
std::vector<tessel2_tag> FirstTags(const TesselLibrary& library, tessel2_connection connection, int count)
{
    std::vector<tessel2_tag> tags = library.AllTags(connection);
    if (tags.size() < static_cast<std::size_t>(count)) {
        throw std::runtime_error("the wide path has " + std::to_string(tags.size()) + " tags");
    }
    tags.resize(static_cast<std::size_t>(count));
    return tags;
}

// One read, its status checked and its vectors freed; returns the float cells.
std::size_t ReadOnce(const TesselLibrary& library, const WideRead& read, tessel2_connection connection,
                     const std::vector<tessel2_tag>& tags, benchmark::State* state)
{
    std::vector<tessel2_vector> out;
    const tessel2_status status = read.read(library, connection, tags, out);
    // State is null when ReadOnce runs while a trace is taken, which is outside any timed loop.
    if (state != nullptr) {
        // Timing pauses once the read returns, so the status check and the cell count are not
        // measured.
        state->PauseTiming();
    }
    if (status != TESSEL2_OK) {
        throw ExportFailure(std::string(read.label) + " read returned " + std::to_string(status));
    }
    const std::size_t cells = library.FloatCells(out);
    if (state != nullptr) {
        state->ResumeTiming();
    }
    // Freeing the answer is part of what a host pays for it.
    library.FreeVectors(out);
    return cells;
}

void AdapterRead(benchmark::State& state, ScaleRun& run, const WideRead& read, int count)
{
    Guarded(state, [&] {
        const TesselLibrary& library = run.Library();
        // The connection and the tag list are made before the timed loop, so opening and browsing
        // are not measured.
        const HostConnection connection(library, kSource);
        const std::vector<tessel2_tag> tags = FirstTags(library, connection.Handle(), count);
        std::size_t cells = 0;
        for (auto _ : state) {
            cells = ReadOnce(library, read, connection.Handle(), tags, &state);
        }
        // Only the last iteration's count is checked. Historical30 at 200 tags expects 6000.
        const std::size_t expected = static_cast<std::size_t>(count) * read.rows;
        if (cells != expected) {
            throw std::runtime_error(std::to_string(cells) + " cells held a number, not " + std::to_string(expected));
        }
        state.counters["cells"] = static_cast<double>(cells);
    });
}

void BareRead(benchmark::State& state, ScaleRun& run, const WideRead& read, int count)
{
    Guarded(state, [&] {
        // For example, "wide:Historical30:100" names the trace of that read at that tag count.
        const std::string key = std::string("wide:") + read.label + ":" + std::to_string(count);
        const std::vector<std::string>& statements = run.Trace(key, kSource, [&](const std::string& traced) {
            const HostConnection connection(run.Library(), traced);
            const std::vector<tessel2_tag> tags = FirstTags(run.Library(), connection.Handle(), count);
            run.Site().TakeTrace(kSource);  // not the catalogue statements of the open
            // A null state leaves timing alone here.
            ReadOnce(run.Library(), read, connection.Handle(), tags, nullptr);
        });
        BareOdbc connection(kSource);
        std::int64_t rows = 0;
        for (auto _ : state) {
            // Each iteration replays the whole statement list, and the row count kept is the last
            // iteration's.
            rows = connection.Run(statements);
        }
        if (rows == 0) {
            throw std::runtime_error("the statements returned no row");
        }
        state.counters["statements"] = static_cast<double>(statements.size());
        state.counters["rows"] = static_cast<double>(rows);
    });
}

}  // namespace

void RegisterWideReads(ScaleRun& run)
{
    // Reads of milliseconds: more runs, so one busy moment weighs less.
    const int iterations = 5 * run.Options().iterations;
    for (const WideRead& read : kReads) {
        Series adapter {std::string("Wide/") + read.label + "/Adapter", {}};
        Series bare {std::string("Wide/") + read.label + "/BareLoop", {}};
        for (const int count : run.Options().wideTags) {
            const std::string suffix = "/tags:" + std::to_string(count);
            const std::string adapterName = adapter.label + suffix;
            const std::string bareName = bare.label + suffix;
            // std::ref and std::cref make the registered benchmark use run and this kReads entry
            // by reference instead of copies, so run must outlive the benchmark runs.
            benchmark::RegisterBenchmark(adapterName.c_str(), AdapterRead, std::ref(run), std::cref(read), count)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
            benchmark::RegisterBenchmark(bareName.c_str(), BareRead, std::ref(run), std::cref(read), count)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
            // Each ratio pairs the adapter and the bare benchmark of the same read and tag count.
            run.Plan().ratios.emplace_back(adapterName, bareName);
            adapter.points.emplace_back(count, adapterName);
            bare.points.emplace_back(count, bareName);
        }
        // The series are pushed after the inner loop so that they hold a point for every tag
        // count.
        run.Plan().growth.push_back(adapter);
        run.Plan().growth.push_back(bare);
    }
}

}  // namespace scale_bench

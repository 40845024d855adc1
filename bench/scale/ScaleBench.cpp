// A plant-sized site through the adapter, each figure beside a bare ODBC
// loop of the same statements on the same data source in the same run, and
// how each grows between sizes:
//
//   Open     tessel2_connectionOpen of N AG paths of 33 tags (two offset
//            groups of 12 double tags, 6 discrete, 3 replicate), log level
//            3; memory held per tag
//   Wide     current, 30-point historical and batch reads of many double
//            tags of one offset group
//   Threads  1, 8 and 32 hosts with a connection each reading a day of
//            one-second history of 20 tags in hour windows at once
//   Crowd    200 connections open at once in one process, each read once;
//            descriptors, memory and handles each costs
//   Long     days of one-second history of 20 tags, one day per call, and
//            the resident peak while reading
//
// Sizes and parts come from the command line (ScaleOptions.h); the rest goes
// to Google Benchmark. scripts/bench-scale builds and runs it. With
// VERDANTA_BENCH_POSTGRES naming a running server's socket folder, every
// source lives on PostgreSQL instead (BenchSite.h).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>

#include "ConnectionCrowd.h"
#include "FreshProcess.h"
#include "HostThreads.h"
#include "LongReads.h"
#include "ScaleReporter.h"
#include "ScaleRun.h"
#include "ScaleSources.h"
#include "SiteOpen.h"
#include "WideReads.h"

int main(int argc, char** argv)
{
    using namespace scale_bench;
    try {
        if (RunRequestedMeasurement(argc, argv)) {
            return 0;
        }
        if (AsksForUsage(argc, argv)) {
            std::fputs(kScaleUsage, stdout);
            benchmark::Initialize(&argc, argv);  // prints its own options and ends the program
            return 0;
        }
        ScaleRun run(ScaleOptions::FromCommandLine(argc, argv));
        PrepareSources(run);
        if (run.Options().Runs("open")) {
            RegisterSiteOpen(run);
        }
        if (run.Options().Runs("wide")) {
            RegisterWideReads(run);
        }
        if (run.Options().Runs("threads")) {
            RegisterHostThreads(run);
        }
        if (run.Options().Runs("connections")) {
            RegisterConnectionCrowd(run);
        }
        if (run.Options().Runs("long")) {
            RegisterLongReads(run);
        }
        benchmark::Initialize(&argc, argv);
        ScaleReporter reporter(run.Plan());
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scale_bench: %s\n", error.what());
        return 1;
    }
}

/*
 * Generates the databases of the chosen parts into the site's folder and registers each with the
 * site in a fixed order (sites, wide, long). Each registration prints one line of a table whose
 * transfer column appears only on PostgreSQL.
 */
#include "ScaleSources.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "ScaleDatasets.h"
#include "ScaleRun.h"
#include "SiteOpen.h"

namespace scale_bench {

namespace {

void Add(ScaleRun& run, const std::string& name, const GeneratedDatabase& database)
{
    const auto started = std::chrono::steady_clock::now();
    run.Site().AddSource(name, database.path);
    // Only AddSource is timed here; the generation time comes from the database record.
    const double transfer = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%-12s %14lld %12.1f %10.1f", name.c_str(), static_cast<long long>(database.rows), database.seconds,
                database.bytes / (1024.0 * 1024.0));
    if (run.Site().OnPostgres()) {
        std::printf(" %14.1f", transfer);
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

void PrepareSources(ScaleRun& run)
{
    const ScaleOptions& options = run.Options();
    const std::string folder = run.Site().Folder() + "/";
    std::printf("back end %s, data in %s\n%-12s %14s %12s %10s%s\n", run.Site().BackEnd().c_str(),
                run.Site().Folder().c_str(), "source", "rows", "generate s", "MiB",
                run.Site().OnPostgres() ? "     transfer s" : "");
    if (options.Runs("open")) {
        for (const int paths : options.paths) {
            const std::string name = SiteSource(paths);
            Add(run, name, GenerateSite(folder + name + ".db", paths));
        }
    }
    if (options.Runs("wide")) {
        // Only one wide database is built, for the largest --wide-tags size.
        Add(run, "Wide", GenerateWide(folder + "Wide.db", options.wideTags.back()));
    }
    if (options.Runs("long") || options.Runs("threads") || options.Runs("connections")) {
        // Threads and connections read the long path too, so it is built for them with one day, or
        // with the largest --long-days size when the long part runs.
        const int days = options.Runs("long") ? options.longDays.back() : 1;
        Add(run, "Long", GenerateLong(folder + "Long.db", days));
    }
}

}  // namespace scale_bench

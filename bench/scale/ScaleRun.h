// What every part of one run shares: the options, the site with its data
// sources, the loaded adapter, the statements traced from the adapter for
// the bare loops, and the plan of the closing tables.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BenchSite.h"
#include "ScaleOptions.h"
#include "ScaleReporter.h"
#include "TesselLibrary.h"

namespace scale_bench {

class ScaleRun {
public:
    explicit ScaleRun(ScaleOptions options) : options_(std::move(options)) {}

    const ScaleOptions& Options() const { return options_; }
    BenchSite& Site() { return site_; }
    TesselLibrary& Library() { return library_; }
    ReportPlan& Plan() { return plan_; }

    // The statements recorded under `key`; the first call runs `record` on
    // the traced data source `source`Trace and keeps what the driver received.
    const std::vector<std::string>& Trace(const std::string& key, const std::string& source,
                                          const std::function<void(const std::string& tracedName)>& record);

    // Keeps statements recorded elsewhere under `key`.
    void KeepTrace(const std::string& key, std::vector<std::string> statements)
    {
        traces_[key] = std::move(statements);
    }

private:
    ScaleOptions options_;
    BenchSite site_;
    TesselLibrary library_;
    ReportPlan plan_;
    std::map<std::string, std::vector<std::string>> traces_;
};

}  // namespace scale_bench

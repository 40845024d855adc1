// The probe's commands. Each reads through an open Session and answers with
// a ResultTable, which main writes in the chosen format; configure is the
// exception that writes a configuration file instead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ResultTable.h"
#include "Session.h"
#include "SvgChart.h"
#include "TagSpec.h"

namespace tessel_probe {

// node, tag: every tag of every node, in the adapter's order.
ResultTable Browse(const Session& session);

// tag, value.
ResultTable ReadCurrent(const Session& session, const std::vector<TagSpec>& tags);

struct HistoryGrid {
    std::int32_t start = 0;
    std::int32_t interval = 0;
    std::uint32_t points = 1;
};

// A read of more rows than this runs in consecutive windows of this many.
constexpr std::uint32_t kHistoryWindowPoints = 100000;

// One call of a windowed read: its grid continues the previous window's.
struct HistoryWindow {
    std::int32_t start = 0;
    std::uint32_t points = 0;
};

// The windows of at most `windowPoints` rows that make up the grid, in
// order. Throws UsageError when a window would start later than the
// adapter's 32-bit times reach.
std::vector<HistoryWindow> HistoryWindows(const HistoryGrid& grid, std::uint32_t windowPoints);

// time, then one column per tag. The grid is read window by window, with
// `progress` told the rows read so far after each one.
ResultTable ReadHistory(const Session& session, const std::vector<TagSpec>& tags, const HistoryGrid& grid,
                        std::uint32_t windowPoints = kHistoryWindowPoints,
                        const std::function<void(std::uint64_t)>& progress = {});

// The same read handed over one window at a time: `window` gets a table of
// the columns and that window's rows, which it may take, and holds none of
// the earlier ones.
void ReadHistoryWindows(const Session& session, const std::vector<TagSpec>& tags, const HistoryGrid& grid,
                        std::uint32_t windowPoints, const std::function<void(ResultTable&)>& window);

// A history table as a chart: a column with numbers as a numeric panel, a
// column of texts only as a text band; `tags` names each column's node.
ChartData HistoryChart(const ResultTable& history, const std::vector<TagSpec>& tags, std::int32_t interval,
                       const std::string& title);

// Adds the batches active in the chart's time span on the nodes of its
// tags.
void AddChartBatches(const Session& session, ChartData& chart);

// tag, value: the batch's values, as known at `time` (the adapter's own
// clock when not given).
ResultTable ReadBatch(const Session& session, const std::vector<TagSpec>& tags, const std::string& batch,
                      std::optional<std::int32_t> time);

// "#", then one column per tag: the replicate values of each tag, averaged
// per replicate group for tags configured with GroupByReplicateID.
ResultTable ReadReplicates(const Session& session, const std::vector<TagSpec>& tags, const std::string& batch,
                           std::int32_t time);

// batch, start, end (empty while the batch runs); both empty when the
// batch is unknown.
ResultTable BatchTimes(const Session& session, const std::string& node, const std::string& batch,
                       std::int32_t time);

// batch, start, end for every batch active in [from, to].
ResultTable ActiveBatches(const Session& session, const std::string& node, std::int32_t from, std::int32_t to);

// One cell of tessel2_nodeGetActiveBatches: identifier, NUL, start, NUL, end.
// Throws ProbeError for a cell of another shape.
std::vector<Cell> ActiveBatchRow(const std::string& cell);

struct ConfigureRequest {
    std::string name;
    std::string dataSource;
    std::string userName;
    std::string password;
};

struct ConfigureResult {
    std::string path;       // of the configuration file
    std::int32_t logLevel;  // the file's LogLevel: the connection log's threshold
};

// Stores the data source, user name and password of connection `name` in
// its configuration file as the configuration dialog does, and returns the
// file's path and log level. Throws ProbeError for a refused name or a
// failed save.
ConfigureResult Configure(ConfigureRequest& request);

}  // namespace tessel_probe

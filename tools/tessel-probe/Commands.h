// The probe's commands. Each reads through an open Session and answers with
// a ResultTable, which main writes in the chosen format; configure is the
// exception that writes a configuration file instead.
#pragma once

#include <cstdint>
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

// time, then one column per tag.
ResultTable ReadHistory(const Session& session, const std::vector<TagSpec>& tags, const HistoryGrid& grid);

// The numeric columns of a history table as chart series (a column that
// holds only texts or empties is left out).
ChartData HistoryChart(const ResultTable& history, const std::string& title);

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

// Stores the data source, user name and password of connection `name` in
// its configuration file as the configuration dialog does, and returns the
// file's path. Throws ProbeError for a refused name or a failed save.
std::string Configure(ConfigureRequest& request);

}  // namespace tessel_probe

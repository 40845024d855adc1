// The reads of tag values: current, historical grid, batch and replicate.
#include <algorithm>
#include <iterator>
#include <limits>

#include "AdapterObjects.h"
#include "Commands.h"
#include "ProbeError.h"
#include "TimeText.h"

namespace tessel_probe {

namespace {

// Takes the vectors that one call handed out, so every one is freed.
std::vector<OwnedVector> Own(const AdapterLibrary& library, const std::vector<tessel2_vector>& handles)
{
    // Reserving first means emplace_back never reallocates while the vectors are being taken.
    std::vector<OwnedVector> owned;
    owned.reserve(handles.size());
    for (tessel2_vector handle : handles) {
        owned.emplace_back(library, handle);
    }
    return owned;
}

// tag, value: one row per tag from one vector of one cell per tag.
ResultTable TagValueTable(const std::vector<TagSpec>& tags, const std::vector<Cell>& cells)
{
    ResultTable table;
    table.columns = {"tag", "value"};
    const std::vector<std::string> labels = TagLabels(tags);
    for (size_t i = 0; i < labels.size(); ++i) {
        // A tag with no cell in the vector gets an empty Cell, so there is one row per tag even
        // when fewer cells come back.
        table.rows.push_back({labels[i], i < cells.size() ? cells[i] : Cell()});
    }
    return table;
}

// The adapter's calls take the count as 32 bits.
uint32_t Count(const std::vector<tessel2_tag>& handles) { return static_cast<uint32_t>(handles.size()); }

}  // namespace

ResultTable ReadCurrent(const Session& session, const std::vector<TagSpec>& tags)
{
    // FindTags throws for an unknown tag before anything is read; handle i belongs to tag i, so
    // cell i does too.
    const std::vector<tessel2_tag> handles = session.FindTags(tags);
    tessel2_vector values = 0;
    TESSEL_PROBE_CALL(session.Library(), tessel2_connectionReadCurrentData, session.Handle(), handles.data(),
                      Count(handles), &values);
    // Cells() is read before the temporary OwnedVector is destroyed at the end of the statement.
    return TagValueTable(tags, OwnedVector(session.Library(), values).Cells());
}

std::vector<HistoryWindow> HistoryWindows(const HistoryGrid& grid, std::uint32_t windowPoints)
{
    // A window size of 0 would never advance the loop.
    windowPoints = std::max<std::uint32_t>(windowPoints, 1);
    std::vector<HistoryWindow> windows;
    for (std::uint64_t first = 0; first < grid.points; first += windowPoints) {
        // Computed in 64 bits so that start plus offset cannot wrap; with start 0, interval 60 and
        // windows of 1000, the windows start at 0, 60000, 120000 and so on.
        const std::int64_t start =
            static_cast<std::int64_t>(grid.start) + static_cast<std::int64_t>(first) * grid.interval;
        if (start > std::numeric_limits<std::int32_t>::max()) {
            throw UsageError("the grid is read in windows of " + std::to_string(windowPoints) +
                             " points, and a window would start at " + FormatTime(start) +
                             ", after 2038-01-19 03:14:07 UTC, which the adapter cannot take; use fewer points or "
                             "a shorter interval");
        }
        // The last window takes what is left: 2500 points in windows of 1000 gives 1000, 1000 and
        // 500.
        windows.push_back(HistoryWindow{static_cast<std::int32_t>(start),
                                        static_cast<std::uint32_t>(
                                            std::min<std::uint64_t>(windowPoints, grid.points - first))});
    }
    return windows;
}

void ReadHistoryWindows(const Session& session, const std::vector<TagSpec>& tags, const HistoryGrid& grid,
                        std::uint32_t windowPoints, const std::function<void(ResultTable&)>& window)
{
    // The windows are worked out before the tags are looked up, so a grid beyond the adapter's
    // range fails first.
    const std::vector<HistoryWindow> windows = HistoryWindows(grid, windowPoints);
    const std::vector<tessel2_tag> handles = session.FindTags(tags);
    // One table is reused for every window: "time", then one column per tag label.
    ResultTable piece;
    piece.columns.push_back("time");
    for (const std::string& label : TagLabels(tags)) {
        piece.columns.push_back(label);
    }
    // The row count runs across all windows, so times continue from one window to the next; with
    // interval 60, the third row of the second window of 1000 is row 1002, at start + 60120.
    std::int64_t row = 0;
    for (const HistoryWindow& part : windows) {
        // One vector per point, each with one cell per tag, filled in by the call.
        std::vector<tessel2_vector> rows(part.points, 0);
        TESSEL_PROBE_CALL(session.Library(), tessel2_connectionReadHistoricalDataEx, session.Handle(),
                          handles.data(), Count(handles), part.start, grid.interval, part.points, rows.data());
        const std::vector<OwnedVector> owned = Own(session.Library(), rows);
        // Clearing before refilling means the callback sees only this window's rows, even when it
        // moved them out last time.
        piece.rows.clear();
        piece.rows.reserve(owned.size());
        for (const OwnedVector& vector : owned) {
            std::vector<Cell> cells{TimeValue{static_cast<std::int64_t>(grid.start) + row++ * grid.interval}};
            for (Cell& cell : vector.Cells()) {
                cells.push_back(std::move(cell));
            }
            piece.rows.push_back(std::move(cells));
        }
        // The callback gets a non-const table so it can move the rows out instead of copying them.
        window(piece);
    }
}

ResultTable ReadHistory(const Session& session, const std::vector<TagSpec>& tags, const HistoryGrid& grid,
                        std::uint32_t windowPoints, const std::function<void(std::uint64_t)>& progress)
{
    ResultTable table;
    table.rows.reserve(grid.points);
    // Reports 0 before the first read so the bar shows from the start.
    if (progress) progress(0);
    ReadHistoryWindows(session, tags, grid, windowPoints, [&](ResultTable& window) {
        // The columns are the same in every window; with zero points no window is read and the
        // table has no columns.
        table.columns = window.columns;
        std::move(window.rows.begin(), window.rows.end(), std::back_inserter(table.rows));
        if (progress) progress(table.rows.size());
    });
    return table;
}

ChartData HistoryChart(const ResultTable& history, const std::vector<TagSpec>& tags, std::int32_t interval,
                       const std::string& title)
{
    ChartData chart;
    chart.title = title;
    chart.interval = interval;
    for (const std::vector<Cell>& row : history.rows) {
        // Column 0 of every row is the TimeValue written by ReadHistoryWindows; std::get throws
        // for anything else.
        chart.times.push_back(std::get<TimeValue>(row.front()).seconds);
    }
    for (size_t c = 1; c < history.columns.size(); ++c) {
        // Column c holds tag c-1, because column 0 is the time.
        const std::string node = c - 1 < tags.size() ? tags[c - 1].node : std::string();
        ChartSeries numbers{history.columns[c], node, {}};
        ChartTextSeries texts{history.columns[c], node, {}};
        // Any float makes the column a numeric series, text is then shown as a gap; only text with
        // no number goes to the text series. For example, "on", "off" or empty gives text, 1.5
        // with "err" gives numbers, and an all-empty column counts as numeric.
        bool numeric = false;
        bool text = false;
        for (const std::vector<Cell>& row : history.rows) {
            const Cell empty;
            // A short row reads as an empty cell.
            const Cell& cell = c < row.size() ? row[c] : empty;
            const float* value = std::get_if<float>(&cell);
            const std::string* words = std::get_if<std::string>(&cell);
            numeric = numeric || value != nullptr;
            text = text || words != nullptr;
            numbers.values.push_back(value != nullptr ? std::optional<float>(*value) : std::nullopt);
            texts.values.push_back(words != nullptr ? std::optional<std::string>(*words) : std::nullopt);
        }
        if (text && !numeric) {
            chart.texts.push_back(std::move(texts));
        } else {
            chart.series.push_back(std::move(numbers));
        }
    }
    return chart;
}

void AddChartBatches(const Session& session, ChartData& chart)
{
    // With no times, there is no span to ask batches for.
    if (chart.times.empty()) return;
    // The chart's span: the grid's cells, the last one an interval long.
    const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    // Clamped to 0 through the largest 32-bit value, the range the span is passed in; times 1000
    // to 4000 with interval 60 give from 1000 and to 4060, and an interval of 0 or less counts as
    // 1.
    const std::int32_t from = static_cast<std::int32_t>(std::clamp<std::int64_t>(chart.times.front(), 0, limit));
    const std::int32_t to = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(chart.times.back() + std::max<std::int64_t>(chart.interval, 1), 0, limit));
    std::vector<std::string> nodes;
    for (const auto& series : chart.series) nodes.push_back(series.node);
    for (const auto& texts : chart.texts) nodes.push_back(texts.node);
    for (const std::string& node : nodes) {
        // batchNodes doubles as the record of nodes already asked, so several tags on one node
        // bring one query.
        if (std::find(chart.batchNodes.begin(), chart.batchNodes.end(), node) != chart.batchNodes.end()) continue;
        chart.batchNodes.push_back(node);
        for (const std::vector<Cell>& row : ActiveBatches(session, node, from, to).rows) {
            ChartBatch batch;
            batch.node = node;
            // ActiveBatches rows are read as name, start, end; std::get throws when the name is
            // not a string.
            batch.name = std::get<std::string>(row[0]);
            // A batch without a start has no place on the time axis.
            const TimeValue* start = std::get_if<TimeValue>(&row[1]);
            if (start == nullptr) continue;
            batch.start = start->seconds;
            // An end that is not a time leaves batch.end at its default.
            if (const TimeValue* end = std::get_if<TimeValue>(&row[2])) batch.end = end->seconds;
            chart.batches.push_back(std::move(batch));
        }
    }
}

ResultTable ReadBatch(const Session& session, const std::vector<TagSpec>& tags, const std::string& batch,
                      std::optional<std::int32_t> time)
{
    const std::vector<tessel2_tag> handles = session.FindTags(tags);
    tessel2_vector values = 0;
    // With a time, the call that takes a time is used; without one, the call without it.
    if (time) {
        TESSEL_PROBE_CALL(session.Library(), tessel2_connectionReadBatchDataEx, session.Handle(), handles.data(),
                          Count(handles), batch.c_str(), *time, &values);
    } else {
        TESSEL_PROBE_CALL(session.Library(), tessel2_connectionReadBatchData, session.Handle(), handles.data(),
                          Count(handles), batch.c_str(), &values);
    }
    return TagValueTable(tags, OwnedVector(session.Library(), values).Cells());
}

ResultTable ReadReplicates(const Session& session, const std::vector<TagSpec>& tags, const std::string& batch,
                           std::int32_t time)
{
    const std::vector<tessel2_tag> handles = session.FindTags(tags);
    // One vector per tag, holding that tag's replicates; the vectors can differ in length.
    std::vector<tessel2_vector> vectors(handles.size(), 0);
    TESSEL_PROBE_CALL(session.Library(), tessel2_connectionReadDiscreteData, session.Handle(), handles.data(),
                      Count(handles), batch.c_str(), time, vectors.data());
    const std::vector<OwnedVector> owned = Own(session.Library(), vectors);

    std::vector<std::vector<Cell>> columns;
    // The longest vector sets the row count, and shorter columns are filled with empty cells.
    size_t longest = 0;
    for (const OwnedVector& vector : owned) {
        columns.push_back(vector.Cells());
        longest = std::max(longest, columns.back().size());
    }
    ResultTable table;
    table.columns.push_back("#");
    for (const std::string& label : TagLabels(tags)) {
        table.columns.push_back(label);
    }
    for (size_t r = 0; r < longest; ++r) {
        // The first column numbers the replicates from 1, held as a float cell.
        std::vector<Cell> row{static_cast<float>(r + 1)};
        for (const std::vector<Cell>& column : columns) {
            row.push_back(r < column.size() ? column[r] : Cell());
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace tessel_probe

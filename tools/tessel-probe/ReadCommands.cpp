// The reads of tag values: current, historical grid, batch and replicate.
#include "AdapterObjects.h"
#include "Commands.h"

namespace tessel_probe {

namespace {

// Takes the vectors that one call handed out, so every one is freed.
std::vector<OwnedVector> Own(const AdapterLibrary& library, const std::vector<tessel2_vector>& handles)
{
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
        table.rows.push_back({labels[i], i < cells.size() ? cells[i] : Cell()});
    }
    return table;
}

uint32_t Count(const std::vector<tessel2_tag>& handles) { return static_cast<uint32_t>(handles.size()); }

}  // namespace

ResultTable ReadCurrent(const Session& session, const std::vector<TagSpec>& tags)
{
    const std::vector<tessel2_tag> handles = session.FindTags(tags);
    tessel2_vector values = 0;
    TESSEL_PROBE_CALL(session.Library(), tessel2_connectionReadCurrentData, session.Handle(), handles.data(),
                      Count(handles), &values);
    return TagValueTable(tags, OwnedVector(session.Library(), values).Cells());
}

ResultTable ReadHistory(const Session& session, const std::vector<TagSpec>& tags, const HistoryGrid& grid)
{
    const std::vector<tessel2_tag> handles = session.FindTags(tags);
    std::vector<tessel2_vector> rows(grid.points, 0);
    TESSEL_PROBE_CALL(session.Library(), tessel2_connectionReadHistoricalDataEx, session.Handle(), handles.data(),
                      Count(handles), grid.start, grid.interval, grid.points, rows.data());
    const std::vector<OwnedVector> owned = Own(session.Library(), rows);

    ResultTable table;
    table.columns.push_back("time");
    for (const std::string& label : TagLabels(tags)) {
        table.columns.push_back(label);
    }
    for (uint32_t r = 0; r < grid.points; ++r) {
        std::vector<Cell> row{TimeValue{static_cast<std::int64_t>(grid.start) +
                                        static_cast<std::int64_t>(r) * grid.interval}};
        for (Cell& cell : owned[r].Cells()) {
            row.push_back(std::move(cell));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

ChartData HistoryChart(const ResultTable& history, const std::string& title)
{
    ChartData chart;
    chart.title = title;
    for (const std::vector<Cell>& row : history.rows) {
        chart.times.push_back(std::get<TimeValue>(row.front()).seconds);
    }
    for (size_t c = 1; c < history.columns.size(); ++c) {
        ChartSeries series{history.columns[c], {}};
        bool numeric = false;
        bool text = false;
        for (const std::vector<Cell>& row : history.rows) {
            const float* value = c < row.size() ? std::get_if<float>(&row[c]) : nullptr;
            numeric = numeric || value != nullptr;
            text = text || (c < row.size() && std::holds_alternative<std::string>(row[c]));
            series.values.push_back(value != nullptr ? std::optional<float>(*value) : std::nullopt);
        }
        if (numeric || !text) {
            chart.series.push_back(std::move(series));
        }
    }
    return chart;
}

ResultTable ReadBatch(const Session& session, const std::vector<TagSpec>& tags, const std::string& batch,
                      std::optional<std::int32_t> time)
{
    const std::vector<tessel2_tag> handles = session.FindTags(tags);
    tessel2_vector values = 0;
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
    std::vector<tessel2_vector> vectors(handles.size(), 0);
    TESSEL_PROBE_CALL(session.Library(), tessel2_connectionReadDiscreteData, session.Handle(), handles.data(),
                      Count(handles), batch.c_str(), time, vectors.data());
    const std::vector<OwnedVector> owned = Own(session.Library(), vectors);

    std::vector<std::vector<Cell>> columns;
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
        std::vector<Cell> row{static_cast<float>(r + 1)};
        for (const std::vector<Cell>& column : columns) {
            row.push_back(r < column.size() ? column[r] : Cell());
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace tessel_probe

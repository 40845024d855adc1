// A chart of a historical read as a stand-alone SVG document.
//
// The adapter's grid holds each value from one grid time to the next
// (sample and hold), so row i is drawn as the cell from t(i) to t(i+1), the
// last one lasting one interval: numeric tags as step lines, one panel each
// with its own value axis (tags rarely share a unit), text tags as a band of
// labelled segments. An empty cell is a marked gap, never zero and never
// bridged. With batches, each node's active batches are named in a lane
// above the panels and shaded behind the panels of that node's tags. All
// share the time axis at the bottom, in local time with the zone's offset,
// and both offsets where the window crosses a change of the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel_probe {

struct ChartSeries {
    std::string label;
    std::string node;                          // whose batches shade the panel
    std::vector<std::optional<float>> values;  // one per grid time
};

struct ChartTextSeries {
    std::string label;
    std::string node;
    std::vector<std::optional<std::string>> values;
};

struct ChartBatch {
    std::string node;
    std::string name;
    std::int64_t start = 0;
    std::optional<std::int64_t> end;  // empty while the batch runs
};

struct ChartData {
    std::string title;
    std::vector<std::int64_t> times;  // the grid: start, start + interval, ...
    std::int64_t interval = 0;
    std::vector<ChartSeries> series;
    std::vector<ChartTextSeries> texts;
    // The nodes whose active batches were read (one lane each, also when
    // none was active), and those batches.
    std::vector<std::string> batchNodes;
    std::vector<ChartBatch> batches;
};

// Throws ProbeError when there is no tag to draw or no grid time.
std::string RenderSvgChart(const ChartData& data);

// "Nice" tick values (steps of 1, 2 or 5 times a power of ten) that cover
// [low, high] with about `wanted` ticks.
std::vector<double> ValueTicks(double low, double high, int wanted);

// Tick times at whole local minutes, hours or days, about `wanted` of them,
// inside [first, last]; hours and days stay whole across a change of the
// clock's offset.
std::vector<std::int64_t> TimeTicks(std::int64_t first, std::int64_t last, int wanted);

// Every instant in (first, last] at which the local zone's offset changes.
std::vector<std::int64_t> OffsetChanges(std::int64_t first, std::int64_t last);

}  // namespace tessel_probe

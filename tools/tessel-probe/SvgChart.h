// A line chart of a historical read as a stand-alone SVG document: one panel
// per numeric tag, stacked, each with its own value axis (tags rarely share a
// unit), all sharing the time axis at the bottom. A missing value breaks the
// line rather than bridging the gap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel_probe {

struct ChartSeries {
    std::string label;
    std::vector<std::optional<float>> values;  // one per time
};

struct ChartData {
    std::string title;
    std::vector<std::int64_t> times;
    std::vector<ChartSeries> series;
};

// Throws ProbeError when there is no series or fewer than one time.
std::string RenderSvgChart(const ChartData& data);

// "Nice" tick values (steps of 1, 2 or 5 times a power of ten) that cover
// [low, high] with about `wanted` ticks.
std::vector<double> ValueTicks(double low, double high, int wanted);

// Tick times at whole local minutes, hours or days, about `wanted` of them,
// inside [first, last].
std::vector<std::int64_t> TimeTicks(std::int64_t first, std::int64_t last, int wanted);

}  // namespace tessel_probe

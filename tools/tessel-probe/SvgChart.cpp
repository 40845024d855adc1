#include "SvgChart.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sstream>

#include "ProbeError.h"
#include "ResultTable.h"
#include "TimeText.h"

namespace tessel_probe {

namespace {

constexpr double kWidth = 960;
constexpr double kLeft = 80;
constexpr double kRight = 24;
constexpr double kTop = 48;
constexpr double kPanelHeight = 170;
constexpr double kPanelGap = 44;
constexpr double kBottom = 56;
const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf", "#8c564b"};

std::string Xml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters are not allowed in XML 1.0 text.
            out += (static_cast<unsigned char>(c) < 0x20 && c != '\t') ? ' ' : c;
        }
    }
    return out;
}

std::string Number(double value)
{
    std::ostringstream out;
    out.precision(6);
    out << value;
    return out.str();
}

std::string Coordinate(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The label of a tick: the clock time, with the date when the chart spans
// more than a day or the tick falls on midnight.
std::string TimeLabel(std::int64_t seconds, bool withDate)
{
    const std::time_t clock = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&clock, &local);
    char text[32];
    std::strftime(text, sizeof text, withDate ? "%m-%d %H:%M" : "%H:%M", &local);
    return text;
}

}  // namespace

std::vector<double> ValueTicks(double low, double high, int wanted)
{
    if (!(high > low)) {
        return {low};
    }
    const double rough = (high - low) / std::max(wanted, 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    // Counted in whole steps, so that rounding does not pile up.
    std::vector<double> ticks;
    for (double index = std::ceil(low / step - 1e-9); index * step <= high + step * 1e-9; index += 1) {
        ticks.push_back(index * step);
    }
    return ticks;
}

std::vector<std::int64_t> TimeTicks(std::int64_t first, std::int64_t last, int wanted)
{
    static const std::int64_t steps[] = {1,    5,     10,    30,    60,    120,   300,   600,    900,   1800,
                                         3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800, 2592000};
    const std::int64_t span = std::max<std::int64_t>(last - first, 1);
    std::int64_t step = steps[sizeof steps / sizeof steps[0] - 1];
    for (std::int64_t candidate : steps) {
        if (span / candidate <= wanted) {
            step = candidate;
            break;
        }
    }
    // Align to the local clock: a tick every 6 h falls on 00:00, 06:00, ...
    const std::time_t clock = static_cast<std::time_t>(first);
    std::tm local{};
    localtime_r(&clock, &local);
    const std::int64_t offset = local.tm_gmtoff;
    std::int64_t tick = ((first + offset) / step) * step - offset;
    if (tick < first) tick += step;
    std::vector<std::int64_t> ticks;
    for (; tick <= last; tick += step) {
        ticks.push_back(tick);
    }
    return ticks;
}

std::string RenderSvgChart(const ChartData& data)
{
    if (data.series.empty() || data.times.empty()) {
        throw ProbeError("a chart needs at least one numeric tag and one point");
    }
    const std::int64_t first = data.times.front();
    const std::int64_t last = std::max(data.times.back(), first + 1);
    const double plotWidth = kWidth - kLeft - kRight;
    const double height = kTop + data.series.size() * (kPanelHeight + kPanelGap) - kPanelGap + kBottom;
    const auto x = [&](std::int64_t t) {
        return kLeft + plotWidth * static_cast<double>(t - first) / static_cast<double>(last - first);
    };
    const std::vector<std::int64_t> timeTicks = TimeTicks(first, last, 8);
    const bool withDate = last - first > 86400;

    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << Coordinate(height)
        << "\" viewBox=\"0 0 " << kWidth << " " << Coordinate(height)
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << kLeft << "\" y=\"28\" font-size=\"16\" font-weight=\"bold\">" << Xml(data.title)
        << "</text>\n";

    for (size_t s = 0; s < data.series.size(); ++s) {
        const ChartSeries& series = data.series[s];
        const double top = kTop + s * (kPanelHeight + kPanelGap);
        const double bottom = top + kPanelHeight;
        double low = INFINITY, high = -INFINITY;
        for (const auto& value : series.values) {
            if (value && std::isfinite(*value)) {
                low = std::min(low, static_cast<double>(*value));
                high = std::max(high, static_cast<double>(*value));
            }
        }
        const bool hasValues = low <= high;
        if (!hasValues) {
            low = 0;
            high = 1;
        } else if (high - low < 1e-9) {
            low -= 1;
            high += 1;
        } else {
            const double margin = (high - low) * 0.05;
            low -= margin;
            high += margin;
        }
        const auto y = [&](double v) { return bottom - kPanelHeight * (v - low) / (high - low); };
        const char* colour = kColours[s % (sizeof kColours / sizeof kColours[0])];

        svg << "<g class=\"panel\">\n"
            << "<text x=\"" << kLeft << "\" y=\"" << Coordinate(top - 8) << "\" font-weight=\"bold\" fill=\"" << colour
            << "\">" << Xml(series.label) << (hasValues ? "" : " (no values)") << "</text>\n"
            << "<rect x=\"" << kLeft << "\" y=\"" << Coordinate(top) << "\" width=\"" << Coordinate(plotWidth)
            << "\" height=\"" << kPanelHeight << "\" fill=\"none\" stroke=\"#888\"/>\n";
        for (double tick : ValueTicks(low, high, 5)) {
            svg << "<line x1=\"" << kLeft << "\" x2=\"" << Coordinate(kLeft + plotWidth) << "\" y1=\""
                << Coordinate(y(tick)) << "\" y2=\"" << Coordinate(y(tick)) << "\" stroke=\"#eee\"/>\n"
                << "<text x=\"" << (kLeft - 6) << "\" y=\"" << Coordinate(y(tick) + 4) << "\" text-anchor=\"end\">"
                << Number(tick) << "</text>\n";
        }
        for (std::int64_t tick : timeTicks) {
            svg << "<line x1=\"" << Coordinate(x(tick)) << "\" x2=\"" << Coordinate(x(tick)) << "\" y1=\""
                << Coordinate(top) << "\" y2=\"" << Coordinate(bottom) << "\" stroke=\"#eee\"/>\n";
        }
        // One path; a missing value starts a new stroke after it.
        std::string path;
        bool drawing = false;
        for (size_t i = 0; i < data.times.size() && i < series.values.size(); ++i) {
            const auto& value = series.values[i];
            if (!value || !std::isfinite(*value)) {
                drawing = false;
                continue;
            }
            path += (drawing ? " L" : " M") + Coordinate(x(data.times[i])) + " " + Coordinate(y(*value));
            drawing = true;
        }
        if (!path.empty()) {
            svg << "<path d=\"" << path.substr(1) << "\" fill=\"none\" stroke=\"" << colour
                << "\" stroke-width=\"1.5\"/>\n";
        }
        svg << "</g>\n";
    }

    const double axis = kTop + data.series.size() * (kPanelHeight + kPanelGap) - kPanelGap;
    for (std::int64_t tick : timeTicks) {
        svg << "<text x=\"" << Coordinate(x(tick)) << "\" y=\"" << Coordinate(axis + 16)
            << "\" text-anchor=\"middle\">" << Xml(TimeLabel(tick, withDate)) << "</text>\n";
    }
    svg << "<text x=\"" << Coordinate(kLeft + plotWidth / 2) << "\" y=\"" << Coordinate(axis + 40)
        << "\" text-anchor=\"middle\">local time, " << Xml(FormatTime(first)) << " to "
        << Xml(FormatTime(data.times.back())) << "</text>\n"
        << "</svg>\n";
    return svg.str();
}

}  // namespace tessel_probe

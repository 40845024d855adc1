// The probe's chart, read back from its SVG text: step lines that hold each
// grid value across its cell, hatched gaps for empty cells, text tags as
// bands of labelled segments, batches shaded and named, a layout in which
// nothing overlaps, and a time axis that names the zone's offsets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>

#include "ProbeError.h"
#include "SvgChart.h"
#include "support/TestFolder.h"

namespace {

using namespace tessel_probe;

// One element of the SVG: its name, attributes and (for <text>) its text.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;

    const std::string& operator[](const std::string& attribute) const
    {
        static const std::string none;
        const auto found = attributes.find(attribute);
        return found == attributes.end() ? none : found->second;
    }
    double Number(const std::string& attribute) const { return std::stod((*this)[attribute]); }
};

// The elements of `svg` (in document order) of that name and class.
std::vector<Element> Find(const std::string& svg, const std::string& name, const std::string& cssClass = "")
{
    std::vector<Element> found;
    const std::regex element("<" + name + "((?:\\s+[\\w-]+=\"[^\"]*\")*)\\s*(/?)>");
    const std::regex attribute("([\\w-]+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
        Element e{name, {}, {}};
        const std::string attributes = (*it)[1];
        for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
             a != std::sregex_iterator(); ++a) {
            e.attributes[(*a)[1]] = (*a)[2];
        }
        if ((*it)[2] != "/") {
            const size_t open = static_cast<size_t>(it->position() + it->length());
            const size_t close = svg.find('<', open);
            e.text = svg.substr(open, close - open);
        }
        if (cssClass.empty() || e["class"] == cssClass) found.push_back(std::move(e));
    }
    return found;
}

// The part of the SVG inside the group <g class="..." data-...="key">.
std::string Group(const std::string& svg, const std::string& cssClass, const std::string& attribute,
                  const std::string& key)
{
    const std::string open = "<g class=\"" + cssClass + "\" " + attribute + "=\"" + key + "\"";
    const size_t start = svg.find(open);
    if (start == std::string::npos) return std::string();
    // Groups nest one level at most (segments and batches in their band).
    size_t depth = 0;
    for (size_t at = start; at < svg.size(); ++at) {
        if (svg.compare(at, 2, "<g") == 0) ++depth;
        if (svg.compare(at, 4, "</g>") == 0 && --depth == 0) return svg.substr(start, at + 4 - start);
    }
    return std::string();
}

// 07:00 CET on 1 March 2024, a grid of 15-minute cells.
constexpr std::int64_t kSeven = 1709272800;
constexpr std::int64_t kQuarter = 900;

ChartData Grid(size_t cells)
{
    ChartData chart;
    chart.title = "Demo";
    chart.interval = kQuarter;
    for (size_t i = 0; i < cells; ++i) chart.times.push_back(kSeven + static_cast<std::int64_t>(i) * kQuarter);
    return chart;
}

class Chart : public ::testing::Test {
protected:
    Chart() : zone_("CET-1CEST,M3.5.0,M10.5.0/3") {}

private:
    tessel::testing::ScopedTimeZone zone_;
};

TEST_F(Chart, StepsHoldEachValueAcrossItsCellAndEmptyCellsAreHatchedGaps)
{
    // The plot runs from x 80 to 936; the heights of the steps are checked
    // against the value axis that the panel's frame spans.
    struct Case {
        std::vector<std::optional<float>> values;
        std::string path;                             // with Y0, Y1, ... for the values' heights
        std::vector<float> heights;                   // the values behind Y0, Y1, ...
        std::vector<std::pair<double, double>> gaps;  // x and width of each hatched gap
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        // Held, changed, cut by an empty cell, resumed: the fall at the
        // third grid time is a vertical step there, not a slope before it.
        {{36.8f, 36.8f, 37.0f, std::nullopt, 24.5f},
         "M 80.0 Y0 H 422.4 V Y1 H 593.6 M 764.8 Y2 H 936.0",
         {36.8f, 37.0f, 24.5f},
         {{593.6, 171.2}}},
        // Empty at the start and a NaN inside: gaps, not zeros.
        {{std::nullopt, 5.0f, nan, 6.0f},
         "M 294.0 Y0 H 508.0 M 722.0 Y1 H 936.0",
         {5.0f, 6.0f},
         {{80.0, 214.0}, {508.0, 214.0}}},
        // One value all along: one stroke across the whole span.
        {{7.0f, 7.0f, 7.0f, 7.0f}, "M 80.0 Y0 H 936.0", {7.0f}, {}},
    };
    for (const Case& c : cases) {
        ChartData chart = Grid(c.values.size());
        chart.series.push_back({"Temperature", "U1", c.values});
        const std::string svg = RenderSvgChart(chart);
        const std::vector<Element> frames = Find(svg, "rect", "frame");
        const std::vector<Element> paths = Find(svg, "path", "steps");
        ASSERT_EQ(frames.size(), 1u);
        ASSERT_EQ(paths.size(), 1u);

        // The values' heights as the value axis puts them: the range of the
        // values with 5 % to spare (or +-1 around a single value).
        float low = *std::min_element(c.heights.begin(), c.heights.end());
        float high = *std::max_element(c.heights.begin(), c.heights.end());
        double bottomValue = high > low ? low - (high - low) * 0.05 : low - 1.0;
        double topValue = high > low ? high + (high - low) * 0.05 : high + 1.0;
        const double bottom = frames[0].Number("y") + frames[0].Number("height");
        std::string pattern = c.path;
        for (size_t i = 0; i < c.heights.size(); ++i) {
            pattern = std::regex_replace(pattern, std::regex("Y" + std::to_string(i)), "([0-9.]+)");
        }
        std::smatch match;
        const std::string d = paths[0]["d"];
        ASSERT_TRUE(std::regex_match(d, match, std::regex(pattern))) << d;
        for (size_t i = 0; i < c.heights.size(); ++i) {
            const double expected =
                bottom - frames[0].Number("height") * (c.heights[i] - bottomValue) / (topValue - bottomValue);
            EXPECT_NEAR(std::stod(match[i + 1]), expected, 0.051) << d;
        }

        const std::vector<Element> gaps = Find(svg, "rect", "gap");
        ASSERT_EQ(gaps.size(), c.gaps.size()) << d;
        for (size_t g = 0; g < gaps.size(); ++g) {
            EXPECT_DOUBLE_EQ(gaps[g].Number("x"), c.gaps[g].first);
            EXPECT_DOUBLE_EQ(gaps[g].Number("width"), c.gaps[g].second);
            EXPECT_EQ(gaps[g]["y"], frames[0]["y"]);
            EXPECT_EQ(gaps[g]["fill"], "url(#gap)");
        }
    }
}

TEST_F(Chart, TextTagsAreBandsOfLabelledSegmentsOnTheTimeAxis)
{
    ChartData chart = Grid(8);
    chart.series.push_back({"Temperature", "U1", {37.f, 37.f, 37.f, 37.f, 24.f, 24.f, 24.f, 24.f}});
    chart.texts.push_back({"Phase", "U1",
                           {std::string("Production"), std::string("Production"), std::string("Production"),
                            std::string("Harvest"), std::nullopt, std::string("Idle"), std::string("Idle"),
                            std::string("Idle")}});
    const std::string svg = RenderSvgChart(chart);
    const std::string band = Group(svg, "band", "data-tag", "Phase");
    ASSERT_FALSE(band.empty()) << svg;
    EXPECT_EQ(Find(band, "text", "label").at(0).text, "Phase");
    EXPECT_TRUE(Find(band, "path").empty()) << "a text tag is no line";
    EXPECT_EQ(Find(svg, "path", "steps").size(), 1u);

    // Cells are 107 wide from x 80: one segment per run of one text.
    struct Segment {
        std::string label;
        double x;
        double width;
    };
    const Segment expected[] = {{"Production", 80.0, 321.0}, {"Harvest", 401.0, 107.0}, {"Idle", 615.0, 321.0}};
    const std::vector<Element> spans = Find(band, "rect", "segment-span");
    ASSERT_EQ(spans.size(), std::size(expected));
    for (size_t s = 0; s < spans.size(); ++s) {
        const std::string segment = Group(band, "segment", "data-label", expected[s].label);
        ASSERT_FALSE(segment.empty()) << expected[s].label;
        EXPECT_DOUBLE_EQ(spans[s].Number("x"), expected[s].x) << expected[s].label;
        EXPECT_DOUBLE_EQ(spans[s].Number("width"), expected[s].width) << expected[s].label;
        // The visible label, centred in its own segment.
        const std::vector<Element> labels = Find(segment, "text");
        ASSERT_EQ(labels.size(), 1u) << expected[s].label;
        EXPECT_EQ(labels[0].text, expected[s].label);
        EXPECT_DOUBLE_EQ(labels[0].Number("x"), expected[s].x + expected[s].width / 2);
    }
    // The empty cell between Harvest and Idle.
    const std::vector<Element> gaps = Find(band, "rect", "gap");
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_DOUBLE_EQ(gaps[0].Number("x"), 508.0);
    EXPECT_DOUBLE_EQ(gaps[0].Number("width"), 107.0);
    // Two texts alike never look different; two different ones do.
    EXPECT_NE(spans[0]["fill"], spans[1]["fill"]);
    EXPECT_NE(spans[1]["fill"], spans[2]["fill"]);
}

TEST_F(Chart, ActiveBatchesAreShadedBehindTheirNodesTagsAndNamed)
{
    // Eight cells: 07:00 to 09:00, x 80 to 936, 107 per quarter hour.
    ChartData chart = Grid(8);
    chart.series.push_back({"U1/Temperature", "U1", std::vector<std::optional<float>>(8, 37.f)});
    chart.series.push_back({"U2/Temperature", "U2", std::vector<std::optional<float>>(8, 36.f)});
    chart.batchNodes = {"U1", "U2"};
    chart.batches = {
        {"U1", "U1-B0001", kSeven - 3600, kSeven + 2 * kQuarter},  // began before the window
        {"U1", "U1-B0002", kSeven + 5 * kQuarter, std::nullopt},   // still running
        {"U1", "U1-B0000", kSeven - 7200, kSeven - 3600},          // over before it: not drawn
        {"U2", "U2-B0001", kSeven + kQuarter, kSeven + 3 * kQuarter},
    };
    const std::string svg = RenderSvgChart(chart);

    struct Shade {
        std::string panel;
        std::string batch;
        double x;
        double width;
    };
    const Shade expected[] = {{"U1/Temperature", "U1-B0001", 80.0, 214.0},
                              {"U1/Temperature", "U1-B0002", 615.0, 321.0},
                              {"U2/Temperature", "U2-B0001", 187.0, 214.0}};
    for (const std::string panel : {"U1/Temperature", "U2/Temperature"}) {
        const std::string group = Group(svg, "panel", "data-tag", panel);
        const std::vector<Element> shades = Find(group, "rect", "batch-shade");
        const Element frame = Find(group, "rect", "frame").at(0);
        std::vector<Shade> seen;
        for (const Element& shade : shades) {
            seen.push_back({panel, shade["data-batch"], shade.Number("x"), shade.Number("width")});
            EXPECT_EQ(shade["y"], frame["y"]);
            EXPECT_EQ(shade["height"], frame["height"]);
        }
        std::vector<Shade> wanted;
        for (const Shade& s : expected) {
            if (s.panel == panel) wanted.push_back(s);
        }
        ASSERT_EQ(seen.size(), wanted.size()) << panel;
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].batch, wanted[i].batch);
            EXPECT_DOUBLE_EQ(seen[i].x, wanted[i].x) << seen[i].batch;
            EXPECT_DOUBLE_EQ(seen[i].width, wanted[i].width) << seen[i].batch;
        }
    }

    // One lane per node, each batch named in it.
    const std::string lane = Group(svg, "batches", "data-node", "U1");
    EXPECT_EQ(Find(lane, "text", "label").at(0).text, "Batches of U1");
    for (const std::string name : {"U1-B0001", "U1-B0002"}) {
        const std::string batch = Group(lane, "batch", "data-batch", name);
        ASSERT_FALSE(batch.empty()) << name;
        EXPECT_EQ(Find(batch, "text").at(0).text, name);
    }
    EXPECT_NE(Group(lane, "batch", "data-batch", "U1-B0002").find("(running)"), std::string::npos);
    EXPECT_TRUE(Group(lane, "batch", "data-batch", "U1-B0000").empty());
    EXPECT_FALSE(Group(Group(svg, "batches", "data-node", "U2"), "batch", "data-batch", "U2-B0001").empty());

    // A node without batches in the window says so.
    chart.batches.resize(3);
    const std::string none = RenderSvgChart(chart);
    EXPECT_EQ(Find(Group(none, "batches", "data-node", "U2"), "text", "label").at(0).text,
              "Batches of U2 (none active)");
    EXPECT_TRUE(Find(Group(none, "panel", "data-tag", "U2/Temperature"), "rect", "batch-shade").empty());
}

TEST_F(Chart, TitleLabelsAndBoxesNeverOverlap)
{
    ChartData chart = Grid(16);
    // A title too long for one line, and labels that are long too.
    chart.title = "Demo: 16 points from 2024-03-01T07:00:00+01:00 every 15m, Imports:\\Kovane\\Unit1 and "
                  "Imports:\\Kovane\\Unit2, a title that needs more than one line";
    chart.series.push_back({"Temperature [degC]", "U1", std::vector<std::optional<float>>(16, 37.f)});
    chart.series.push_back({"Dissolved Oxygen (% of saturation)", "U1", std::vector<std::optional<float>>(16, 40.f)});
    chart.texts.push_back({"Phase", "U1", std::vector<std::optional<std::string>>(16, std::string("Growth"))});
    chart.batchNodes = {"U1"};
    chart.batches = {{"U1", "U1-B0001", kSeven, kSeven + 3600}};
    const std::string svg = RenderSvgChart(chart);

    // Vertical extents: a text from its ascent (its size above the
    // baseline) to its descent, a box from top to bottom.
    struct Extent {
        std::string what;
        double top;
        double bottom;
    };
    std::vector<Extent> extents;
    const std::vector<Element> titles = Find(svg, "text", "title");
    ASSERT_GE(titles.size(), 2u) << "the long title wraps";
    for (const Element& text : titles) {
        extents.push_back({"title " + text.text, text.Number("y") - text.Number("font-size"),
                           text.Number("y") + 0.3 * text.Number("font-size")});
    }
    for (const Element& text : Find(svg, "text", "label")) {
        extents.push_back({"label " + text.text, text.Number("y") - text.Number("font-size"),
                           text.Number("y") + 0.3 * text.Number("font-size")});
    }
    for (const Element& frame : Find(svg, "rect", "frame")) {
        extents.push_back({"box at " + frame["y"], frame.Number("y"), frame.Number("y") + frame.Number("height")});
    }
    EXPECT_EQ(extents.size(), titles.size() + 4 + 4);
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.top < b.top; });
    for (size_t i = 1; i < extents.size(); ++i) {
        EXPECT_LE(extents[i - 1].bottom, extents[i].top) << extents[i - 1].what << " runs into " << extents[i].what;
    }
    EXPECT_GT(extents.front().top, 0.0);
    // The time axis under the last box, all inside the picture.
    const double height = Find(svg, "svg").at(0).Number("height");
    for (const Element& tick : Find(svg, "text", "tick")) {
        EXPECT_GT(tick.Number("y") - 12, extents.back().bottom);
    }
    for (const Element& caption : Find(svg, "text", "caption")) {
        EXPECT_LT(caption.Number("y"), height);
    }
    // Every title line fits the width of the plot.
    for (const Element& text : titles) {
        EXPECT_LE(text.text.size() * 16 * 0.62, 960 - 80 - 24) << text.text;
    }
}

TEST_F(Chart, TheTimeAxisShowsLocalTimeWithTheZonesOffset)
{
    ChartData chart = Grid(16);
    chart.series.push_back({"Temperature", "U1", std::vector<std::optional<float>>(16, 37.f)});
    const std::string svg = RenderSvgChart(chart);
    std::vector<std::string> ticks;
    for (const Element& tick : Find(svg, "text", "tick")) ticks.push_back(tick.text);
    EXPECT_EQ(ticks, (std::vector<std::string>{"07:00", "07:30", "08:00", "08:30", "09:00", "09:30", "10:00",
                                               "10:30", "11:00"}));
    const std::vector<Element> offsets = Find(svg, "text", "offset");
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0].text, "UTC+01:00 (CET)");
    EXPECT_TRUE(Find(svg, "line", "offset-change").empty());
}

// The daylight-saving tests run in the zone database's Europe/Berlin, as a
// user's machine has it.
class DaylightSaving : public ::testing::Test {
protected:
    DaylightSaving() : zone_("Europe/Berlin") {}

private:
    tessel::testing::ScopedTimeZone zone_;
};

TEST_F(DaylightSaving, AReadAcrossAChangeOfTheClockLabelsBothOffsets)
{
    struct Case {
        std::int64_t start;  // local midnight, six hourly cells after it
        std::vector<std::string> ticks;
        std::int64_t change;
        std::vector<std::string> offsets;
    };
    const Case cases[] = {
        // 31 March 2024: 02:00 CET becomes 03:00 CEST; 02:00 never shows.
        {1711839600,
         {"00:00", "01:00", "03:00", "04:00", "05:00", "06:00", "07:00"},
         1711846800,
         {"UTC+01:00 (CET)", "UTC+02:00 (CEST) from 03:00"}},
        // 27 October 2024: 03:00 CEST becomes 02:00 CET; 02:00 comes twice.
        {1729980000,
         {"00:00", "01:00", "02:00", "03:00", "04:00", "05:00"},
         1729990800,
         {"UTC+02:00 (CEST)", "UTC+01:00 (CET) from 02:00"}},
    };
    for (const Case& c : cases) {
        ChartData chart;
        chart.interval = 3600;
        for (int i = 0; i < 6; ++i) chart.times.push_back(c.start + i * 3600);
        chart.series.push_back({"Temperature", "U1", std::vector<std::optional<float>>(6, 20.f)});
        const std::string svg = RenderSvgChart(chart);

        std::vector<std::string> ticks;
        for (const Element& tick : Find(svg, "text", "tick")) {
            ticks.push_back(tick.text);
            // Each tick stands where its instant is: whole hours from the start.
            const double hours = (tick.Number("x") - 80.0) / (856.0 / 6);
            EXPECT_NEAR(hours, std::round(hours), 1e-3) << tick.text;
        }
        EXPECT_EQ(ticks, c.ticks);
        std::vector<std::string> offsets;
        for (const Element& offset : Find(svg, "text", "offset")) offsets.push_back(offset.text);
        EXPECT_EQ(offsets, c.offsets);
        const std::vector<Element> lines = Find(svg, "line", "offset-change");
        ASSERT_EQ(lines.size(), 1u);
        const double changeX = 80.0 + 856.0 * static_cast<double>(c.change - c.start) / (6 * 3600);
        EXPECT_DOUBLE_EQ(lines[0].Number("x1"), std::round(changeX * 10) / 10);
        EXPECT_EQ(OffsetChanges(c.start, c.start + 6 * 3600), std::vector<std::int64_t>{c.change});
    }
}

TEST_F(DaylightSaving, TicksOfWholeHoursStayOnTheLocalClock)
{
    // 30 March 00:00 CET to 1 April 00:00 CEST: a tick every 6 hours, on
    // 00:00, 06:00, 12:00 and 18:00 on both sides of the change.
    const std::vector<std::int64_t> ticks = TimeTicks(1711753200, 1711922400, 8);
    ASSERT_EQ(ticks.size(), 9u);
    for (std::int64_t tick : ticks) {
        const std::time_t clock = static_cast<std::time_t>(tick);
        std::tm local{};
        localtime_r(&clock, &local);
        EXPECT_EQ(local.tm_hour % 6, 0) << tick;
        EXPECT_EQ(local.tm_min, 0) << tick;
    }
}

}  // namespace

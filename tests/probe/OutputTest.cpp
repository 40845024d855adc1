// The probe's output: the three table formats, numbers and times in them,
// the active-batch cells, the log excerpts and the SVG chart.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <regex>

#include "Commands.h"
#include "LogFiles.h"
#include "ProbeError.h"
#include "ResultTable.h"
#include "SvgChart.h"

namespace {

using namespace tessel_probe;

// The suite sets a Central European zone with summer time once, so ISO times in these tests show
// the +01:00 winter offset.
class Output : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }

    // Every kind of cell, and the texts that need care in each format.
    static ResultTable Sample()
    {
        // The three rows lie 900 s apart. Each row has a time, and one of them has an empty number
        // (monostate), a text needing quoting and escaping, and an empty text.
        ResultTable table;
        table.columns = {"time", "Temperature", "Phase"};
        table.rows.push_back({TimeValue{1709272800}, 36.8f, std::string("Growth")});
        table.rows.push_back({TimeValue{1709273700}, std::monostate(), std::string("a, \"b\"\nc")});
        table.rows.push_back({TimeValue{1709274600}, -1234.5f, std::monostate()});
        return table;
    }
};

TEST(NumberTexts, ShortestTextThatReadsBackAsTheSameFloat)
{
    // Each text is the shortest one that reads back as the same float. For example, 1/3 needs
    // eight digits ("0.33333334"), 10 has no decimal point, and 1e20 takes exponent form.
    const std::pair<float, const char*> cases[] = {{36.8f, "36.8"},       {0.1f, "0.1"},   {10.0f, "10"},
                                                   {-1234.5f, "-1234.5"}, {1e20f, "1e+20"}, {0.0f, "0"},
                                                   {1.0f / 3.0f, "0.33333334"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(NumberText(value), text);
        // Reading the text back with strtof must give exactly the same float, so the round trip is
        // checked as well as the text.
        EXPECT_EQ(std::strtof(NumberText(value).c_str(), nullptr), value);
    }
}

TEST_F(Output, AlignedTableLinesUpAndEscapesLineBreaks)
{
    // Column width is the widest cell after escaping. The Phase column is 9 wide because "a,
    // \"b\"\\nc" is nine characters once the line break becomes backslash-n. Numbers are
    // right-aligned, texts left-aligned, an empty cell shows "-", and columns are separated by two
    // spaces.
    EXPECT_EQ(FormatAligned(Sample(), TimeStyle::Iso),
              "time                       Temperature  Phase\n"
              "-------------------------  -----------  ---------\n"
              "2024-03-01T07:00:00+01:00         36.8  Growth\n"
              "2024-03-01T07:15:00+01:00            -  a, \"b\"\\nc\n"
              "2024-03-01T07:30:00+01:00      -1234.5  -\n");
}

TEST_F(Output, AlignedTableBlanksARepeatedGroupCell)
{
    ResultTable table;
    table.columns = {"node", "tag"};
    // With column 0 grouped, a cell equal to the one above it is blanked, so the second "U1"
    // prints as spaces while "U2" stays.
    table.groupedColumn = 0;
    table.rows = {{std::string("U1"), std::string("T")}, {std::string("U1"), std::string("pH")},
                  {std::string("U2"), std::string("T")}};
    EXPECT_EQ(FormatAligned(table, TimeStyle::Iso), "node  tag\n----  ---\nU1    T\n      pH\nU2    T\n");
}

TEST_F(Output, CsvQuotesWhatNeedsQuotingAndLeavesEmptyCellsEmpty)
{
    // CSV lines end in CRLF and an empty cell is left with nothing in it. A text with a comma,
    // quote or line break is wrapped in quotes, with each quote doubled and the inner line break
    // kept as is.
    EXPECT_EQ(FormatCsv(Sample(), TimeStyle::Epoch),
              "time,Temperature,Phase\r\n"
              "1709272800,36.8,Growth\r\n"
              "1709273700,,\"a, \"\"b\"\"\nc\"\r\n"
              "1709274600,-1234.5,\r\n");
}

TEST_F(Output, JsonKeepsColumnOrderTypesAndNulls)
{
    // ordered_json keeps the keys in column order, so the dump compares against "time",
    // "Temperature", "Phase" in that sequence.
    const nlohmann::ordered_json rows = nlohmann::ordered_json::parse(FormatJson(Sample(), TimeStyle::Iso));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].dump(), R"({"time":"2024-03-01T07:00:00+01:00","Temperature":36.8,"Phase":"Growth"})");
    EXPECT_TRUE(rows[1]["Temperature"].is_null());
    EXPECT_EQ(rows[1]["Phase"], "a, \"b\"\nc");
    EXPECT_EQ(rows[2]["Temperature"], -1234.5);
    // With TimeStyle::Epoch the time is a JSON number, not a text.
    EXPECT_EQ(nlohmann::json::parse(FormatJson(Sample(), TimeStyle::Epoch))[2]["time"], 1709274600);
}

TEST_F(Output, JsonReplacesBytesThatAreNotUtf8)
{
    ResultTable table;
    table.columns = {"v"};
    table.rows = {{std::string("ok \xff end")}};
    // The byte that is not valid UTF-8 is replaced by the replacement character, so the output
    // still parses as JSON.
    EXPECT_EQ(nlohmann::json::parse(FormatJson(table, TimeStyle::Iso))[0]["v"], "ok \xEF\xBF\xBD end");
}

TEST_F(Output, CsvAndJsonWrittenInPiecesAreTheWholeTablesText)
{
    // However the rows are split into windows (an empty one included), the
    // pieces make the same text as the whole table.
    const ResultTable whole = Sample();
    ResultTable none = whole;
    none.rows.clear();
    for (const std::vector<std::size_t>& split :
         std::vector<std::vector<std::size_t>>{{3}, {1, 2}, {2, 0, 1}, {1, 1, 1}, {0}}) {
        // The {0} split stands for a table with no rows at all, so it uses the row-less copy.
        const bool empty = split == std::vector<std::size_t>{0};
        const ResultTable& table = empty ? none : whole;
        std::string csv = FormatCsvHeading(table.columns);
        std::string json;
        std::size_t first = 0;
        for (const std::size_t count : split) {
            ResultTable piece;
            piece.columns = table.columns;
            piece.rows.assign(table.rows.begin() + static_cast<std::ptrdiff_t>(first),
                              table.rows.begin() + static_cast<std::ptrdiff_t>(first + count));
            csv += FormatCsvRows(piece, TimeStyle::Iso);
            // The flag marks the first piece, so only that piece opens the array. An empty piece
            // in the middle, as in {2, 0, 1}, passes false and adds nothing.
            json += FormatJsonRows(piece, TimeStyle::Epoch, first == 0);
            first += count;
        }
        // The flag tells whether any row was written. For the {0} split it is false, so the end
        // closes an empty array.
        json += FormatJsonEnd(first > 0);
        EXPECT_EQ(csv, FormatCsv(table, TimeStyle::Iso)) << split.size();
        // The pieced JSON must equal its own two-space-indented dump plus a newline, so the pieces
        // produce exactly that layout.
        EXPECT_EQ(json, nlohmann::ordered_json::parse(json).dump(2) + "\n") << split.size();
        EXPECT_EQ(json, FormatJson(table, TimeStyle::Epoch)) << split.size();
    }
}

TEST(ActiveBatchCells, ThreeFieldsWithMinusOneForNoEnd)
{
    using namespace std::string_literals;
    // The row is three NUL-separated fields: id, start and end. An end of "-1" becomes an empty
    // cell rather than a time.
    EXPECT_EQ(ActiveBatchRow("B1\0"s "100\0"s "200"), (std::vector<Cell>{"B1"s, TimeValue{100}, TimeValue{200}}));
    EXPECT_EQ(ActiveBatchRow("U1-B0001\0"s "1709251200\0"s "-1"),
              (std::vector<Cell>{"U1-B0001"s, TimeValue{1709251200}, Cell()}));
    // Each of these is refused: one field, two fields, a non-numeric start, and an empty end
    // field.
    for (const std::string& bad : {"B1"s, "B1\0"s "100"s, "B1\0"s "x\0"s "1"s, "B1\0"s "1\0"s ""s}) {
        EXPECT_THROW(ActiveBatchRow(bad), ProbeError);
    }
}

TEST(LogExcerpts, OnlyErrorAndCriticalEntriesWithTheirWholeMessage)
{
    const std::string log =
        "[2024-03-01 07:00:00.001+01:00] [TID:7] [Information]\nOpenDBConnection: Connecting...\n\n"
        "[2024-03-01 07:00:00.002+01:00] [TID:7] [Error]\nOffsetGroup::ReadCurrentData Exception caught: "
        "[HY000] boom\nsecond line\n\n"
        "[2024-03-01 07:00:00.003+01:00] [TID:7] [Debug]\n[not a header\n\n"
        "[2024-03-01 07:00:00.004+01:00] [TID:8] [Critical]\nlast\n\n";
    // Only Error and Critical entries are kept, with their message lines joined by a newline. The
    // Debug entry's "[not a header" line does not start an entry, and the Critical entry after it
    // is still found.
    EXPECT_EQ(FailureMessages(log),
              (std::vector<std::string>{"OffsetGroup::ReadCurrentData Exception caught: [HY000] boom\nsecond line",
                                        "last"}));
}

TEST(ChartTicks, NiceValuesAndWholeClockTimes)
{
    // A tolerance is needed because decimal steps such as 0.1 are not exact in a double.
    const auto near = [](const std::vector<double>& ticks, const std::vector<double>& expected) {
        ASSERT_EQ(ticks.size(), expected.size());
        for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], expected[i], 1e-9) << i;
    };
    near(ValueTicks(6.8, 7.25, 5), {6.8, 6.9, 7.0, 7.1, 7.2});
    near(ValueTicks(0, 95, 5), {0, 20, 40, 60, 80});
    // The range ends at ±0.3 are not multiples of the 0.2 step, so ticks run only from -0.2 to
    // 0.2.
    near(ValueTicks(-0.3, 0.3, 3), {-0.2, 0, 0.2});
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    // 07:00 to 10:45 local: a tick every 30 minutes on the half hour.
    const std::vector<std::int64_t> ticks = TimeTicks(1709272800, 1709286300, 8);
    ASSERT_EQ(ticks.size(), 8u);
    EXPECT_EQ(ticks.front(), 1709272800);
    EXPECT_EQ(ticks[1] - ticks[0], 1800);
}

TEST_F(Output, ChartEscapesItsTextsAndHasOnePanelPerNumericTag)
{
    ChartData chart;
    chart.title = "Demo <test> & more";
    chart.interval = 900;
    chart.times = {1709272800, 1709273700, 1709274600, 1709275500};
    // The nullopt is a missing sample. In the chart it becomes a gap in the Temperature line.
    chart.series.push_back({"Temperature", "U1", {36.8f, std::nullopt, 37.0f, 37.1f}});
    chart.series.push_back({"pH", "U1", {7.0f, 7.1f, 7.2f, 7.3f}});
    chart.texts.push_back({"Phase \"A\" & B", "U1", {std::string("<Growth>"), std::nullopt, std::nullopt, std::nullopt}});
    const std::string svg = RenderSvgChart(chart);
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_NE(svg.find("Demo &lt;test&gt; &amp; more"), std::string::npos);
    EXPECT_NE(svg.find(">Temperature<"), std::string::npos);
    EXPECT_NE(svg.find(">pH<"), std::string::npos);
    EXPECT_NE(svg.find("data-tag=\"Phase &quot;A&quot; &amp; B\""), std::string::npos);
    EXPECT_NE(svg.find("data-label=\"&lt;Growth&gt;\""), std::string::npos);
    EXPECT_NE(svg.find(">07:00<"), std::string::npos);
    std::smatch match;
    std::vector<std::string> paths;
    // The loop collects the "d" attribute of each path with class "steps", one per numeric series.
    for (auto it = svg.cbegin(); std::regex_search(it, svg.cend(), match, std::regex("<path class=\"steps\" d=\"([^\"]*)\"")); it = match[0].second) {
        paths.push_back(match[1]);
    }
    ASSERT_EQ(paths.size(), 2u);
    const auto count = [](const std::string& text, char c) { return std::count(text.begin(), text.end(), c); };
    // pH's four values give one stroke with three vertical moves, one per step to the next value.
    EXPECT_EQ(count(paths[0], 'M'), 2);  // the gap starts a second stroke
    EXPECT_EQ(count(paths[1], 'M'), 1);
    EXPECT_EQ(count(paths[1], 'V'), 3);
    EXPECT_EQ(count(paths[0] + paths[1], 'L'), 0) << "no slopes";
    // A chart with no data is refused rather than drawn empty.
    EXPECT_THROW(RenderSvgChart(ChartData{}), ProbeError);
}

}  // namespace

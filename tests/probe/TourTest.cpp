// The demo's probe commands, end to end: scripts/demo-prepare makes the demo
// database, its DSN and connection "Demo" exactly as the demo does; then every
// command of the demo's tour runs with --format json, and its key values are
// compared with what the database itself holds, queried here with SQLite
// directly. Times run in a zone one hour east of UTC, so a time taken or
// shown in the wrong zone moves every value.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>

#include "ProbeProcess.h"
#include "TimeText.h"
#include "support/TestFolder.h"

namespace {

using namespace tessel_probe_test;
using nlohmann::json;
using Words = std::vector<std::string>;

// The words of a tour line: bare words and 'single-quoted' words, as the
// tour file promises.
Words SplitWords(const std::string& line)
{
    // Follows the same splitting rules as a plain word list. It throws on an unclosed quote, and
    // on a double quote, backslash, dollar sign or backtick outside single quotes, so a tour line
    // beyond these rules stops the test instead of being split wrongly.
    Words words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside single quotes every character is kept as it is, so a quoted node path with
        // backslashes passes.
        if (c == '\'') {
            const size_t close = line.find('\'', i + 1);
            if (close == std::string::npos) throw std::runtime_error("unclosed quote: " + line);
            word += line.substr(i + 1, close - i - 1);
            i = close;
            inWord = true;
        } else if (c == ' ') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            if (c == '"' || c == '\\' || c == '$' || c == '`') throw std::runtime_error("unexpected shell text: " + line);
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// The tags of a read: the positionals after the connection.
Words Positionals(const Words& words);
// Drops the first positional, which is the connection. For example, current Demo A B --node N
// gives the positionals Demo, A, B and the tags A, B. Needs at least one positional.
Words Tags(const Words& words)
{
    const Words positionals = Positionals(words);
    return Words(positionals.begin() + 1, positionals.end());
}

// Returns the word right after the first occurrence of name. It returns an empty string when name
// is absent or is the last word.
std::string Option(const Words& words, const std::string& name)
{
    const auto found = std::find(words.begin(), words.end(), name);
    return found != words.end() && found + 1 != words.end() ? *(found + 1) : std::string();
}

// The words after the subcommand that are not options or option values:
// the connection, then the tags (or the node).
Words Positionals(const Words& words)
{
    // Starts at index 1 to skip the subcommand. Each word beginning with -- is treated as an
    // option followed by a value, and both are skipped.
    Words positionals;
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i].rfind("--", 0) == 0) {
            ++i;
        } else {
            positionals.push_back(words[i]);
        }
    }
    return positionals;
}

// "2024-03-01T07:00:00+01:00" or "2024-03-01T07:00" as the database's
// wall-clock text "2024-03-01 07:00:00".
std::string WallClock(std::string text)
{
    // Keeps the first 19 characters, which drops any offset. A 16-character minute text gets :00
    // appended, and the T at index 10 becomes a space. For example, 2024-03-01T07:00 becomes
    // 2024-03-01 07:00:00, while a date-only text of 10 characters comes back unchanged.
    text = text.substr(0, 19);
    if (text.size() == 16) text += ":00";
    if (text.size() > 10) text[10] = ' ';
    return text;
}

class Database {
public:
    explicit Database(const std::string& path)
    {
        // The database is opened read-only, so the checks cannot change the data the probe reads.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot open " + path);
        }
    }
    ~Database() { sqlite3_close(db_); }

    // Every row of a query, each column as text (NULL as an absent value).
    std::vector<std::vector<std::optional<std::string>>> Rows(const std::string& sql, const Words& parameters) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        // Binds each parameter as text to ?1, ?2 and so on, in order. SQLITE_TRANSIENT makes
        // SQLite take its own copy of each one.
        for (size_t i = 0; i < parameters.size(); ++i) {
            sqlite3_bind_text(statement, static_cast<int>(i + 1), parameters[i].c_str(), -1, SQLITE_TRANSIENT);
        }
        std::vector<std::vector<std::optional<std::string>>> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::optional<std::string>> row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                // sqlite3_column_text returns null for SQL NULL, which becomes nullopt; numbers
                // come back in their text form.
                const unsigned char* text = sqlite3_column_text(statement, c);
                row.push_back(text != nullptr ? std::optional<std::string>(reinterpret_cast<const char*>(text))
                                              : std::nullopt);
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return rows;
    }

    // Returns the first column of the first row. It gives nullopt both when there is no row and
    // when that column is NULL.
    std::optional<std::string> One(const std::string& sql, const Words& parameters) const
    {
        const auto rows = Rows(sql, parameters);
        return rows.empty() ? std::nullopt : rows.front().front();
    }

    // A tag missing from the properties table reads as ?, which matches neither double nor string.
    std::string DataType(const std::string& node, const std::string& tag) const
    {
        return One("SELECT DATA_TYPE FROM AG_PARAMETER_PROPERTIES WHERE AG_PATH=?1 AND PARAMETER=?2", {node, tag})
            .value_or("?");
    }

private:
    sqlite3* db_ = nullptr;
};

// A value of the probe's JSON against the database's text of it: numbers as
// the adapter's 32-bit floats, texts as they are.
void ExpectValue(const json& value, const std::optional<std::string>& expected, const std::string& what)
{
    // A missing database value must be JSON null. A JSON number is compared as a float within 4
    // ULPs against the database text read with stof. Any other JSON value must equal the text
    // exactly.
    if (!expected) {
        EXPECT_TRUE(value.is_null()) << what << ": " << value;
    } else if (value.is_number()) {
        EXPECT_FLOAT_EQ(value.get<float>(), std::stof(*expected)) << what;
    } else {
        EXPECT_EQ(value, *expected) << what;
    }
}

class Tour : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
        // TZ is set before demo-prepare runs, so the script and every probe child inherit the
        // zone; tzset makes this process read it too.
        folder_ = std::make_unique<tessel::testing::TemporaryFolder>();
        ApplyExports(RunScript("demo-prepare", {TESSEL_BUILD_DIR, folder_->Path().string(), "--days", "3"}));
        // The demo database written by demo-prepare, which the checks query directly.
        database_ = std::make_unique<Database>((folder_->Path() / "odbc" / "verdanta-demo.db").string());
    }
    static void TearDownTestSuite()
    {
        // The database is closed before the folder that holds its file is removed.
        database_.reset();
        folder_.reset();
    }

    // The tour's commands with {out} filled in.
    static std::vector<Words> Commands()
    {
        std::vector<Words> commands;
        std::istringstream lines(tessel::testing::ReadFile(TESSEL_TOUR_FILE));
        std::string line;
        while (std::getline(lines, line)) {
            // Skips empty lines, # comments and lines starting with "> ".
            if (line.empty() || line[0] == '#' || line.rfind("> ", 0) == 0) continue;
            // Replaces every {out} in the line with the suite folder, so the tour's output files
            // land there.
            for (std::string::size_type at; (at = line.find("{out}")) != std::string::npos;) {
                line.replace(at, 5, folder_->Path().string());
            }
            commands.push_back(SplitWords(line));
        }
        return commands;
    }

    static json Run(Words words)
    {
        words.push_back("--format");
        words.push_back("json");
        // The probe is asked for JSON output so that the checks can read fields by name.
        const ProbeRun run = RunProbe(words);
        EXPECT_EQ(run.exitCode, 0) << words[0] << ": " << run.err;
        // A failed run is recorded as a test failure and yields an empty array, so the check that
        // follows sees no rows instead of parsing error output.
        return run.exitCode == 0 ? json::parse(run.out) : json::array();
    }

    void CheckBrowse(const json& rows);
    void CheckCurrent(const Words& words, const json& rows);
    void CheckHistory(const Words& words, const json& rows);
    void CheckActiveBatches(const Words& words, const json& rows);
    void CheckBatchTimes(const Words& words, const json& rows);
    void CheckBatch(const Words& words, const json& rows);
    void CheckReplicate(const Words& words, const json& rows);

    static const Database& Db() { return *database_; }

    static std::unique_ptr<tessel::testing::TemporaryFolder> folder_;
    static std::unique_ptr<Database> database_;
};

std::unique_ptr<tessel::testing::TemporaryFolder> Tour::folder_;
std::unique_ptr<Database> Tour::database_;

// The fields of batches that demo-prepare configures.
constexpr char kStartField[] = "Parameter Set Date";
constexpr char kStopField[] = "Batch End";

void Tour::CheckBrowse(const json& rows)
{
    // Compares sets of node and tag pairs, so the order and any duplicates in the probe's output
    // don't matter.
    std::set<std::pair<std::string, std::string>> shown;
    for (const json& row : rows) shown.emplace(row["node"], row["tag"]);
    std::set<std::pair<std::string, std::string>> expected;
    // Expected pairs are the tags of nodes whose manifest marks them both valid and shared.
    for (const auto& row : Db().Rows("SELECT p.AG_PATH, p.PARAMETER FROM AG_PARAMETER_PROPERTIES p JOIN AG_MANIFEST m "
                                     "ON m.AG_PATH = p.AG_PATH WHERE m.IS_VALID = 1 AND m.IS_SHARED = 1",
                                     {})) {
        expected.emplace(*row[0], *row[1]);
    }
    EXPECT_EQ(shown, expected);
    // Fixes the pair count of the demo data at 57.
    EXPECT_EQ(expected.size(), 3u * 19u);
}

void Tour::CheckCurrent(const Words& words, const json& rows)
{
    // "Current" is the value at the latest end timestamp of the parameter
    // (its "_End Timestamp" companion); all numeric tags of a request follow
    // the last numeric one.
    const std::string node = Option(words, "--node");
    // lastNumeric is the last tag, in request order, whose type is double. For example, with tags
    // A (double), S (string) and B (double), it is B: A and B are both looked up at B's latest end
    // timestamp, and S at its own.
    const Words tags = Tags(words);
    std::string lastNumeric;
    for (const std::string& tag : tags) {
        if (Db().DataType(node, tag) == "double") lastNumeric = tag;
    }
    ASSERT_EQ(rows.size(), tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(rows[i]["tag"], tags[i]);
        // A tag whose type is neither string nor double takes the numeric path.
        const bool text = Db().DataType(node, tags[i]) == "string";
        const std::string endOf = text ? tags[i] : lastNumeric;
        // The expected value is the AG_C_DATA value at exactly the newest DATE_VALUE of the
        // companion parameter named by ?3; ?1 serves both the outer and the inner query.
        ExpectValue(rows[i]["value"],
                    Db().One(std::string("SELECT ") + (text ? "TEXT_VALUE" : "NUMBER_VALUE") +
                                 " FROM AG_C_DATA WHERE AG_PATH=?1 AND PARAMETER=?2 AND TIME=(SELECT MAX(DATE_VALUE) "
                                 "FROM AG_D_DATA WHERE AG_PATH=?1 AND PARAMETER=?3)",
                             {node, tags[i], endOf + "_End Timestamp"}),
                    tags[i]);
    }
}

void Tour::CheckHistory(const Words& words, const json& rows)
{
    const std::string node = Option(words, "--node");
    const Words tags = Tags(words);
    // The interval in seconds, since it is added below as "+N seconds".
    const std::int32_t interval = tessel_probe::ParseInterval(Option(words, "--interval"));
    // The probe must return exactly one row per requested point.
    ASSERT_EQ(rows.size(), std::stoul(Option(words, "--points")));
    for (size_t r = 0; r < rows.size(); ++r) {
        // Row r is expected at start plus r times interval, computed with SQLite's datetime. For
        // example, a start of 2024-03-01T06:00 and an interval of 15m give 06:45:00 for r = 3.
        const std::string expectedTime = *Db().One("SELECT datetime(?1, ?2)",
                                                   {WallClock(Option(words, "--start")),
                                                    "+" + std::to_string(r * interval) + " seconds"});
        const std::string time = rows[r]["time"];
        ASSERT_EQ(WallClock(time), expectedTime) << r;
        // Every time shown must end in +01:00, the offset of the test's zone.
        EXPECT_EQ(time.substr(19), "+01:00");
        for (const std::string& tag : tags) {
            const std::string column = Db().DataType(node, tag) == "string" ? "TEXT_VALUE" : "NUMBER_VALUE";
            // The expected value is the last sample at or before the grid time, so values hold
            // between samples. A grid time before the first sample gives nullopt, and the JSON
            // value must then be null.
            ExpectValue(rows[r][tag],
                        Db().One("SELECT " + column + " FROM AG_C_DATA WHERE AG_PATH=?1 AND PARAMETER=?2 AND TIME <= ?3 "
                                 "ORDER BY TIME DESC LIMIT 1", {node, tag, expectedTime}),
                        tag + " at " + expectedTime);
        }
    }
    // The chart: one step line per numeric tag, each labelled, and a band
    // per text tag with one segment per run of one text.
    const std::string svg = tessel::testing::ReadFile(Option(words, "--svg"));
    ASSERT_FALSE(svg.empty());
    size_t numeric = 0;
    size_t text = 0;
    for (const std::string& tag : tags) {
        if (Db().DataType(node, tag) == "double") {
            ++numeric;
            // A numeric tag counts as labelled when its name is the whole text of some element in
            // the chart.
            EXPECT_NE(svg.find(">" + tag + "<"), std::string::npos) << tag;
            continue;
        }
        ++text;
        const size_t band = svg.find("<g class=\"band\" data-tag=\"" + tag + "\">");
        ASSERT_NE(band, std::string::npos) << tag;
        // The band text runs from the band's opening g up to the next frame rect. If no frame
        // follows, find returns npos and substr takes the rest of the chart.
        const std::string bandText = svg.substr(band, svg.find("<rect class=\"frame\"", band) - band);
        std::vector<std::string> runs;
        for (const json& row : rows) {
            // runs merges consecutive equal texts and skips cells that are not strings. For
            // example, Heat, Heat, null, Hold, Heat gives Heat, Hold, Heat.
            if (row[tag].is_string() && (runs.empty() || runs.back() != row[tag])) runs.push_back(row[tag]);
        }
        std::vector<std::string> segments;
        const std::regex segment("<g class=\"segment\" data-label=\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(bandText.begin(), bandText.end(), segment); it != std::sregex_iterator();
             ++it) {
            segments.push_back((*it)[1]);
        }
        EXPECT_EQ(segments, runs) << tag;
        EXPECT_GE(runs.size(), 3u) << "the demo's window shows the phase change";
    }
    size_t paths = 0;
    // Counts the <path elements. Their number must equal the number of numeric tags, one line per
    // tag and no other path in the chart.
    for (size_t at = svg.find("<path "); at != std::string::npos; at = svg.find("<path ", at + 1)) ++paths;
    EXPECT_EQ(paths, numeric);
    EXPECT_GT(numeric, 0u);
    EXPECT_GT(text, 0u);

    // With --batches, the batches active in the chart's span (the grid's
    // cells, the last one an interval long), named in their lane.
    if (std::find(words.begin(), words.end(), "--batches") != words.end()) {
        const std::string start = WallClock(Option(words, "--start"));
        // end is start plus points times interval, so the last cell is a full interval long. For
        // example, 32 points at 15m end 8 hours after the start.
        const std::string end = *Db().One("SELECT datetime(?1, ?2)",
                                          {start, "+" + std::to_string(rows.size() * interval) + " seconds"});
        // A batch counts as active when it started at or before end and its end field is NULL or
        // at or after start. Batches come in order of their start.
        const auto active = Db().Rows(
            "SELECT s.PS_NAME FROM AG_D_DATA s JOIN AG_D_DATA e ON e.AG_PATH = s.AG_PATH AND e.PS_NAME = s.PS_NAME AND "
            "e.PARAMETER = ?2 WHERE s.AG_PATH = ?1 AND s.PARAMETER = ?3 AND s.DATE_VALUE <= ?4 AND (e.DATE_VALUE IS "
            "NULL OR e.DATE_VALUE >= ?5) ORDER BY s.DATE_VALUE",
            {node, kStopField, kStartField, end, start});
        std::vector<std::string> expected;
        for (const auto& row : active) expected.push_back(*row[0]);
        std::vector<std::string> named;
        const std::regex batch("<g class=\"batch\" data-batch=\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), batch); it != std::sregex_iterator(); ++it) {
            named.push_back((*it)[1]);
        }
        // The chart must name the same batches in the same order as their start times.
        EXPECT_EQ(named, expected);
        EXPECT_GE(expected.size(), 2u) << "the demo's window shows two batches";
        for (const std::string& name : expected) {
            // Each active batch also needs a shade element that carries its name.
            EXPECT_TRUE(std::regex_search(svg, std::regex("class=\"batch-shade\"[^>]* data-batch=\"" + name + "\"")))
                << name;
        }
    }
}

void Tour::CheckActiveBatches(const Words& words, const json& rows)
{
    const Words positionals = Positionals(words);
    // positionals[1] is the node, the word after the connection. The window runs from --from to
    // --to, both as wall-clock text, with the same activity rule as the history chart.
    const auto expected = Db().Rows(
        "SELECT s.PS_NAME, s.DATE_VALUE, e.DATE_VALUE FROM AG_D_DATA s JOIN AG_D_DATA e ON e.AG_PATH = s.AG_PATH AND "
        "e.PS_NAME = s.PS_NAME AND e.PARAMETER = ?2 WHERE s.AG_PATH = ?1 AND s.PARAMETER = ?3 AND s.DATE_VALUE <= ?4 "
        "AND (e.DATE_VALUE IS NULL OR e.DATE_VALUE >= ?5) ORDER BY s.DATE_VALUE",
        {positionals[1], kStopField, kStartField, WallClock(Option(words, "--to")), WallClock(Option(words, "--from"))});
    ASSERT_EQ(rows.size(), expected.size());
    EXPECT_GE(rows.size(), 2u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]["batch"], *expected[i][0]);
        EXPECT_EQ(WallClock(rows[i]["start"]), *expected[i][1]);
        // An open batch has a NULL end in the database and must show a null end in the JSON.
        if (expected[i][2]) {
            EXPECT_EQ(WallClock(rows[i]["end"]), *expected[i][2]);
        } else {
            EXPECT_TRUE(rows[i]["end"].is_null());
        }
    }
}

void Tour::CheckBatchTimes(const Words& words, const json& rows)
{
    const std::string node = Positionals(words)[1];
    const std::string batch = Option(words, "--batch");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["batch"], batch);
    const auto field = [&](const char* parameter) {
        return Db().One("SELECT DATE_VALUE FROM AG_D_DATA WHERE AG_PATH=?1 AND PS_NAME=?2 AND PARAMETER=?3",
                        {node, batch, parameter});
    };
    // value() throws if the batch lacks either field, and gtest reports that as a failure of the
    // test.
    EXPECT_EQ(WallClock(rows[0]["start"]), field(kStartField).value());
    EXPECT_EQ(WallClock(rows[0]["end"]), field(kStopField).value());
}

void Tour::CheckBatch(const Words& words, const json& rows)
{
    const std::string node = Option(words, "--node");
    const std::string batch = Option(words, "--batch");
    const Words tags = Tags(words);
    ASSERT_EQ(rows.size(), tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        const std::string type = Db().DataType(node, tags[i]);
        const std::string kind = *Db().One(
            "SELECT PARAMETER_TYPE FROM AG_PARAMETER_PROPERTIES WHERE AG_PATH=?1 AND PARAMETER=?2", {node, tags[i]});
        std::optional<std::string> expected;
        // A tag of type C is taken from the sampled data at offset 0. Any other tag comes from the
        // batch's row in AG_D_DATA, with the column chosen by data type.
        if (kind == "C") {
            // A continuous tag gives the batch's first sample.
            expected = Db().One("SELECT NUMBER_VALUE FROM AG_C_DATA WHERE AG_PATH=?1 AND PARAMETER=?2 AND PS_NAME=?3 "
                                "AND OFFSET=0", {node, tags[i], batch});
        } else {
            // Date values are compared as text, since ExpectValue compares any non-number exactly.
            const std::string column = type == "string" ? "TEXT_VALUE" : type == "date" ? "DATE_VALUE" : "NUMBER_VALUE";
            expected = Db().One("SELECT " + column + " FROM AG_D_DATA WHERE AG_PATH=?1 AND PARAMETER=?2 AND PS_NAME=?3",
                                {node, tags[i], batch});
        }
        EXPECT_EQ(rows[i]["tag"], tags[i]);
        ASSERT_TRUE(expected.has_value()) << tags[i];
        ExpectValue(rows[i]["value"], expected, tags[i]);
    }
}

void Tour::CheckReplicate(const Words& words, const json& rows)
{
    const std::string node = Option(words, "--node");
    const std::string batch = Option(words, "--batch");
    const Words tags = Tags(words);
    for (const std::string& tag : tags) {
        // Groups the replicate rows by id and averages each group. CAST orders the ids as numbers,
        // so 10 comes after 9 and not after 1.
        const auto averages = Db().Rows("SELECT AVG(NUMBER_VALUE) FROM AG_R_DATA WHERE AG_PATH=?1 AND PARAMETER=?2 "
                                        "AND PS_NAME=?3 GROUP BY REPLICATE_ID ORDER BY CAST(REPLICATE_ID AS INT)",
                                        {node, tag, batch});
        ASSERT_EQ(rows.size(), averages.size()) << tag;
        EXPECT_EQ(averages.size(), 12u);
        for (size_t r = 0; r < rows.size(); ++r) {
            // Output row r must be numbered r + 1 and hold that replicate's average within 1e-5,
            // and there must be 12 replicates.
            EXPECT_EQ(rows[r]["#"], r + 1);
            EXPECT_NEAR(rows[r][tag].get<double>(), std::stod(*averages[r][0]), 1e-5) << tag << " #" << r + 1;
        }
    }
}

TEST_F(Tour, EveryCommandShowsWhatTheDatabaseHolds)
{
    const std::set<std::string> covered = {"browse", "current", "history", "active-batches",
                                           "batch-times", "batch", "replicate"};
    std::set<std::string> seen;
    for (const Words& words : Commands()) {
        SCOPED_TRACE(words[0]);
        // Every tour command must have a check here, and the last assertion requires each checked
        // subcommand to appear at least once. A new tour command or a dropped one therefore fails
        // the test.
        ASSERT_TRUE(covered.count(words[0])) << "no check for tour command " << words[0];
        seen.insert(words[0]);
        const json rows = Run(words);
        if (words[0] == "browse") CheckBrowse(rows);
        else if (words[0] == "current") CheckCurrent(words, rows);
        else if (words[0] == "history") CheckHistory(words, rows);
        else if (words[0] == "active-batches") CheckActiveBatches(words, rows);
        else if (words[0] == "batch-times") CheckBatchTimes(words, rows);
        else if (words[0] == "batch") CheckBatch(words, rows);
        else if (words[0] == "replicate") CheckReplicate(words, rows);
    }
    EXPECT_EQ(seen, covered);
}

TEST_F(Tour, TimesGoInAndComeOutInEveryForm)
{
    // The same window as seconds since 1970 and as UTC text gives the same
    // batches as local text; --epoch shows the seconds.
    const ProbeRun local = RunProbe({"active-batches", "Demo", "Imports:\\Kovane\\Unit1", "--from",
                                     "2024-03-02T01:00", "--to", "2024-03-02T01:00", "--epoch", "--format", "csv"});
    // The same instant in two other forms: seconds since 1970 and UTC text. Both must give output
    // identical to the local form.
    const ProbeRun seconds = RunProbe({"active-batches", "Demo", "Imports:\\Kovane\\Unit1", "--from", "1709337600",
                                       "--to", "2024-03-02T00:00:00Z", "--epoch", "--format", "csv"});
    ASSERT_EQ(local.exitCode, 0) << local.err;
    EXPECT_EQ(local.out, seconds.out);
    // U1-B0003 runs 2024-03-02 00:00 to 10:00 local.
    EXPECT_EQ(local.out, "batch,start,end\r\nU1-B0003,1709334000,1709370000\r\n");
}

TEST_F(Tour, FailuresNameTheExportTheCodeAndTheLog)
{
    struct Case {
        Words arguments;
        int exitCode;
        std::vector<std::string> inError;
    };
    const Case cases[] = {
        {{"current", "Demo", "Imports:\\Kovane\\Unit1/Nothing"}, 1, {"has no tag 'Nothing'", "browse Demo"}},
        {{"current", "Demo", "Imports:\\Kovane\\Unit9/T"}, 1, {"has no node", "Imports:\\Kovane\\Unit3"}},
        {{"current", "Demo", "Temperature"}, 2, {"names no node"}},
        {{"history", "Demo", "U/T", "--start", "2024-02-30", "--points", "2"}, 2, {"2024-02-30"}},
        {{"active-batches", "Demo", "U", "--from", "2024-03-02", "--to", "2024-03-01"}, 2, {"earlier"}},
        {{"history", "Demo", "U/T", "--start", "2024-03-01", "--batches"}, 2, {"--batches requires --svg"}},
        {{"browse", "Nobody"},
         1,
         {"tessel2_connectionOpen returned 1 (TESSEL2_FAILED)", "Verdanta_NobodyTesselLog.log",
          "logged: Connection::Connection", "Data source name not found", "VerdantaTesselLog.log"}},
        {{"browse", "Demo", "--library", TESSEL_EMULATOR_DRIVER}, 1, {"has no export tessel2_connectionOpen"}},
        {{"browse", "Demo", "--library", "/nonexistent/libverdanta_tessel.so"}, 1, {"cannot load"}},
        {{"browse", "Bad/Name"}, 1, {"tessel2_connectionOpen returned 2 (TESSEL2_INVALID_ARGUMENT)"}},
    };
    for (const Case& c : cases) {
        const ProbeRun run = RunProbe(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[0] << " " << c.arguments[1] << ": " << run.err;
        for (const std::string& text : c.inError) {
            EXPECT_NE(run.err.find(text), std::string::npos) << text << " not in: " << run.err;
        }
        // A failure writes nothing at all to standard output.
        EXPECT_TRUE(run.out.empty()) << run.out;
        // Checked for every case, including the one that passes Bad/Name: stderr must never repeat
        // that name.
        EXPECT_EQ(run.err.find("Bad/Name"), std::string::npos) << "a name that names no file has no log";
    }
}

}  // namespace

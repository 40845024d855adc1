// The time-aligned fetch of 100,000 rows of ten double columns through the
// emulator, against a bare ODBC loop over the same statement and database
// (bound column arrays of 1,024 rows, no conversion), in the same run. The
// adapter's side runs with its log at level 4 (a Debug entry per row, the
// default) and at level 3 (no Debug entries); the ratios to the bare loop
// close the output.

#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/RatioReporter.h"
#include "dataset/DatasetLoader.h"
#include "database/Database.h"
#include "database/OpenDBConnection.h"
#include "database/QueryRequest.h"
#include "logging/Logger.h"

namespace {

namespace fs = std::filesystem;

// Only the 100,000 rows after kStart count here: the recursive generators below run i from 0
// through kRows inclusive, so each series holds 100,001 rows, and the row at i = 0 is what the
// prior statement returns.
constexpr int kRows = 100000;
constexpr int kColumns = 10;
constexpr std::int64_t kStart = 1000000000;  // 2001-09-09 01:46:40 UTC

// A plain table of eleven columns: the driver's cost per row is as low as it
// gets, so the adapter's own cost shows most.
constexpr char kWideStatement[] = "SELECT TIME, V0, V1, V2, V3, V4, V5, V6, V7, V8, V9 FROM WIDE "
                                  "WHERE TIME > '2001-09-09 01:46:40' ORDER BY TIME ASC";
// Finds the single row at or before the start, the i = 0 row, which fills the extra grid row that
// gridRows reserves.
constexpr char kWidePrior[] = "SELECT TIME, V0, V1, V2, V3, V4, V5, V6, V7, V8, V9 FROM WIDE "
                              "WHERE TIME <= '2001-09-09 01:46:40' ORDER BY TIME DESC LIMIT 1";

// The statements of a historical read of ten double tags, as the adapter
// sends them, over 1,000,000 rows of continuous data.
#define TESSEL_BENCH_PARAMS "TIME,N_PARAM('T0'),N_PARAM('T1'),N_PARAM('T2'),N_PARAM('T3'),N_PARAM('T4'),N_PARAM('T5')," \
                            "N_PARAM('T6'),N_PARAM('T7'),N_PARAM('T8'),N_PARAM('T9') FROM AG_C_DATA WHERE AG_PATH='P1' " \
                            "AND PARAMETER='T9'"
// TESSEL_BENCH_PARAMS is pasted into both statements, so the main read and its prior differ only
// in the TOP 1 and their time conditions.
constexpr char kHistoricalStatement[] = "SELECT " TESSEL_BENCH_PARAMS
                                        " AND TIME<='2001-11-18 00:26:40' AND TIME>'2001-09-09 01:46:40' ORDER BY TIME ASC;";
constexpr char kHistoricalPrior[] = "SELECT TOP 1 " TESSEL_BENCH_PARAMS
                                    " AND TIME<='2001-09-09 01:46:40' ORDER BY TIME DESC;";

// A database of kRows rows a minute apart, registered as the data source
// "Wide" in a temporary folder; the data folder lies there too.
class BenchSite {
public:
    // Builds everything once for the whole run: the folder, the environment, the database and the
    // unixODBC configuration, in that order.
    BenchSite()
    {
        std::string pattern = (fs::temp_directory_path() / "tessel-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern ends up holding the created folder's
        // name; if no folder can be made the process stops.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        // The time zone is set to UTC before anything runs, so calendar conversions in this
        // process agree with the UTC text that SQLite's datetime(..., 'unixepoch') writes below.
        folder_ = pattern;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        ::setenv("PROGRAMDATA", folder_.c_str(), 1);
        // WIDE gets a TIMESTAMP column plus V0 to V9, which matches the eleven columns of
        // kWideStatement.
        std::string sql = "CREATE TABLE WIDE (TIME TIMESTAMP";
        for (int c = 0; c < kColumns; ++c) {
            sql += ", V" + std::to_string(c) + " DOUBLE";
        }
        // Row i is stamped kStart + 60 i seconds and holds Vc = i + c/10. No CREATE TABLE is given
        // here for AG_C_DATA; the second insert fills it with parameters T0 to T9 (j runs 0 to 9)
        // at the same times, using i + j/10.0. For example, i = 5 with T3 gives 5.3, the same as
        // WIDE's V3 on that row, so both statement pairs read equal values.
        sql += ");\nCREATE INDEX WIDE_TIME ON WIDE (TIME);\n"
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(kRows) +
               ") INSERT INTO WIDE SELECT datetime(" + std::to_string(kStart) +
               " + i * 60, 'unixepoch'), i, i + 0.1, i + 0.2, i + 0.3, i + 0.4, i + 0.5, i + 0.6, i + 0.7, "
               "i + 0.8, i + 0.9 FROM n;\n"
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(kRows) +
               "), p(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM p WHERE j < 9) "
               "INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE) "
               "SELECT 'P1', 'T' || j, datetime(" + std::to_string(kStart) + " + i * 60, 'unixepoch'), i + j / 10.0 "
               "FROM n, p;\n";
        const std::string database = folder_ + "/wide.db";
        verdanta_emulator::LoadDatasetText(database, sql);
        // The driver name is registered in odbcinst.ini and the data source "Wide" in odbc.ini.
        // ODBCSYSINI and ODBCINI then point unixODBC at these files, and that has to happen before
        // any benchmark connects.
        std::ofstream(folder_ + "/odbcinst.ini") << "[Verdanta Emulator]\nDriver = " << VERDANTA_EMULATOR_DRIVER << "\n";
        std::ofstream(folder_ + "/odbc.ini") << "[Wide]\nDriver = Verdanta Emulator\nDatabase = " << database << "\n";
        ::setenv("ODBCSYSINI", folder_.c_str(), 1);
        ::setenv("ODBCINI", (folder_ + "/odbc.ini").c_str(), 1);
    }
    // Runs at static destruction after main returns, which deletes the database and the log folder
    // together.
    ~BenchSite() { fs::remove_all(folder_); }

private:
    std::string folder_;
};

// The function-local static means the first caller pays for the setup, outside its timing loop;
// every later call just returns the same site.
BenchSite& Site()
{
    static BenchSite site;
    return site;
}

// Only the connect result is checked. Rows are added up across all iterations and then divided by
// the iteration count, which gives rows per iteration.
void BareOdbcLoop(benchmark::State& state, const char* kStatement)
{
    Site();
    SQLHENV environment = nullptr;
    SQLHDBC connection = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
    SQLCHAR connect[] = "DSN=Wide;";
    if (!SQL_SUCCEEDED(SQLDriverConnect(connection, nullptr, connect, SQL_NTS, nullptr, 0, nullptr,
                                        SQL_DRIVER_NOPROMPT))) {
        state.SkipWithError("connect failed");
        return;
    }
    // With 1,024 rows per fetch, 100,000 rows take 98 fetches: 97 full blocks hold 99,328 rows and
    // the last holds 672, which fetched reports.
    constexpr SQLULEN kBlock = 1024;
    std::vector<SQL_TIMESTAMP_STRUCT> times(kBlock);
    std::vector<std::vector<double>> values(kColumns, std::vector<double>(kBlock));
    // There is one indicator array for the time column plus one for each of the ten value columns.
    std::vector<std::vector<SQLLEN>> indicators(kColumns + 1, std::vector<SQLLEN>(kBlock));
    std::int64_t rows = 0;
    for (auto _ : state) {
        SQLHSTMT statement = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
        SQLULEN fetched = 0;
        SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0);
        SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        // Binding after SQLExecDirect is allowed; the buffers are used from the first SQLFetch on.
        SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kStatement)), SQL_NTS);
        SQLBindCol(statement, 1, SQL_C_TYPE_TIMESTAMP, times.data(), sizeof(SQL_TIMESTAMP_STRUCT),
                   indicators[0].data());
        for (int c = 0; c < kColumns; ++c) {
            SQLBindCol(statement, static_cast<SQLUSMALLINT>(c + 2), SQL_C_DOUBLE, values[c].data(), sizeof(double),
                       indicators[c + 1].data());
        }
        double sum = 0;
        while (SQL_SUCCEEDED(SQLFetch(statement))) {
            rows += static_cast<std::int64_t>(fetched);
            // Only the first value of each block is read, so the loop does no per-value work
            // beyond what the driver does itself. DoNotOptimize then keeps the fetch loop from
            // being removed.
            sum += values[0][0];
        }
        benchmark::DoNotOptimize(sum);
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
    SQLDisconnect(connection);
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
}

// A fresh logger and connection are made each time Google Benchmark calls this function, and none
// of that cost is timed.
void AdapterRetrieveMatData(benchmark::State& state, const char* kStatement, const char* kPrior)
{
    Site();
    // The benchmark's argument is the log level.
    tessel::Logger logger("Verdanta_Bench", tessel::kLogFileSizeLimit, static_cast<tessel::LogSeverity>(state.range(0)));
    tessel::Database database;
    if (!tessel::OpenDBConnection(logger, database, "Wide", "", "")) {
        state.SkipWithError("connect failed");
        return;
    }
    std::vector<std::uint32_t> columns;
    for (std::uint32_t c = 0; c < kColumns; ++c) {
        columns.push_back(c);
    }
    // One grid row per database row, a minute apart, and one for the prior.
    const std::uint32_t gridRows = kRows + 1;
    const tessel::QueryRequest request =
        tessel::QueryRequest::TimeGrid(database, kStatement, 1, kStart, gridRows, 60, kPrior);
    for (auto _ : state) {
        // The matrix is allocated and released while timing is paused, so only RetrieveMatData is
        // measured.
        state.PauseTiming();
        tessel::ResultMatrix matrix(gridRows, tessel::ValueVector(kColumns));
        state.ResumeTiming();
        tessel::RetrieveMatData(logger, request, matrix, columns, true);
        // Reading the last row keeps the call and the matrix it fills from being optimized away.
        benchmark::DoNotOptimize(matrix.back().At(0));
        state.PauseTiming();
        matrix = tessel::ResultMatrix();
        state.ResumeTiming();
    }
}

// MinTime(3) adds "/min_time:3.000" to the reported name; RatioReporter::PlainName strips it, so
// the pairs in main can use the bare names.
BENCHMARK_CAPTURE(BareOdbcLoop, plain_table, kWideStatement)->Unit(benchmark::kMillisecond)->MinTime(3);
// Each Arg gives a separate run, named with "log_level:3" or "log_level:4".
BENCHMARK_CAPTURE(AdapterRetrieveMatData, plain_table, kWideStatement, kWidePrior)
    ->ArgName("log_level")
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK_CAPTURE(BareOdbcLoop, historical_n_param, kHistoricalStatement)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(AdapterRetrieveMatData, historical_n_param, kHistoricalStatement, kHistoricalPrior)
    ->ArgName("log_level")
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Each pair must match a plain name exactly. Finalize silently leaves out any pair whose run
    // is missing or failed, or whose reference time is zero.
    tessel_bench::RatioReporter reporter({
        {"AdapterRetrieveMatData/plain_table/log_level:3", "BareOdbcLoop/plain_table"},
        {"AdapterRetrieveMatData/plain_table/log_level:4", "BareOdbcLoop/plain_table"},
        {"AdapterRetrieveMatData/historical_n_param/log_level:3", "BareOdbcLoop/historical_n_param"},
        {"AdapterRetrieveMatData/historical_n_param/log_level:4", "BareOdbcLoop/historical_n_param"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

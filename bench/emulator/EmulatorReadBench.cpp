// How fast the emulator driver delivers a historical range read: 100,000
// rows with ten N_PARAM columns out of a 1,000,000-row AG_C_DATA, read
// through unixODBC (row by row with SQLGetData, and in bound blocks), against
// the equivalent hand-written SQLite query run in-process.
//
// The dataset (one unit, ten double parameters sampled every minute for
// 100,000 minutes) is generated into the build folder on the first run.
#include "dataset/DemoDatasetGenerator.h"
#include "sqlite/SqliteDatabase.h"

#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Path and parameter names are pasted into the adapter statement without quote escaping, and for
// the SQLite query they are bound or pasted as literals.
const char* const kPath = "Imports:\\Kovane\\Unit1";
// The last name is the PARAMETER that selects the driving rows in both statements.
const char* const kParameters[] = {"Temperature", "pH", "Probe 1", "Probe 2", "Probe 3",
                                   "Probe 4", "Probe 5", "Probe 6", "Probe 7", "Probe 8"};
constexpr int kColumns = 10;
// This serves both as the number of minutes generated and as the row count each benchmark checks
// after its last iteration.
constexpr long kExpectedRows = 100000;
const char* const kStart = "2024-02-29 23:59:59";  // just before the first sample
const char* const kEnd = "2024-05-09 10:39:00";    // the last of 100,000 minutes

// The dataset is generated under a ".partial" name and renamed only when complete, so an
// interrupted run leaves no file that the exists check would accept next time.
std::string DatabasePath() {
    const std::string path = EMULATOR_BENCH_DATABASE;
    if (!std::filesystem::exists(path)) {
        verdanta_emulator::DemoDatasetOptions options;
        options.units = 1;
        options.minutes = kExpectedRows;
        options.extraProbes = 8;
        options.textPhase = false;
        options.secondGroup = false;
        verdanta_emulator::GenerateDemoDataset(path + ".partial", options);
        std::filesystem::rename(path + ".partial", path);
    }
    return path;
}

// The statement the adapter sends for ten double tags of one offset group.
std::string AdapterRangeStatement() {
    std::string columns;
    // For example, the first parameter adds ,N_PARAM('Temperature') to the column list.
    for (const char* p : kParameters) columns += std::string(",N_PARAM('") + p + "')";
    return "SELECT TIME" + columns + " FROM AG_C_DATA WHERE AG_PATH='" + kPath + "' AND PARAMETER='" +
           kParameters[kColumns - 1] + "' AND TIME<='" + kEnd + "' AND TIME>'" + kStart + "' ORDER BY TIME ASC;";
}

// What one would write by hand for SQLite: one join per parameter.
std::string HandWrittenStatement() {
    // The c rows are those of the driving parameter in the time range. Each pN alias is
    // left-joined on the same path and time, so a time missing for one parameter keeps the row
    // with NULL in that column.
    std::string select = "SELECT c.TIME";
    std::string joins;
    for (int i = 0; i < kColumns; ++i) {
        const std::string alias = "p" + std::to_string(i);
        select += ", " + alias + ".NUMBER_VALUE";
        joins += " LEFT JOIN AG_C_DATA " + alias + " ON " + alias + ".AG_PATH=c.AG_PATH AND " + alias +
                 ".PARAMETER='" + kParameters[i] + "' AND " + alias + ".TIME=c.TIME";
    }
    // ?1 to ?4 are the path, the driving parameter, the inclusive end and the exclusive start;
    // BM_SqliteHandWritten binds them in that order on every iteration.
    return select + " FROM AG_C_DATA c" + joins + " WHERE c.AG_PATH=?1 AND c.PARAMETER=?2 AND c.TIME<=?3 AND c.TIME>?4" +
           " ORDER BY c.TIME";
}

class OdbcSession {
public:
    OdbcSession() {
        // The folder name is fixed, so each run overwrites the same two ini files.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "verdanta-emulator-bench";
        std::filesystem::create_directories(folder);
        std::ofstream((folder / "odbcinst.ini").string()) << "[Verdanta Emulator]\nDriver = " << VERDANTA_EMULATOR_DRIVER << "\n";
        std::ofstream((folder / "odbc.ini").string())
            << "[EmuBench]\nDriver = Verdanta Emulator\nDatabase = " << DatabasePath() << "\n";
        // These variables are set before the environment handle is allocated, so unixODBC reads
        // these files when it connects.
        setenv("ODBCSYSINI", folder.c_str(), 1);
        setenv("ODBCINI", (folder / "odbc.ini").c_str(), 1);
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        SQLCHAR dsn[] = "DSN=EmuBench";
        // A failed connect aborts the whole process, not just one benchmark.
        if (!SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, dsn, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
            std::abort();
        }
    }
    ~OdbcSession() {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    SQLHDBC Connection() const { return dbc_; }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// Both driver benchmarks share this one connection. It is built on the first call, which comes
// from inside BM_DriverGetData's loop.
OdbcSession& Session() {
    static OdbcSession session;
    return session;
}

void BM_DriverGetData(benchmark::State& state) {
    const std::string sql = AdapterRangeStatement();
    long rows = 0;
    for (auto _ : state) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, Session().Connection(), &stmt);
        if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS))) {
            state.SkipWithError("execution failed");
            break;
        }
        rows = 0;
        double sum = 0;
        // Comparing with SQL_SUCCESS ends the loop on SQL_NO_DATA, on an error, and also on
        // SQL_SUCCESS_WITH_INFO.
        while (SQLFetch(stmt) == SQL_SUCCESS) {
            SQL_TIMESTAMP_STRUCT time;
            SQLLEN indicator = 0;
            SQLGetData(stmt, 1, SQL_C_TYPE_TIMESTAMP, &time, sizeof time, &indicator);
            // This makes eleven SQLGetData calls per row, 1,100,000 per iteration. The indicator
            // is shared and never read.
            for (SQLUSMALLINT c = 2; c <= kColumns + 1; ++c) {
                double value = 0;
                SQLGetData(stmt, c, SQL_C_DOUBLE, &value, sizeof value, &indicator);
                sum += value;
            }
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    // rows holds only the last iteration's count, since it is reset each pass.
    if (rows != kExpectedRows) state.SkipWithError("unexpected row count");
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_DriverBlockFetch(benchmark::State& state) {
    const std::string sql = AdapterRangeStatement();
    constexpr SQLULEN kBlock = 1000;
    std::vector<SQL_TIMESTAMP_STRUCT> times(kBlock);
    // All values share one vector: column c occupies [c·kBlock, (c+1)·kBlock), which fits ODBC's
    // default column-wise binding. The indicators are laid out the same way, with the time column
    // first.
    std::vector<double> values(kBlock * kColumns);
    std::vector<SQLLEN> indicators(kBlock * (kColumns + 1));
    long rows = 0;
    for (auto _ : state) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, Session().Connection(), &stmt);
        SQLULEN fetched = 0;
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS))) {
            state.SkipWithError("execution failed");
            break;
        }
        SQLBindCol(stmt, 1, SQL_C_TYPE_TIMESTAMP, times.data(), sizeof times[0], indicators.data());
        for (SQLUSMALLINT c = 0; c < kColumns; ++c) {
            SQLBindCol(stmt, c + 2, SQL_C_DOUBLE, values.data() + c * kBlock, sizeof(double),
                       indicators.data() + (c + 1) * kBlock);
        }
        rows = 0;
        while (SQLFetch(stmt) == SQL_SUCCESS) rows += static_cast<long>(fetched);
        benchmark::DoNotOptimize(values.data());
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    if (rows != kExpectedRows) state.SkipWithError("unexpected row count");
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_SqliteHandWritten(benchmark::State& state) {
    using namespace verdanta_emulator;
    // The statement is prepared once, outside the loop; each pass only resets it and rebinds.
    SqliteHandle db = OpenSqlite(DatabasePath(), false);
    SqliteStatement stmt = PrepareSqlite(db.get(), HandWrittenStatement());
    long rows = 0;
    for (auto _ : state) {
        sqlite3_reset(stmt.get());
        // SQLITE_STATIC is enough here because every bound string is a constant with static
        // lifetime.
        sqlite3_bind_text(stmt.get(), 1, kPath, -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt.get(), 2, kParameters[kColumns - 1], -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt.get(), 3, kEnd, -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt.get(), 4, kStart, -1, SQLITE_STATIC);
        rows = 0;
        double sum = 0;
        while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            // The TIME text is fetched, as the drivers' timestamp columns are, but not parsed.
            benchmark::DoNotOptimize(sqlite3_column_text(stmt.get(), 0));
            for (int c = 1; c <= kColumns; ++c) sum += sqlite3_column_double(stmt.get(), c);
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    if (rows != kExpectedRows) state.SkipWithError("unexpected row count");
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(BM_SqliteHandWritten)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DriverGetData)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DriverBlockFetch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// The plain console output is used here, without the ratio table of the other benchmarks.
BENCHMARK_MAIN();

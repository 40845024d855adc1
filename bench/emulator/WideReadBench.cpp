// How the emulator's cost of a read grows with the number of tags it names:
// one path, one offset group of K double tags sampled every minute for an
// hour, read through unixODBC with the statements the adapter sends for all
// K tags at once: the prior and range statements of a 30-point historical
// read, the current read and the batch read. Beside them, as the bare work,
// the same K x 30 values read plainly from the table.
//
// The ratios at the end compare each read at K with the same read at K / 2
// (and 500 with 100, 1,999 with 1,000): a read linear in its columns shows about 2 per
// doubling.
#include "common/RatioReporter.h"
#include "dataset/EmulatorSchema.h"
#include "sqlite/SqliteDatabase.h"

#include <benchmark/benchmark.h>
#include <sql.h>
#include <unistd.h>
#include <sqlext.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// 1,999 is the most a statement can name: with its time column it has the
// 2,000 result columns SQLite allows.
constexpr int kSizes[] = {100, 500, 1000, 1999};
constexpr int kMinutes = 60;

fs::path Folder() {
    static const fs::path folder = [] {
        const fs::path made = fs::temp_directory_path() / ("verdanta-wide-bench-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

std::string Tag(int i) { return "T" + std::to_string(i); }

// Path W with tags T0 .. T(K-1) in offset group G, a row per tag and minute
// from 08:00 (batch B1, OFFSET counting seconds), and the end timestamp of
// the last tag at 08:59.
std::string MakeDatabase(int tags) {
    const fs::path path = Folder() / ("wide-" + std::to_string(tags) + ".db");
    verdanta_emulator::SqliteHandle db = verdanta_emulator::OpenSqlite(path.string(), true);
    verdanta_emulator::CreateEmulatorSchema(db.get());
    const std::string last = std::to_string(tags - 1);
    verdanta_emulator::ExecSqlite(
        db.get(),
        "BEGIN; INSERT INTO AG_MANIFEST (AG_PATH) VALUES ('W');"
        "WITH RECURSIVE t(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM t WHERE i < " + last + ") "
        "INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) "
        "SELECT 'W', 'T' || i, 'double', 'C', 'G' FROM t;"
        "WITH RECURSIVE t(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM t WHERE i < " + last + "), "
        "m(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM m WHERE j < " + std::to_string(kMinutes - 1) + ") "
        "INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE, PS_NAME, OFFSET) "
        "SELECT 'W', 'T' || i, datetime('2024-03-01 08:00:00', '+' || j || ' minutes'), i + j / 100.0, 'B1', 60 * j "
        "FROM m, t ORDER BY j, i;"
        "INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE) VALUES "
        "('W', 'T" + last + "_End Timestamp', 'B1', '2024-03-01 08:00:00', '2024-03-01 08:59:00');"
        "COMMIT; ANALYZE;");
    return path.string();
}

std::string Columns(int tags) {
    std::string columns;
    for (int i = 0; i < tags; ++i) columns += (i ? ",N_PARAM('" : "N_PARAM('") + Tag(i) + "')";
    return columns;
}

// The adapter's statements for K tags; the last tag filters.
std::vector<std::string> HistoricalStatements(int tags) {
    const std::string tail = "," + Columns(tags) + " FROM AG_C_DATA WHERE AG_PATH='W' AND PARAMETER='" +
                             Tag(tags - 1) + "'";
    return {"SELECT TOP 1 TIME" + tail + " AND TIME<='2024-03-01 08:10:00' ORDER BY TIME DESC;",
            "SELECT TIME" + tail +
                " AND TIME<='2024-03-01 08:40:00' AND TIME>'2024-03-01 08:10:00' ORDER BY TIME ASC;"};
}

std::vector<std::string> CurrentStatements(int tags) {
    const std::string last = Tag(tags - 1);
    return {"SELECT " + Columns(tags) + " FROM AG_C_DATA WHERE AG_PATH='W' AND PARAMETER='" + last +
            "' AND TIME=(SELECT MAX(DATE_VALUE) FROM AG_D_DATA WHERE AG_PATH='W' AND PARAMETER='" + last +
            "_End Timestamp');"};
}

std::vector<std::string> BatchStatements(int tags) {
    return {"SELECT TIME  , " + Columns(tags) + " FROM AG_C_DATA WHERE AG_PATH='W' AND PS_NAME='B1' AND PARAMETER='" +
            Tag(tags - 1) + "' AND OFFSET=0;"};
}

// The same values without N_PARAM: K x 30 rows of the range.
std::vector<std::string> PlainStatements(int) {
    return {"SELECT TIME, NUMBER_VALUE FROM AG_C_DATA WHERE AG_PATH='W' AND TIME<='2024-03-01 08:40:00' AND "
            "TIME>'2024-03-01 08:10:00';"};
}

class Session {
public:
    Session() {
        std::string sources;
        for (int tags : kSizes) {
            sources += "[Wide" + std::to_string(tags) + "]\nDriver = Verdanta Emulator\nDatabase = " +
                       MakeDatabase(tags) + "\n";
        }
        std::ofstream((Folder() / "odbcinst.ini").string()) << "[Verdanta Emulator]\nDriver = "
                                                             << VERDANTA_EMULATOR_DRIVER << "\n";
        std::ofstream((Folder() / "odbc.ini").string()) << sources;
        setenv("ODBCSYSINI", Folder().c_str(), 1);
        setenv("ODBCINI", (Folder() / "odbc.ini").c_str(), 1);
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        for (int tags : kSizes) {
            SQLHDBC dbc = SQL_NULL_HDBC;
            SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc);
            const std::string dsn = "DSN=Wide" + std::to_string(tags);
            auto* text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(dsn.c_str()));
            if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, text, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
                std::abort();
            }
            connections_[tags] = dbc;
        }
    }
    ~Session() {
        for (auto& [tags, dbc] : connections_) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        fs::remove_all(Folder());
    }
    SQLHDBC Connection(int tags) const { return connections_.at(tags); }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    std::map<int, SQLHDBC> connections_;
};

Session& TheSession() {
    static Session session;
    return session;
}

// Runs each statement and reads every field of every row as a double, as
// the adapter's bound columns do. The number of rows, or -1 on a failure
// (whose text goes to `error`).
long RunAll(SQLHDBC dbc, const std::vector<std::string>& statements, std::string& error) {
    long rows = 0;
    for (const std::string& sql : statements) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        SQLSMALLINT columns = 0;
        if (SQL_SUCCEEDED(rc)) SQLNumResultCols(stmt, &columns);
        double sum = 0;
        while (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
            for (SQLUSMALLINT c = 2; c <= columns; ++c) {
                double value = 0;
                SQLLEN indicator = 0;
                SQLGetData(stmt, c, SQL_C_DOUBLE, &value, sizeof value, &indicator);
                sum += value;
            }
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
        if (rc != SQL_NO_DATA) {
            SQLCHAR state[6] = {}, text[512] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, text, sizeof text, &length);
            error = std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
            rows = -1;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (rows < 0) break;
    }
    return rows;
}

template <std::vector<std::string> (*Statements)(int), long (*ExpectedRows)(int)>
void BM_Read(benchmark::State& state) {
    const int tags = static_cast<int>(state.range(0));
    const SQLHDBC dbc = TheSession().Connection(tags);
    const std::vector<std::string> statements = Statements(tags);
    for (auto _ : state) {
        std::string error;
        const long rows = RunAll(dbc, statements, error);
        if (rows != ExpectedRows(tags)) {
            state.SkipWithError(("rows: " + std::to_string(rows) + " " + error).c_str());
            break;
        }
    }
}

long HistoricalRows(int) { return 31; }
long SingleRow(int) { return 1; }
long PlainRows(int tags) { return 30L * tags; }

void Sizes(benchmark::internal::Benchmark* b) {
    for (int tags : kSizes) b->Arg(tags);
    b->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

BENCHMARK(BM_Read<PlainStatements, PlainRows>)->Name("PlainRows")->Apply(Sizes);
BENCHMARK(BM_Read<HistoricalStatements, HistoricalRows>)->Name("Historical30Points")->Apply(Sizes);
BENCHMARK(BM_Read<CurrentStatements, SingleRow>)->Name("Current")->Apply(Sizes);
BENCHMARK(BM_Read<BatchStatements, SingleRow>)->Name("Batch")->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char* name : {"PlainRows", "Historical30Points", "Current", "Batch"}) {
        for (int i = 1; i < 4; ++i) {
            pairs.emplace_back(std::string(name) + "/" + std::to_string(kSizes[i]),
                               std::string(name) + "/" + std::to_string(kSizes[i - 1]));
        }
    }
    for (int tags : kSizes) {
        pairs.emplace_back("Historical30Points/" + std::to_string(tags), "PlainRows/" + std::to_string(tags));
    }
    tessel_bench::RatioReporter reporter(pairs);
    TheSession();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

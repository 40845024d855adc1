// What recording costs: the historical read of a day of one-second data for
// 20 tags (86,400 rows of a time and 20 values, the statement the adapter
// sends for one offset group) through the forwarding driver and
// PostgreSQL's driver, fetched in bound blocks of 1,024 rows as the adapter
// fetches, once without and once with a recording data source.
//
// Needs a running server: VERDANTA_BENCH_POSTGRES names its socket folder
// (scripts/postgres start FOLDER). The data is copied into a schema of its
// own, dropped at the end.
#include "dataset/DatasetLoader.h"
#include "dataset/PostgresDataset.h"

#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// This is one reading per second for a day. ReadDay's result must equal it, or Read fails the
// benchmark.
constexpr int kPoints = 86400;
constexpr int kTags = 20;
// 86,400 rows take 85 fetches: 84 full blocks of 1,024 (86,016 rows), then 384 rows.
constexpr SQLULEN kBlock = 1024;

std::string DataSql() {
    std::string sql = "INSERT INTO AG_MANIFEST (AG_PATH) VALUES ('U');\n";
    // j runs 0 to 19, so the 20 tags C0 to C19 are declared as doubles in one offset group, G1.
    sql += "WITH RECURSIVE p(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM p WHERE j < 19) "
           "INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) "
           "SELECT 'U', 'C' || j, 'double', 'C', 'G1' FROM p;\n";
    // i runs 0 to 86,399, which gives 86,400 seconds × 20 tags = 1,728,000 rows, each value i +
    // j/100. For example, i = 7 with C12 gives 7.12.
    sql += "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kPoints - 1) +
           "), p(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM p WHERE j < 19) "
           "INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE) "
           "SELECT 'U', 'C' || j, datetime(1700000000 + i, 'unixepoch'), i + j / 100.0 FROM n, p;\n";
    return sql;
}

// As the adapter words the read of one offset group's 20 numeric tags.
std::string ReadStatement() {
    std::string sql = "SELECT TIME";
    for (int j = 0; j < kTags; ++j) sql += ",N_PARAM('C" + std::to_string(j) + "')";
    return sql + " FROM SCHEMA.OAUSER.AG_C_DATA WHERE AG_PATH='U' AND PARAMETER='C19' AND "
                 "TIME<='2023-11-15 22:13:19' AND TIME>'2023-11-14 22:13:19' ORDER BY TIME ASC;";
}

class Server {
public:
    Server() {
        const char* socket = std::getenv("VERDANTA_BENCH_POSTGRES");
        // Without the variable nothing is set up. Running() then reports false and the destructor
        // does nothing.
        if (!socket || !*socket) return;
        socket_ = socket;
        folder_ = fs::temp_directory_path() / ("verdanta-recording-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        const std::string database = (folder_ / "day.db").string();
        verdanta_emulator::LoadDatasetText(database, DataSql());
        // The process id goes into both the folder and the schema names, so two runs at once
        // against the same server do not collide.
        schema_ = "recbench" + std::to_string(::getpid());
        verdanta_emulator::TransferToPostgres(database, {Libpq(), schema_});
        // odbcinst.ini is left empty; each data source names VERDANTA_FORWARD_DRIVER directly on
        // its Driver line.
        std::ofstream(folder_ / "odbcinst.ini");
        std::ofstream ini(folder_ / "odbc.ini");
        for (const char* name : {"Plain", "Recorded"}) {
            ini << "[" << name << "]\nDriver = " << VERDANTA_FORWARD_DRIVER << "\nBackend = PostgreSQL\nBackendDriver = "
                << POSTGRES_ODBC_DRIVER << "\nBackendOptions = Servername=" << socket_
                << ";Port=5432;Database=verdanta;ConnSettings={SET search_path TO " << schema_ << "}\n";
            // The two data sources are identical except for this RecordTo line, so the difference
            // in their times is the cost of recording.
            if (std::string(name) == "Recorded") ini << "RecordTo = " << Recording() << "\n";
        }
        ini.close();
        ::setenv("ODBCSYSINI", folder_.c_str(), 1);
        ::setenv("ODBCINI", (folder_ / "odbc.ini").c_str(), 1);
    }
    ~Server() {
        if (socket_.empty()) return;
        // Errors are swallowed because this runs during static destruction. The error_code
        // overload of remove_all also does not throw.
        try {
            verdanta_emulator::DropPostgresSchema({Libpq(), schema_});
        } catch (const std::exception&) {
        }
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    bool Running() const { return !socket_.empty(); }
    std::string Recording() const { return (folder_ / "bench.recording").string(); }

private:
    // libpq treats a host that begins with a slash as a folder holding the server's socket.
    std::string Libpq() const { return "host=" + socket_ + " port=5432 dbname=verdanta"; }
    std::string socket_;
    std::string schema_;
    fs::path folder_;
};

Server& TheServer() {
    static Server server;
    return server;
}

// Reads the whole day through data source `dsn`; returns the rows read.
long ReadDay(const char* dsn) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string text = std::string("DSN=") + dsn;
    // rows stays -1 when the connect or SQLExecDirect fails, and Read reports this as a wrong row
    // count.
    long rows = -1;
    if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                                       nullptr, SQL_DRIVER_NOPROMPT))) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        SQLULEN fetched = 0;
        std::vector<SQLUSMALLINT> status(kBlock);
        std::vector<SQL_TIMESTAMP_STRUCT> times(kBlock);
        std::vector<SQLLEN> timeLength(kBlock);
        std::vector<std::vector<double>> values(kTags, std::vector<double>(kBlock));
        std::vector<std::vector<SQLLEN>> valueLength(kTags, std::vector<SQLLEN>(kBlock));
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0);
        std::string sql = ReadStatement();
        if (SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) {
            SQLBindCol(stmt, 1, SQL_C_TYPE_TIMESTAMP, times.data(), sizeof(SQL_TIMESTAMP_STRUCT), timeLength.data());
            for (int c = 0; c < kTags; ++c) {
                SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 2), SQL_C_DOUBLE, values[c].data(), sizeof(double),
                           valueLength[c].data());
            }
            rows = 0;
            while (SQL_SUCCEEDED(SQLFetch(stmt))) rows += static_cast<long>(fetched);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rows;
}

void Read(benchmark::State& state, const char* dsn) {
    Server& server = TheServer();
    if (!server.Running()) {
        state.SkipWithError("set VERDANTA_BENCH_POSTGRES to the socket folder of a running server");
        return;
    }
    for (auto _ : state) {
        // The recording file and its -wal and -shm companions are removed untimed before each
        // read, so every recorded read starts with no file. For "Plain" there is usually nothing
        // to remove.
        state.PauseTiming();
        fs::remove(server.Recording());
        fs::remove(server.Recording() + "-wal");
        fs::remove(server.Recording() + "-shm");
        state.ResumeTiming();
        const long rows = ReadDay(dsn);
        // Any count other than 86,400 ends the benchmark and shows the count, including -1.
        if (rows != kPoints) {
            state.SkipWithError(("read " + std::to_string(rows) + " rows").c_str());
            return;
        }
    }
    state.counters["rows"] = kPoints;
    state.counters["values"] = static_cast<double>(kPoints) * kTags;
}

void NotRecorded(benchmark::State& state) { Read(state, "Plain"); }
void Recorded(benchmark::State& state) { Read(state, "Recorded"); }

// Exactly two reads each, since a single read already covers a full day of data plus a connect.
BENCHMARK(NotRecorded)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Recorded)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// The plain console output is used here, without the ratio table.
BENCHMARK_MAIN();

// A statement answered from a recording: the recorded rows are read from the
// recording's own table, so fetching, binding and conversion are those of
// every other statement.
#include "DriverConnection.h"
#include "DriverStatement.h"
#include "ReplaySource.h"

namespace verdanta_emulator {

void DriverStatement::PrepareReplay(const std::string& text) {
    CheckUsable();
    CloseCursor();
    stmt_.reset();
    columns_.clear();
    replayFetchFailure_.reset();
    connection_.Trace(text);
    const ReplayAnswer answer = NextReplayAnswer(connection_.Db(), connection_.Settings().replayFrom, text);
    if (answer.outcome == "failed") throw OdbcError(answer.sqlState, answer.message);
    if (answer.outcome == "failed_fetch") replayFetchFailure_.emplace(answer.sqlState, answer.message);
    // Only numbers that this driver made go into the query text.
    std::string sql = "SELECT ";
    for (size_t i = 0; i < answer.columns.size(); ++i) sql += (i ? ", c" : "c") + std::to_string(i + 1);
    if (answer.columns.empty()) sql += "NULL";
    sql += " FROM recorded_row WHERE statement = " + std::to_string(answer.statement) + " ORDER BY row_number";
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(connection_.Db(), sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
    SqliteStatement stmt(raw);
    if (rc != SQLITE_OK) {
        throw OdbcError("HY000", std::string("General error: the recording holds no rows table: ") +
                                     sqlite3_errmsg(connection_.Db()));
    }
    text_ = text;
    nativeText_ = sql;
    hints_.clear();
    stmt_ = std::move(stmt);
    columns_.assign(answer.columns.size(), ResultColumn{});
    for (size_t i = 0; i < answer.columns.size(); ++i) {
        const ReplayColumn& recorded = answer.columns[i];
        columns_[i].name = recorded.name;
        columns_[i].type = SqlColumnType{recorded.sqlType, recorded.size, recorded.digits};
        columns_[i].typeKnown = true;
    }
}

}  // namespace verdanta_emulator

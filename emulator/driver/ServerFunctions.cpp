/*
 * Registers three SQL functions on a connection and supplies the prepared lookups and caches they
 * use. vem_fail raises an error whose message carries the SQLSTATE in brackets, which
 * ServerErrorOf reads back. vem_n_param finds a parameter's NUMBER_VALUE at the outer AG_C_DATA
 * row's key, pairing several rows by occurrence; it tries the whole-key cache in TimeKeyRows
 * first, then a lookup per parameter helped by the outer rowids cached in OuterKeyRows.
 * vem_batch_n_param reads AG_D_DATA or AG_R_DATA and allows at most one row. Both caches count
 * only while the content version (data version and this connection's total changes) and the key
 * stay the same, and each lookup is reset and unbound after every use so the next call can bind it
 * again.
 */
#include "ServerFunctions.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace verdanta_emulator {
namespace {

void ResultError(sqlite3_context* context, const std::string& state, const std::string& text) {
    // The SQLSTATE travels in the message: "[21000] text".
    const std::string message = "[" + state + "] " + text;
    // sqlite3_result_error copies the message, so the local string may go when this returns.
    sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

// A NULL state falls back to HY000 and a NULL text to an empty one.
void Fail(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const auto* state = argc > 0 ? sqlite3_value_text(argv[0]) : nullptr;
    const auto* text = argc > 1 ? sqlite3_value_text(argv[1]) : nullptr;
    ResultError(context, state ? reinterpret_cast<const char*>(state) : "HY000",
                text ? reinterpret_cast<const char*>(text) : "");
}

// value stays null when only rowids were asked for.
struct KeyRow {
    std::int64_t rowid;
    ValueCopy value;
};

// The rows of (path, parameter, time) in stored order; false when the
// lookup failed (the error is set on the context).
bool ReadKeyRows(sqlite3_context* context, sqlite3_stmt* lookup, sqlite3_value* path, sqlite3_value* parameter,
                 sqlite3_value* time, bool withValues, std::vector<KeyRow>& rows) {
    rows.clear();
    sqlite3_bind_value(lookup, 1, path);
    sqlite3_bind_value(lookup, 2, parameter);
    sqlite3_bind_value(lookup, 3, time);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(lookup)) == SQLITE_ROW) {
        rows.push_back({sqlite3_column_int64(lookup, 0),
                        ValueCopy(withValues ? sqlite3_value_dup(sqlite3_column_value(lookup, 1)) : nullptr)});
    }
    const bool done = rc == SQLITE_DONE;
    // On failure the error code becomes the function's result, and the caller returns without
    // setting another.
    if (!done) sqlite3_result_error_code(context, rc);
    sqlite3_reset(lookup);
    sqlite3_clear_bindings(lookup);
    // The lookup yields rows in whatever order its plan reads them; pairing by occurrence needs
    // stored order, which is rowid order.
    std::sort(rows.begin(), rows.end(), [](const KeyRow& a, const KeyRow& b) { return a.rowid < b.rowid; });
    return done;
}

// Where the outer row stands among its key's rows; a row that is no row of
// the outer key (an expression in its place) pairs as the first.
std::size_t Occurrence(const std::vector<std::int64_t>& outer, std::int64_t outerRowid) {
    // With outer rowids {10, 14, 20}, rowid 14 is occurrence 1 and rowid 99 is occurrence 0.
    const auto at = std::find(outer.begin(), outer.end(), outerRowid);
    return at == outer.end() ? 0 : static_cast<std::size_t>(at - outer.begin());
}

// The rowids of the outer parameter's rows at the outer row's key: the same
// for every N_PARAM column of that row, so the last key's are kept.
bool OuterRowids(sqlite3_context* context, ServerFunctions& functions, sqlite3_stmt* lookup, sqlite3_value** argv,
                 const std::vector<std::int64_t>*& rowids) {
    OuterKeyRows& kept = functions.OuterKeys();
    // On a hit, rowids points into the cache and stays valid only until the next Keep.
    if (kept.Holds(sqlite3_context_db_handle(context), argv[0], argv[1], argv[2])) {
        rowids = &kept.rowids;
        return true;
    }
    std::vector<KeyRow> rows;
    // Rowids only: the values are not copied.
    if (!ReadKeyRows(context, lookup, argv[0], argv[1], argv[2], false, rows)) return false;
    std::vector<std::int64_t> found;
    found.reserve(rows.size());
    for (const KeyRow& row : rows) found.push_back(row.rowid);
    kept.Keep(sqlite3_context_db_handle(context), argv[0], argv[1], argv[2], std::move(found));
    rowids = &kept.rowids;
    return true;
}

// vem_n_param with the rows of the parameter (`count`, their values by
// index, in stored order) and the rowids of the outer key's rows at hand.
template <typename ValueAt>
void PairByOccurrence(sqlite3_context* context, sqlite3_value** argv, std::size_t count, ValueAt valueAt,
                      const std::vector<std::int64_t>& outer) {
    if (count == 0) {
        sqlite3_result_null(context);
        return;
    }
    // More parameter rows than outer rows means a key held twice. With no outer rows, one
    // parameter row is still allowed, so outer 2 and parameter 3 raise 21000 while outer 0 and
    // parameter 1 pass.
    if (count > std::max<std::size_t>(outer.size(), 1)) {
        const auto* name = sqlite3_value_text(argv[4]);
        ResultError(context, "21000",
                    "Cardinality violation: N_PARAM('" + std::string(name ? reinterpret_cast<const char*>(name) : "") +
                        "') matches more than one row");
        return;
    }
    const std::size_t occurrence = Occurrence(outer, sqlite3_value_int64(argv[3]));
    // When the outer parameter has 3 rows and p only 2, the third outer row gets NULL.
    if (occurrence < count) {
        sqlite3_result_value(context, valueAt(occurrence));
    } else {
        sqlite3_result_null(context);
    }
}

void PairByOccurrence(sqlite3_context* context, sqlite3_value** argv, const std::vector<KeyRow>& rows,
                      const std::vector<std::int64_t>& outer) {
    PairByOccurrence(context, argv, rows.size(), [&](std::size_t index) { return rows[index].value.get(); }, outer);
}

// vem_n_param(path, outer parameter, time, outer rowid, parameter, columns)
void NParam(sqlite3_context* context, int, sqlite3_value** argv) {
    // The ServerFunctions object passed as user data at registration.
    auto* functions = static_cast<ServerFunctions*>(sqlite3_user_data(context));
    sqlite3_stmt* lookup = functions->KeyRows();
    // A lookup that failed to prepare left its reason as the connection's error message, which is
    // reported.
    if (!lookup) {
        sqlite3_result_error(context, sqlite3_errmsg(sqlite3_context_db_handle(context)), -1);
        return;
    }
    // N_PARAM of the outer row's own parameter, compared byte for byte: its rows are then the
    // outer rows as well, and each row pairs with itself.
    const bool sameParameter =
        sqlite3_value_type(argv[1]) == SQLITE_TEXT && sqlite3_value_type(argv[4]) == SQLITE_TEXT &&
        sqlite3_value_bytes(argv[1]) == sqlite3_value_bytes(argv[4]) &&
        std::equal(sqlite3_value_text(argv[1]), sqlite3_value_text(argv[1]) + sqlite3_value_bytes(argv[1]),
                   sqlite3_value_text(argv[4]));
    std::vector<KeyRow> rows;
    if (sameParameter) {
        if (!ReadKeyRows(context, lookup, argv[0], argv[4], argv[2], true, rows)) return;
        std::vector<std::int64_t> outer;
        for (const KeyRow& row : rows) outer.push_back(row.rowid);
        PairByOccurrence(context, argv, rows, outer);
        return;
    }
    if (sqlite3_stmt* timeRows = functions->TimeRows()) {
        // Every parameter's rows at the outer row's path and time, read once
        // for all N_PARAM columns of the row.
        TimeKeyRows& key = functions->TimeKey();
        // argv[5] is the number of N_PARAM columns in the row, which bounds how many rows a
        // whole-key read accepts.
        const TimeKeyRows::Loaded loaded = key.Load(context, timeRows, argv[0], argv[2], sqlite3_value_int64(argv[5]));
        if (loaded == TimeKeyRows::Loaded::Failed) return;
        // TooWide falls through to the lookup per parameter below.
        if (loaded == TimeKeyRows::Loaded::Yes) {
            const TimeKeyRows::Rows* parameterRows = key.Find(argv[4]);
            const TimeKeyRows::Rows* outerRows = key.Find(argv[1]);
            // A parameter absent from the key pairs against no outer rows, and the count check
            // then still admits one row.
            static const std::vector<std::int64_t> kNoRows;
            PairByOccurrence(context, argv, parameterRows ? parameterRows->values.size() : 0,
                             [&](std::size_t index) { return parameterRows->values[index].get(); },
                             outerRows ? outerRows->rowids : kNoRows);
            return;
        }
    }
    const std::vector<std::int64_t>* outer = nullptr;
    if (!OuterRowids(context, *functions, lookup, argv, outer)) return;
    // Mostly the parameter holds one row at the key: its value, or NULL for
    // any but the key's first outer row, without copying rows.
    sqlite3_bind_value(lookup, 1, argv[0]);
    sqlite3_bind_value(lookup, 2, argv[4]);
    sqlite3_bind_value(lookup, 3, argv[2]);
    int rc = sqlite3_step(lookup);
    if (rc == SQLITE_ROW) {
        if (Occurrence(*outer, sqlite3_value_int64(argv[3])) == 0) {
            // sqlite3_result_value copies the column value before the next step invalidates it.
            sqlite3_result_value(context, sqlite3_column_value(lookup, 1));
        } else {
            sqlite3_result_null(context);
        }
        rc = sqlite3_step(lookup);
        // A second step that ends means exactly one row, the common case.
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        sqlite3_result_null(context);
        rc = SQLITE_OK;
    }
    // The lookup is reset before the several-rows path, which binds it again; PairByOccurrence
    // then replaces the result set above.
    sqlite3_reset(lookup);
    sqlite3_clear_bindings(lookup);
    if (rc == SQLITE_ROW) {
        // several rows: pair them with the outer key's in stored order
        if (!ReadKeyRows(context, lookup, argv[0], argv[4], argv[2], true, rows)) return;
        PairByOccurrence(context, argv, rows, *outer);
    } else if (rc != SQLITE_OK) {
        sqlite3_result_error_code(context, rc);
    }
}

// vem_batch_n_param(table, path, batch, replicate, parameter)
void BatchNParam(sqlite3_context* context, int, sqlite3_value** argv) {
    auto* functions = static_cast<ServerFunctions*>(sqlite3_user_data(context));
    const auto* table = sqlite3_value_text(argv[0]);
    // Any other table name, NULL included, uses the discrete lookup, which binds path, batch and
    // parameter as 1 to 3; the replicate one binds 4.
    const bool replicate = table && std::string(reinterpret_cast<const char*>(table)) == "AG_R_DATA";
    sqlite3_stmt* lookup = functions->BatchRows(replicate);
    if (!lookup) {
        sqlite3_result_error(context, sqlite3_errmsg(sqlite3_context_db_handle(context)), -1);
        return;
    }
    int bound = 0;
    sqlite3_bind_value(lookup, ++bound, argv[1]);
    sqlite3_bind_value(lookup, ++bound, argv[2]);
    if (replicate) sqlite3_bind_value(lookup, ++bound, argv[3]);
    sqlite3_bind_value(lookup, ++bound, argv[4]);
    int rows = 0;
    int rc = SQLITE_ROW;
    // Stepping stops after a second row, which is enough to tell one row from several; the first
    // row's value becomes the result.
    while (rows < 2 && (rc = sqlite3_step(lookup)) == SQLITE_ROW) {
        if (rows++ == 0) sqlite3_result_value(context, sqlite3_column_value(lookup, 0));
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) sqlite3_result_error_code(context, rc);
    // No row at all gives NULL.
    if (rows == 0 && rc == SQLITE_DONE) sqlite3_result_null(context);
    sqlite3_reset(lookup);
    sqlite3_clear_bindings(lookup);
    // A second row replaces the value set above with the 21000 error.
    if (rows > 1) {
        const auto* name = sqlite3_value_text(argv[4]);
        ResultError(context, "21000",
                    "Cardinality violation: N_PARAM('" + std::string(name ? reinterpret_cast<const char*>(name) : "") +
                        "') matches more than one row");
    }
}

}  // namespace

namespace {

// What identifies the database's content as this connection sees it now:
// the pager's data version (any connection's commits) and this
// connection's own changes.
std::pair<std::uint64_t, std::int64_t> ContentVersion(sqlite3* db) {
    unsigned int version = 0;
    // A failed read yields -1 in the second half, which every check treats as no match, so nothing
    // is cached from it.
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return {0, -1};
    return {version, sqlite3_total_changes64(db)};
}

// A value as bytes that tell its type too, read without converting it.
void AppendValue(std::string& key, sqlite3_value* value) {
    const int type = sqlite3_value_type(value);
    // The type code comes first, so integer 7 ("17") and text "7" ("31:7") give different keys.
    key += static_cast<char>('0' + type);
    if (type == SQLITE_INTEGER) {
        key += std::to_string(sqlite3_value_int64(value));
    } else if (type == SQLITE_FLOAT) {
        const double number = sqlite3_value_double(value);
        // The double's raw bytes, always sizeof(double) of them, so no conversion to text changes
        // the value.
        key.append(reinterpret_cast<const char*>(&number), sizeof number);
    } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        const void* bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value))
                                                : sqlite3_value_blob(value);
        const int size = sqlite3_value_bytes(value);
        // The length prefix keeps adjacent values from running together: text "ab" becomes
        // "32:ab".
        key += std::to_string(size);
        key += ':';
        if (bytes) key.append(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    }
}

std::string KeyOf(sqlite3_value* path, sqlite3_value* parameter, sqlite3_value* time) {
    std::string key;
    AppendValue(key, path);
    AppendValue(key, parameter);
    AppendValue(key, time);
    return key;
}

}  // namespace

bool OuterKeyRows::Holds(sqlite3* db, sqlite3_value* path, sqlite3_value* parameter, sqlite3_value* time) const {
    const auto version = ContentVersion(db);
    // A failed version read makes Holds false, even when version_ also failed.
    return valid_ && version.second >= 0 && version == version_ && key_ == KeyOf(path, parameter, time);
}

void OuterKeyRows::Keep(sqlite3* db, sqlite3_value* path, sqlite3_value* parameter, sqlite3_value* time,
                        std::vector<std::int64_t> found) {
    version_ = ContentVersion(db);
    // A key kept under a failed version read is never reused.
    valid_ = version_.second >= 0;
    key_ = KeyOf(path, parameter, time);
    rowids = std::move(found);
}

TimeKeyRows::Loaded TimeKeyRows::Load(sqlite3_context* context, sqlite3_stmt* lookup, sqlite3_value* path,
                                      sqlite3_value* time, std::int64_t columns) {
    sqlite3* db = sqlite3_context_db_handle(context);
    std::string pathKey;
    // The path's part is kept apart so a path found too wide can be recognised for any time.
    AppendValue(pathKey, path);
    std::string key = pathKey;
    AppendValue(key, time);
    const auto version = ContentVersion(db);
    if (valid_ && version.second >= 0 && version == version_ && key == key_) return Loaded::Yes;
    // The same path with the same column count was already found too wide, so it is not read
    // again.
    if (columns == wideColumns_ && pathKey == widePath_) return Loaded::TooWide;
    valid_ = false;
    // Only the entries of the last key are emptied; rows_ keeps its entries, and pointers to them
    // stay valid because an unordered_map never moves its elements.
    for (Rows* rows : filled_) {
        rows->rowids.clear();
        rows->values.clear();
    }
    filled_.clear();
    // Worth it while the key holds up to about four rows per column.
    const std::int64_t most = 4 * std::max<std::int64_t>(columns, 1) + 4;
    sqlite3_bind_value(lookup, 1, path);
    sqlite3_bind_value(lookup, 2, time);
    sqlite3_bind_int64(lookup, 3, most + 1);
    std::int64_t read = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(lookup)) == SQLITE_ROW) {
        const auto* name = static_cast<const char*>(sqlite3_column_blob(lookup, 0));
        // PARAMETER is read as bytes with their length, which matches the text bytes Find looks
        // up.
        Rows& rows = rows_[std::string(name ? name : "", static_cast<std::size_t>(sqlite3_column_bytes(lookup, 0)))];
        // An entry emptied above re-registers with its first row, so filled_ names each parameter
        // of the key once.
        if (rows.rowids.empty()) filled_.push_back(&rows);
        rows.rowids.push_back(sqlite3_column_int64(lookup, 1));
        rows.values.emplace_back(sqlite3_value_dup(sqlite3_column_value(lookup, 2)));
        ++read;
    }
    sqlite3_reset(lookup);
    sqlite3_clear_bindings(lookup);
    if (rc != SQLITE_DONE) {
        sqlite3_result_error_code(context, rc);
        return Loaded::Failed;
    }
    // The path and column count are remembered while valid_ stays false, so the next call reads
    // again unless it brings this same path and count.
    if (read > most) {
        widePath_ = std::move(pathKey);
        wideColumns_ = columns;
        return Loaded::TooWide;
    }
    // The index holds a parameter's rows of one key in value order; they
    // pair by occurrence in stored (rowid) order.
    for (Rows* rows : filled_) {
        if (rows->rowids.size() < 2) continue;
        std::vector<std::size_t> order(rows->rowids.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Indices are sorted and the rows moved in that order, since the values are move-only
        // copies.
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return rows->rowids[a] < rows->rowids[b]; });
        Rows sorted;
        for (std::size_t i : order) {
            sorted.rowids.push_back(rows->rowids[i]);
            sorted.values.push_back(std::move(rows->values[i]));
        }
        *rows = std::move(sorted);
    }
    valid_ = version.second >= 0;
    version_ = version;
    key_ = std::move(key);
    return Loaded::Yes;
}

const TimeKeyRows::Rows* TimeKeyRows::Find(sqlite3_value* parameter) const {
    if (sqlite3_value_type(parameter) != SQLITE_TEXT) return nullptr;
    const auto* name = reinterpret_cast<const char*>(sqlite3_value_text(parameter));
    const auto found =
        rows_.find(std::string(name ? name : "", static_cast<std::size_t>(sqlite3_value_bytes(parameter))));
    // An entry still empty from an earlier key counts as absent.
    return found == rows_.end() || found->second.rowids.empty() ? nullptr : &found->second;
}

// Each function gets this object as user data and no destructor, so the object must outlive the
// registrations.
ServerFunctions::ServerFunctions(sqlite3* db) : db_(db) {
    sqlite3_create_function_v2(db, "vem_fail", 2, SQLITE_UTF8, nullptr, Fail, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vem_n_param", 6, SQLITE_UTF8, this, NParam, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vem_batch_n_param", 5, SQLITE_UTF8, this, BatchNParam, nullptr, nullptr, nullptr);
}

// A statement that fails to prepare is left empty and returns null, so for KeyRows and BatchRows
// the next call tries again.
sqlite3_stmt* ServerFunctions::Prepared(SqliteStatement& statement, const char* sql) {
    if (!statement) {
        sqlite3_stmt* raw = nullptr;
        // SQLITE_PREPARE_PERSISTENT tells SQLite the statement is kept and reused.
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return nullptr;
        }
        statement.reset(raw);
    }
    return statement.get();
}

sqlite3_stmt* ServerFunctions::KeyRows() {
    return Prepared(keyRows_,
                    "SELECT rowid, NUMBER_VALUE FROM AG_C_DATA WHERE AG_PATH=?1 AND PARAMETER=?2 AND TIME=?3");
}

sqlite3_stmt* ServerFunctions::TimeRows() {
    // Once the prepare has failed, it is not tried again for this object's life.
    if (timeRowsMissing_) return nullptr;
    // Only with the index that holds a key's rows together; a database made
    // before it had the index reads parameter by parameter.
    sqlite3_stmt* rows = Prepared(timeRows_,
                                  "SELECT PARAMETER, rowid, NUMBER_VALUE FROM AG_C_DATA INDEXED BY IX_C_KEY "
                                  "WHERE AG_PATH=?1 AND TIME=?2 LIMIT ?3");
    timeRowsMissing_ = rows == nullptr;
    return rows;
}

sqlite3_stmt* ServerFunctions::BatchRows(bool replicate) {
    if (replicate) {
        return Prepared(replicateRows_,
                        "SELECT NUMBER_VALUE FROM AG_R_DATA WHERE AG_PATH=?1 AND PS_NAME=?2 AND REPLICATE=?3 AND "
                        "PARAMETER=?4");
    }
    return Prepared(discreteRows_,
                    "SELECT NUMBER_VALUE FROM AG_D_DATA WHERE AG_PATH=?1 AND PS_NAME=?2 AND PARAMETER=?3");
}

bool ServerErrorOf(const std::string& message, std::string& sqlState, std::string& text) {
    // The layout is '[' at 0, five characters, ']' at 6 and a space at 7: "[21000] x" gives state
    // "21000" and text "x".
    if (message.size() < 8 || message[0] != '[' || message[6] != ']' || message[7] != ' ') return false;
    sqlState = message.substr(1, 5);
    text = message.substr(8);
    return true;
}

}  // namespace verdanta_emulator

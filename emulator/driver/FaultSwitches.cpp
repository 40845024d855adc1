/*
 * Caches the rows of the EMULATOR_FAULTS table for one connection and hands them out by kind.
 * Refresh re-reads the table only when the data version or this connection's total change count
 * has moved since the last read. Take fires a matching row by deleting it from both the cache and
 * the table, while Peek and PeekNamed only look. Take records the change count after its own
 * delete, so the next Refresh does not re-read because of it.
 */
#include "FaultSwitches.h"

#include "../sqlite/SqliteDatabase.h"

namespace verdanta_emulator {
namespace {

// A NULL column reads as the empty string.
std::string ColumnText(sqlite3_stmt* stmt, int i) {
    const unsigned char* text = sqlite3_column_text(stmt, i);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

}  // namespace

std::int64_t FaultSwitches::DataVersion() {
    if (!dataVersion_) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return -1;
        }
        dataVersion_.reset(raw);
    }
    const std::int64_t version =
        sqlite3_step(dataVersion_.get()) == SQLITE_ROW ? sqlite3_column_int64(dataVersion_.get(), 0) : -1;
    // Reset so the cached statement can be stepped again on the next call.
    sqlite3_reset(dataVersion_.get());
    return version;
}

void FaultSwitches::Refresh() {
    if (!armed_) return;
    // Reading the table for every statement and attribute would cost a
    // statement of its own each time; the switches read last still stand
    // when nothing was committed since.
    const std::int64_t version = DataVersion();
    // A version of -1 always forces a read, and so does the first call, because both seen values
    // start at -1.
    if (version >= 0 && version == seenVersion_ && sqlite3_total_changes64(db_) == seenChanges_) return;
    faults_.clear();
    sqlite3_stmt* raw = nullptr;
    // A database without the control table simply has no faults.
    if (sqlite3_prepare_v2(db_, "SELECT rowid, KIND, SQLSTATE, MESSAGE, DELAY_MS, MATCH FROM EMULATOR_FAULTS ORDER BY rowid",
                           -1, &raw, nullptr) == SQLITE_OK) {
        SqliteStatement stmt(raw);
        while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            Fault fault;
            fault.rowid = sqlite3_column_int64(stmt.get(), 0);
            fault.kind = ColumnText(stmt.get(), 1);
            fault.sqlState = ColumnText(stmt.get(), 2);
            fault.message = ColumnText(stmt.get(), 3);
            fault.delayMs = sqlite3_column_int64(stmt.get(), 4);
            // A NULL MATCH stays unset, which Take treats as matching every statement and
            // PeekNamed as matching every name; Peek ignores MATCH altogether.
            if (sqlite3_column_type(stmt.get(), 5) != SQLITE_NULL) fault.match = ColumnText(stmt.get(), 5);
            faults_.push_back(fault);
        }
    } else {
        sqlite3_finalize(raw);
    }
    seenChanges_ = sqlite3_total_changes64(db_);
    seenVersion_ = version;
}

void FaultSwitches::RefreshIfChanged() {
    if (sqlite3_total_changes64(db_) != seenChanges_) Refresh();
}

std::optional<Fault> FaultSwitches::Take(const char* kind, const std::string& statement) {
    for (size_t i = 0; i < faults_.size();) {
        const Fault& candidate = faults_[i];
        if (candidate.kind != kind || (candidate.match && statement.find(*candidate.match) == std::string::npos)) {
            ++i;
            continue;
        }
        // Copied before the erase, which would leave `candidate` dangling.
        const Fault fault = candidate;
        faults_.erase(faults_.begin() + static_cast<long>(i));
        SqliteStatement erase = PrepareSqlite(db_, "DELETE FROM EMULATOR_FAULTS WHERE rowid=?");
        sqlite3_bind_int64(erase.get(), 1, fault.rowid);
        // Another connection may have fired it in the meantime: then it is gone.
        sqlite3_step(erase.get());
        // When the delete removed nothing, the row was already gone, and the loop goes on at the
        // same index, which now holds the next row.
        const bool mine = sqlite3_changes(db_) > 0;
        seenChanges_ = sqlite3_total_changes64(db_);
        if (mine) return fault;
    }
    return std::nullopt;
}

std::optional<Fault> FaultSwitches::Peek(const char* kind) const {
    for (const Fault& fault : faults_) {
        if (fault.kind == kind) return fault;
    }
    return std::nullopt;
}

std::optional<Fault> FaultSwitches::PeekNamed(const char* kind, const std::string& name) const {
    for (const Fault& fault : faults_) {
        if (fault.kind == kind && (!fault.match || *fault.match == name)) return fault;
    }
    return std::nullopt;
}

}  // namespace verdanta_emulator

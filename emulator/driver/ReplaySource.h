// Answers from a recording that the forwarding driver made (see
// forward/RecordingFile.h for its tables): the n-th time a process sends a
// statement text it gets the n-th recorded answer of that text, and the last
// one after that. A text never recorded is an error that names it, so a
// replay never invents data.
#pragma once

#include "../sqlite/SqliteDatabase.h"

#include <sql.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace verdanta_emulator {

struct ReplayColumn {
    std::string name;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
};

struct ReplayAnswer {
    std::int64_t statement = 0;  // recorded_statement.id
    std::string outcome;         // rows, failed, failed_fetch
    std::vector<ReplayColumn> columns;
    std::string sqlState;        // of the first diagnostic of a failure
    std::string message;
};

// Opens a recording for reading only (also in a folder this user cannot
// write to), trusting nothing its schema says. Raises OdbcError 08001 when
// it cannot be opened and HY000 when it is not a recording.
SqliteHandle OpenRecordingForReplay(const std::string& path);

// Raises OdbcError 42000 for a text not in the recording, HY000 for a file
// that is not a recording, for an answer that was cut short (its last row
// never stored) and for one that disagrees with the recording's own schema.
// The text only ever reaches SQLite as a bound parameter.
ReplayAnswer NextReplayAnswer(sqlite3* recording, const std::string& recordingPath, const std::string& text);

}  // namespace verdanta_emulator

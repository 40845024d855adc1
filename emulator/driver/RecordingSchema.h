// The tables of a recording (forward/RecordingFile.h describes them) and the
// check that a file holds exactly those: plain tables with the expected
// columns and nothing that runs code when read or written (no views,
// triggers, virtual tables or generated columns). Both the recorder, before
// it appends to a file, and the replay, before it answers from one, ask.
#pragma once

#include <sqlite3.h>

#include <string>

namespace verdanta_emulator {

// Stops a connection from trusting what a file's schema says: functions
// named in it are not called and the schema cannot be written through SQL.
void DistrustSchema(sqlite3* db);

// What makes the file no recording, or empty when it is one. `valueColumns`
// receives N of the row table's c1..cN.
std::string RecordingSchemaProblem(sqlite3* db, size_t& valueColumns);

}  // namespace verdanta_emulator

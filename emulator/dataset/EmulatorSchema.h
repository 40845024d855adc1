// The tables, indexes and control tables of an emulator database file.
#pragma once

#include <sqlite3.h>

namespace verdanta_emulator {

// Creates every table and index that is missing; existing data stays.
void CreateEmulatorSchema(sqlite3* db);

}  // namespace verdanta_emulator

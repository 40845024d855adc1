// Builds an emulator database file from SQL dataset scripts.
#pragma once

#include <string>
#include <vector>

namespace verdanta_emulator {

// Creates the file when needed, adds the emulator schema, then runs each
// script (plain SQL, usually INSERT statements) in one transaction.
// Raises SqliteError on any failure, naming the script.
void LoadDataset(const std::string& databasePath, const std::vector<std::string>& scriptPaths);

// Same, with the SQL given as text.
void LoadDatasetText(const std::string& databasePath, const std::string& sql);

}  // namespace verdanta_emulator

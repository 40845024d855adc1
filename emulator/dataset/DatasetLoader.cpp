/*
 * Builds an emulator database by opening or creating the file and adding the schema. It then runs
 * the SQL between BEGIN and COMMIT, so nothing from the scripts is committed unless all of them
 * run.
 */
#include "DatasetLoader.h"

#include "../sqlite/SqliteDatabase.h"
#include "EmulatorSchema.h"

#include <fstream>
#include <sstream>

namespace verdanta_emulator {
namespace {

// The file is read in binary mode so the text reaches SQLite unchanged. An unreadable file raises
// the same SqliteError type as SQL failures do.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw SqliteError("cannot read dataset script '" + path + "'");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

void LoadDataset(const std::string& databasePath, const std::vector<std::string>& scriptPaths) {
    SqliteHandle db = OpenSqlite(databasePath, true);
    CreateEmulatorSchema(db.get());
    ExecSqlite(db.get(), "BEGIN");
    for (const std::string& path : scriptPaths) {
        try {
            ExecSqlite(db.get(), ReadWholeFile(path));
        } catch (const SqliteError& error) {
            // The rethrow prefixes the script path to the SQLite message.
            throw SqliteError(path + ": " + error.what());
        }
    }
    ExecSqlite(db.get(), "COMMIT");
}

void LoadDatasetText(const std::string& databasePath, const std::string& sql) {
    SqliteHandle db = OpenSqlite(databasePath, true);
    CreateEmulatorSchema(db.get());
    ExecSqlite(db.get(), "BEGIN");
    ExecSqlite(db.get(), sql);
    ExecSqlite(db.get(), "COMMIT");
}

}  // namespace verdanta_emulator

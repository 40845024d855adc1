// verdanta-emulator-load DATABASE [--postgres CONNECTION [--schema NAME]] SCRIPT.sql...
// Creates (or extends) an emulator database file and runs the SQL dataset
// scripts into it; with --postgres the file's tables then replace the
// emulator's tables in that PostgreSQL database (libpq connection string).
#include "dataset/DatasetLoader.h"
#include "dataset/PostgresDataset.h"
#include "sqlite/SqliteDatabase.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::cerr << "usage: " << argv[0] << " DATABASE [--postgres CONNECTION [--schema NAME]] [SCRIPT.sql...]\n";
        return 2;
    }
    std::vector<std::string> scripts;
    verdanta_emulator::PostgresTarget postgres;
    bool toPostgres = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--postgres") == 0 && i + 1 < argc) {
            postgres.connection = argv[++i];
            toPostgres = true;
        } else if (std::strcmp(argv[i], "--schema") == 0 && i + 1 < argc) {
            postgres.schema = argv[++i];
        } else {
            scripts.emplace_back(argv[i]);
        }
    }
    try {
        verdanta_emulator::LoadDataset(argv[1], scripts);
        if (toPostgres) verdanta_emulator::TransferToPostgres(argv[1], postgres);
    } catch (const std::runtime_error& error) {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}

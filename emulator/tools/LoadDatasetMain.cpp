// verdanta-emulator-load DATABASE SCRIPT.sql...
// Creates (or extends) an emulator database file and runs the SQL dataset
// scripts into it.
#include "dataset/DatasetLoader.h"
#include "sqlite/SqliteDatabase.h"

#include <iostream>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " DATABASE [SCRIPT.sql...]\n";
        return 2;
    }
    try {
        verdanta_emulator::LoadDataset(argv[1], std::vector<std::string>(argv + 2, argv + argc));
    } catch (const verdanta_emulator::SqliteError& error) {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}

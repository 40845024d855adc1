// verdanta-emulator-demo DATABASE [--days N | --minutes N] [--units N]
//                        [--probes N] [--no-phase] [--single-group]
//                        [--postgres CONNECTION [--schema NAME]]
// Writes the demo dataset of a small bioreactor plant into a new database
// file; with --postgres the same rows then go into that PostgreSQL database
// (libpq connection string) as well.
#include "dataset/DemoDatasetGenerator.h"
#include "dataset/PostgresDataset.h"
#include "sqlite/SqliteDatabase.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// Prints the usage line to standard error; main returns its 2 as the exit status for any command
// line it cannot parse.
int Usage(const char* program) {
    std::cerr << "usage: " << program
              << " DATABASE [--days N | --minutes N] [--units N] [--probes N] [--no-phase] [--single-group]"
                 " [--postgres CONNECTION [--schema NAME]]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The database path must come first, and a first argument starting with '-' is taken as a
    // misplaced option.
    if (argc < 2 || argv[1][0] == '-') return Usage(argv[0]);
    verdanta_emulator::DemoDatasetOptions options;
    verdanta_emulator::PostgresTarget postgres;
    bool toPostgres = false;
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        // An option that needs a value but ends the command line fails its test and falls through
        // to Usage.
        const bool hasValue = i + 1 < argc;
        // Days become minutes, e.g. --days 2 gives 2880; --days and --minutes write the same
        // field, so the last one wins, and atoll turns text that is not a number into 0.
        if (std::strcmp(arg, "--days") == 0 && hasValue) options.minutes = std::atoll(argv[++i]) * 24 * 60;
        else if (std::strcmp(arg, "--minutes") == 0 && hasValue) options.minutes = std::atoll(argv[++i]);
        else if (std::strcmp(arg, "--units") == 0 && hasValue) options.units = std::atoi(argv[++i]);
        else if (std::strcmp(arg, "--probes") == 0 && hasValue) options.extraProbes = std::atoi(argv[++i]);
        else if (std::strcmp(arg, "--no-phase") == 0) options.textPhase = false;
        else if (std::strcmp(arg, "--single-group") == 0) options.secondGroup = false;
        else if (std::strcmp(arg, "--postgres") == 0 && hasValue) {
            // --schema may come before or after --postgres, but it only takes effect when
            // --postgres is given.
            postgres.connection = argv[++i];
            toPostgres = true;
        } else if (std::strcmp(arg, "--schema") == 0 && hasValue) postgres.schema = argv[++i];
        else return Usage(argv[0]);
    }
    try {
        // The dataset is written to the file first, and the counts it returns are printed before
        // any copy.
        const auto counts = verdanta_emulator::GenerateDemoDataset(argv[1], options);
        std::cout << argv[1] << ": " << counts.batches << " batches, " << counts.continuousRows
                  << " continuous rows, " << counts.discreteRows << " discrete rows, " << counts.replicateRows
                  << " replicate rows\n";
        if (toPostgres) {
            // The copy reads back the file that was just written, so a generation failure never
            // reaches PostgreSQL.
            verdanta_emulator::TransferToPostgres(argv[1], postgres);
            std::cout << "copied into PostgreSQL (" << postgres.connection << ")\n";
        }
    } catch (const std::runtime_error& error) {
        // Either step's runtime_error ends the program with status 1 and its message.
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}

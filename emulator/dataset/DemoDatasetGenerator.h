// Generates a realistic demo dataset of a small batch plant: bioreactor units
// sampled every minute, batches with start and end timestamps, discrete batch
// values and replicate lab measurements.
#pragma once

#include <cstdint>
#include <string>

namespace verdanta_emulator {

struct DemoDatasetOptions {
    int units = 3;                  // AG paths "Imports:\Kovane\Unit1", ...
    std::int64_t minutes = 14 * 24 * 60;  // length of the sampled period
    int extraProbes = 0;            // additional double parameters "Probe 1", ... in group OG1
    bool textPhase = true;          // the text parameter "Phase" in group OG1
    bool secondGroup = true;        // group OG2 (sampled 30 s later): Dissolved Oxygen, Agitation
    std::string start = "2024-03-01 00:00:00";  // first sample, local wall-clock time
};

struct DemoDatasetCounts {
    std::int64_t continuousRows = 0;
    std::int64_t discreteRows = 0;
    std::int64_t replicateRows = 0;
    std::int64_t batches = 0;
};

// Writes the dataset into a new or empty database file (adds the schema).
DemoDatasetCounts GenerateDemoDataset(const std::string& databasePath, const DemoDatasetOptions& options);

}  // namespace verdanta_emulator

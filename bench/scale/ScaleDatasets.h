// The databases of the scale benchmark, written straight into emulator
// files with INSERT ... SELECT over recursive row generators in one
// transaction. Times are local wall-clock texts of the process's zone, as a
// server that stores local time holds them.
#pragma once

#include <cstdint>
#include <string>

namespace scale_bench {

// Tags of one AG path of the plant site: 24 continuous double tags, 12 in
// each of two offset groups, then 6 discrete and 3 replicate tags.
constexpr int kTagsPerPath = 33;

// 2024-10-01 00:00:00 in Europe/Berlin: the first sample of every data set.
// The autumn change of that year falls on day 27.
constexpr std::int64_t kDataStart = 1727733600;

// The wide path: one offset group of many double tags sampled each minute
// for two hours, in the batches B0 (first hour) and B1 (second hour).
constexpr int kWideMinutes = 120;
extern const char* const kWidePath;

// The long path: 20 double tags of one offset group sampled every second.
constexpr int kLongTags = 20;
extern const char* const kLongPath;

struct GeneratedDatabase {
    std::string path;
    std::int64_t rows = 0;  // rows inserted, all tables
    double seconds = 0;     // wall time of the generation
    double bytes = 0;       // size of the file
};

// `paths` AG paths in the manifest, each with the kTagsPerPath tags in the
// catalogue; no data rows (opening reads only the catalogue).
GeneratedDatabase GenerateSite(const std::string& file, int paths);

// kWidePath with `tags` double tags in offset group G1, kWideMinutes rows a
// tag, batch membership and offsets, and each tag's "_End Timestamp" per batch.
GeneratedDatabase GenerateWide(const std::string& file, int tags);

// kLongPath with kLongTags double tags, one row a tag and second for `days`.
GeneratedDatabase GenerateLong(const std::string& file, int days);

}  // namespace scale_bench

// Whether a history read fits in memory, decided before anything is read:
// for the aligned table and a chart the probe holds every row of the answer,
// and then its printed text, at once; CSV and JSON hold one window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tessel_probe {

// About how many bytes holding and printing `points` rows of `tags` tags
// takes, the adapter's vectors of one window of `windowPoints` rows
// included, and the chart when one is drawn.
// `everyRow` false: the rows are printed window by window (CSV and JSON
// without a chart), so only one window's are held.
std::uint64_t HistoryMemoryNeed(std::uint64_t points, std::size_t tags, std::uint32_t windowPoints, bool chart,
                                bool everyRow = true);

// The memory the system can hand out without swapping (MemAvailable of
// /proc/meminfo, else the free physical pages); empty when unknown.
std::optional<std::uint64_t> AvailableMemory();

// Throws UsageError, naming both figures, when the read needs more than
// `available` bytes.
void CheckHistoryFits(std::uint64_t points, std::size_t tags, std::uint32_t windowPoints, bool chart,
                      bool everyRow, std::optional<std::uint64_t> available);

}  // namespace tessel_probe

#include "MemoryCheck.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Cell.h"
#include "ProbeError.h"

namespace tessel_probe {

namespace {

// A printed cell: its text (a time is 25 characters), held once as a
// string of its own by the aligned table and once in the output.
constexpr std::uint64_t kPrintedCellBytes = 2 * 32 + 40;
// One cell of the adapter's vectors while a window is read, and the probe's
// copy of it.
constexpr std::uint64_t kAdapterCellBytes = 96;
// One cell of the chart: its values and a step of a path.
constexpr std::uint64_t kChartCellBytes = 48;

std::string Size(std::uint64_t bytes)
{
    char text[32];
    if (bytes >= (1ull << 30)) {
        std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1ull << 30));
    } else {
        std::snprintf(text, sizeof text, "%.0f MiB", static_cast<double>(bytes) / (1ull << 20));
    }
    return text;
}

}  // namespace

std::uint64_t HistoryMemoryNeed(std::uint64_t points, std::size_t tags, std::uint32_t windowPoints, bool chart,
                                bool everyRow)
{
    // Doubles, so that no product wraps round.
    const double cells = static_cast<double>(tags) + 1;  // the time column
    const double row = sizeof(std::vector<Cell>) * 2 + cells * (sizeof(Cell) + kPrintedCellBytes) +
                       (chart ? static_cast<double>(tags) * kChartCellBytes : 0.0);
    const double window = static_cast<double>(std::min<std::uint64_t>(points, windowPoints)) *
                          static_cast<double>(tags) * kAdapterCellBytes;
    const double held = everyRow ? static_cast<double>(points) : static_cast<double>(std::min<std::uint64_t>(points, windowPoints));
    const double total = held * row + window;
    return total >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(total);
}

std::optional<std::uint64_t> AvailableMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t kibibytes = 0;
        if (fields >> name >> kibibytes && name == "MemAvailable:") {
            return kibibytes * 1024;
        }
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    return std::nullopt;
}

void CheckHistoryFits(std::uint64_t points, std::size_t tags, std::uint32_t windowPoints, bool chart,
                      bool everyRow, std::optional<std::uint64_t> available)
{
    const std::uint64_t need = HistoryMemoryNeed(points, tags, windowPoints, chart, everyRow);
    if (available && need > *available) {
        throw UsageError("--points " + std::to_string(points) + " with " + std::to_string(tags) +
                         (tags == 1 ? " tag" : " tags") + " needs about " + Size(need) +
                         " of memory to hold and print, more than the " + Size(*available) +
                         " available; read fewer points (a longer --interval or a shorter window)");
    }
}

}  // namespace tessel_probe

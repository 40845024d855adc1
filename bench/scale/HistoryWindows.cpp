/*
 * Reads consecutive windows of one-second history through the library's export and checks each
 * window. Each window's vectors are freed before the next request, so at most one window's vectors
 * are held at a time.
 */
#include "HistoryWindows.h"

#include <string>

namespace scale_bench {

namespace {

bool AllFloats(const TesselLibrary& library, tessel2_vector row, std::size_t cells)
{
    // Wraps the single row in a vector, so FloatCells counts only that row's float cells.
    return library.FloatCells({row}) == cells;
}

}  // namespace

std::int64_t ReadWindows(const TesselLibrary& library, tessel2_connection connection,
                         const std::vector<tessel2_tag>& tags, const Windows& windows)
{
    const auto read = TESSEL_EXPORT(library, tessel2_connectionReadHistoricalDataEx);
    std::vector<tessel2_vector> rows;
    std::int64_t cells = 0;
    for (std::uint32_t w = 0; w < windows.count; ++w) {
        rows.assign(windows.seconds, 0);
        // Windows are back to back: with start S and 3600 seconds, window 2 begins at S + 7200.
        const std::int64_t start = windows.start + static_cast<std::int64_t>(w) * windows.seconds;
        const tessel2_status status = read(connection, tags.data(), static_cast<std::uint32_t>(tags.size()),
                                           static_cast<tessel2_time>(start), 1, windows.seconds, rows.data());
        if (status != TESSEL2_OK) {
            rows.clear();
            throw ExportFailure("the window at " + std::to_string(start) + " returned " + std::to_string(status));
        }
        // Only the first and last rows of a window are checked, not the rows between.
        const bool complete = AllFloats(library, rows.front(), tags.size()) &&
                              AllFloats(library, rows.back(), tags.size());
        library.FreeVectors(rows);
        if (!complete) {
            throw ExportFailure("the window at " + std::to_string(start) + " has rows without values");
        }
        // Each window adds seconds × tags; 3600 seconds of 20 tags adds 72000.
        cells += static_cast<std::int64_t>(windows.seconds) * static_cast<std::int64_t>(tags.size());
    }
    return cells;
}

}  // namespace scale_bench

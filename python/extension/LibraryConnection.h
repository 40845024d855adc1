// One open connection of the library, as the Python package uses it. Every
// method runs library calls only; the caller releases the GIL around them.
// The library does not guard one connection against calls from two threads
// at once, so every call on it takes this object's mutex.
#pragma once

#include "ColumnBuilder.h"
#include "tessel2.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace verdanta_tessel_py {

struct NamedHandle {
    uint32_t handle;
    std::string name;
};

struct ActiveBatch {
    std::string batch;
    std::int64_t start;
    std::int64_t end;  // -1 while the batch runs
};

class LibraryConnection {
public:
    explicit LibraryConnection(const std::string& name);
    LibraryConnection(const LibraryConnection&) = delete;
    LibraryConnection& operator=(const LibraryConnection&) = delete;
    ~LibraryConnection();

    // Closes the connection; waits for a call on it that is running. A
    // second close does nothing.
    void Close();
    bool Closed();

    std::vector<NamedHandle> Nodes();
    std::vector<NamedHandle> Tags(tessel2_node node);
    std::int64_t CurrentTime();

    std::vector<ColumnBuilder> ReadCurrent(const std::vector<tessel2_tag>& tags);
    std::vector<ColumnBuilder> ReadBatch(const std::vector<tessel2_tag>& tags, const std::string& batch);
    std::vector<ColumnBuilder> ReadReplicates(const std::vector<tessel2_tag>& tags, const std::string& batch);

    // Reads the grid start, start + interval, ... in windows of at most
    // `windowRows` rows; `betweenWindows` runs after each window but the
    // last (the package checks for Ctrl-C there).
    template <typename BetweenWindows>
    std::vector<ColumnBuilder> ReadHistory(const std::vector<tessel2_tag>& tags, std::int64_t start,
                                           std::int64_t interval, std::uint64_t points, std::uint64_t windowRows,
                                           BetweenWindows betweenWindows);

    std::pair<std::int64_t, std::int64_t> BatchTimes(tessel2_node node, const std::string& batch);
    std::vector<ActiveBatch> ActiveBatches(tessel2_node node, std::int64_t from, std::int64_t to);

private:
    // The handle for a call of `function`; a closed connection is refused as
    // the library refuses a closed handle.
    tessel2_connection Handle(const char* function) const;
    void ReadHistoryWindow(const std::vector<tessel2_tag>& tags, std::int64_t start, std::int64_t interval,
                           std::uint64_t firstRow, std::uint32_t rows, std::vector<ColumnBuilder>& columns,
                           std::string& buffer);

    std::mutex mutex_;
    tessel2_connection handle_ = 0;
};

template <typename BetweenWindows>
std::vector<ColumnBuilder> LibraryConnection::ReadHistory(const std::vector<tessel2_tag>& tags, std::int64_t start,
                                                          std::int64_t interval, std::uint64_t points,
                                                          std::uint64_t windowRows, BetweenWindows betweenWindows) {
    std::vector<ColumnBuilder> columns(tags.size(), ColumnBuilder(points));
    std::string buffer;
    for (std::uint64_t done = 0; done < points;) {
        const std::uint64_t rows = std::min(windowRows, points - done);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ReadHistoryWindow(tags, start + static_cast<std::int64_t>(done) * interval, interval, done,
                              static_cast<std::uint32_t>(rows), columns, buffer);
        }
        done += rows;
        if (done < points) betweenWindows();
    }
    return columns;
}

}  // namespace verdanta_tessel_py

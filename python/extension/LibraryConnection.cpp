/*
 * Wraps one library connection handle for the Python bindings. Each public method locks mutex_ and
 * gets the connection from Handle, which refuses a closed one. It then calls the library and
 * passes the status to Check, which throws StatusError on anything but TESSEL2_OK. Strings and
 * vectors the library hands back go into owning wrappers, adopted only after a good status, and
 * are read into NamedHandle lists or ColumnBuilder columns through the VectorCells helpers. The
 * connection itself is counted in HeldHandleCount from open until Close.
 */
#include "LibraryConnection.h"

#include "OwnedHandles.h"
#include "StatusError.h"
#include "VectorCells.h"

#include <cstdlib>

namespace verdanta_tessel_py {

namespace {

// The library takes a 32-bit tag count, so the vector's size is narrowed to it.
uint32_t TagCount(const std::vector<tessel2_tag>& tags) { return static_cast<uint32_t>(tags.size()); }

// Asks `getName` for a string handle and owns it, so it is freed on return or throw, then copies
// its bytes through the shared buffer.
std::string NameOf(tessel2_status (*getName)(uint32_t, tessel2_string*), uint32_t handle, const char* function,
                   std::string& buffer) {
    OwnedString name;
    Check(getName(handle, name.Out()), function);
    name.Adopt();
    return CopyString(name.Get(), buffer);
}

// The `count` children of a connection or node, each with its name.
template <typename Child>
std::vector<NamedHandle> NamedChildren(uint32_t count, Child child) {
    std::vector<NamedHandle> children;
    children.reserve(count);
    // One buffer serves every child's name: it grows once to the longest name and is then reused.
    std::string buffer;
    for (uint32_t index = 0; index < count; ++index) children.push_back(child(index, buffer));
    return children;
}

// The cells of the one vector that a current or batch read hands out, one
// per tag; `read` stores the vector.
template <typename Read>
std::vector<ColumnBuilder> CellsOfOneVector(std::size_t tagCount, const char* function, Read read) {
    // Each builder has one row. The read returns a single vector with cell i for tag i, and
    // ReadRowCells spreads it into row 0 of each builder.
    std::vector<ColumnBuilder> columns(tagCount, ColumnBuilder(1));
    OwnedVector values;
    Check(read(values.Out()), function);
    values.Adopt();
    std::string buffer;
    ReadRowCells(values.Get(), columns, 0, buffer);
    return columns;
}

// "<id>\0<start>\0<end>", as tessel2_nodeGetActiveBatches lays out a cell.
ActiveBatch ParseActiveBatch(const std::string& cell) {
    // The cell "b", NUL, "10", NUL, "-1" gives batch "b", start 10 and end -1. A cell with fewer
    // than two NULs is reported as a failed tessel2_nodeGetActiveBatches.
    const std::size_t first = cell.find('\0');
    const std::size_t second = first == std::string::npos ? first : cell.find('\0', first + 1);
    if (second == std::string::npos) throw StatusError{TESSEL2_FAILED, "tessel2_nodeGetActiveBatches"};
    const std::string start = cell.substr(first + 1, second - first - 1);
    const std::string end = cell.substr(second + 1);
    return ActiveBatch{cell.substr(0, first), std::strtoll(start.c_str(), nullptr, 10),
                       std::strtoll(end.c_str(), nullptr, 10)};
}

}  // namespace

// The count is a function-local static, so it exists before any handle is taken, whatever order
// statics start in.
std::atomic<std::int64_t>& HeldHandleCount() {
    static std::atomic<std::int64_t> count{0};
    return count;
}

LibraryConnection::LibraryConnection(const std::string& name) {
    // The count rises only after the library has opened the handle. If opening fails, the throw
    // leaves no object and no destructor runs.
    Check(tessel2_connectionOpen(name.c_str(), &handle_), "tessel2_connectionOpen");
    CountTaken();
}

LibraryConnection::~LibraryConnection() { Close(); }

// Holding the mutex makes Close wait for a running call. A zero handle_ marks the connection
// closed, so a second Close, or the destructor after Close, does nothing.
void LibraryConnection::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (handle_ == 0) return;
    tessel2_connectionClose(handle_);
    CountReleased();
    handle_ = 0;
}

bool LibraryConnection::Closed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return handle_ == 0;
}

// Reads handle_ without locking; every caller already holds mutex_.
tessel2_connection LibraryConnection::Handle(const char* function) const {
    if (handle_ == 0) throw StatusError{TESSEL2_INVALID_ARGUMENT, function};
    return handle_;
}

std::vector<NamedHandle> LibraryConnection::Nodes() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The count and every child are fetched under one lock, so Close cannot run between them.
    const tessel2_connection connection = Handle("tessel2_connectionGetNumNodes");
    uint32_t count = 0;
    Check(tessel2_connectionGetNumNodes(connection, &count), "tessel2_connectionGetNumNodes");
    return NamedChildren(count, [connection](uint32_t index, std::string& buffer) {
        tessel2_node node = 0;
        Check(tessel2_connectionGetNode(connection, index, &node), "tessel2_connectionGetNode");
        return NamedHandle{node, NameOf(tessel2_nodeGetName, node, "tessel2_nodeGetName", buffer)};
    });
}

std::vector<NamedHandle> LibraryConnection::Tags(tessel2_node node) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Called only to refuse a closed connection; the node handle is passed to the library as
    // given.
    Handle("tessel2_nodeGetNumTags");
    uint32_t count = 0;
    Check(tessel2_nodeGetNumTags(node, &count), "tessel2_nodeGetNumTags");
    return NamedChildren(count, [node](uint32_t index, std::string& buffer) {
        tessel2_tag tag = 0;
        Check(tessel2_nodeGetTag(node, index, &tag), "tessel2_nodeGetTag");
        return NamedHandle{tag, NameOf(tessel2_tagGetName, tag, "tessel2_tagGetName", buffer)};
    });
}

std::int64_t LibraryConnection::CurrentTime() {
    std::lock_guard<std::mutex> lock(mutex_);
    tessel2_time now = 0;
    Check(tessel2_connectionGetCurrentTime(Handle("tessel2_connectionGetCurrentTime"), &now),
          "tessel2_connectionGetCurrentTime");
    return now;
}

std::vector<ColumnBuilder> LibraryConnection::ReadCurrent(const std::vector<tessel2_tag>& tags) {
    constexpr const char* function = "tessel2_connectionReadCurrentData";
    std::lock_guard<std::mutex> lock(mutex_);
    const tessel2_connection connection = Handle(function);
    // The lambda captures by reference; it runs inside CellsOfOneVector, before this method
    // returns.
    return CellsOfOneVector(tags.size(), function, [&](tessel2_vector* values) {
        return tessel2_connectionReadCurrentData(connection, tags.data(), TagCount(tags), values);
    });
}

std::vector<ColumnBuilder> LibraryConnection::ReadBatch(const std::vector<tessel2_tag>& tags,
                                                        const std::string& batch) {
    constexpr const char* function = "tessel2_connectionReadBatchData";
    std::lock_guard<std::mutex> lock(mutex_);
    const tessel2_connection connection = Handle(function);
    return CellsOfOneVector(tags.size(), function, [&](tessel2_vector* values) {
        return tessel2_connectionReadBatchData(connection, tags.data(), TagCount(tags), batch.c_str(), values);
    });
}

std::vector<ColumnBuilder> LibraryConnection::ReadReplicates(const std::vector<tessel2_tag>& tags,
                                                             const std::string& batch) {
    std::string buffer;
    std::lock_guard<std::mutex> lock(mutex_);
    // One vector per tag. The library fills the array only on TESSEL2_OK, and Adopt counts every
    // slot.
    OwnedVectorArray vectors(tags.size());
    Check(tessel2_connectionReadDiscreteData(Handle("tessel2_connectionReadDiscreteData"), tags.data(),
                                             TagCount(tags), batch.c_str(), 0, vectors.Out()),
          "tessel2_connectionReadDiscreteData");
    vectors.Adopt();
    std::vector<ColumnBuilder> columns;
    columns.reserve(tags.size());
    for (std::size_t i = 0; i < vectors.Size(); ++i) {
        // Each tag's builder is sized to its own vector, so tags may return different numbers of
        // replicates.
        columns.emplace_back(VectorLength(vectors[i]));
        ReadVectorCells(vectors[i], columns.back(), buffer);
    }
    return columns;
}

void LibraryConnection::ReadHistoryWindow(const std::vector<tessel2_tag>& tags, std::int64_t start,
                                          std::int64_t interval, std::uint64_t firstRow, std::uint32_t rows,
                                          std::vector<ColumnBuilder>& columns, std::string& buffer) {
    // Runs with mutex_ held by ReadHistory; there is one vector per grid row, each holding one
    // cell per tag.
    OwnedVectorArray vectors(rows);
    Check(tessel2_connectionReadHistoricalDataEx(Handle("tessel2_connectionReadHistoricalDataEx"), tags.data(),
                                                 TagCount(tags), static_cast<tessel2_time>(start),
                                                 static_cast<tessel2_time>(interval), rows, vectors.Out()),
          "tessel2_connectionReadHistoricalDataEx");
    vectors.Adopt();
    // Window rows go to firstRow + row of the full-length builders. With 1000-row windows, the
    // second window fills rows 1000 to 1999.
    for (std::uint32_t row = 0; row < rows; ++row) ReadRowCells(vectors[row], columns, firstRow + row, buffer);
}

std::pair<std::int64_t, std::int64_t> LibraryConnection::BatchTimes(tessel2_node node, const std::string& batch) {
    std::lock_guard<std::mutex> lock(mutex_);
    Handle("tessel2_nodeGetBatchTimes");
    tessel2_time start = 0;
    tessel2_time end = 0;
    Check(tessel2_nodeGetBatchTimes(node, batch.c_str(), 0, &start, &end), "tessel2_nodeGetBatchTimes");
    return {start, end};
}

std::vector<ActiveBatch> LibraryConnection::ActiveBatches(tessel2_node node, std::int64_t from, std::int64_t to) {
    std::string buffer;
    std::lock_guard<std::mutex> lock(mutex_);
    Handle("tessel2_nodeGetActiveBatches");
    OwnedVector batches;
    Check(tessel2_nodeGetActiveBatches(node, static_cast<tessel2_time>(from), static_cast<tessel2_time>(to),
                                       batches.Out()),
          "tessel2_nodeGetActiveBatches");
    batches.Adopt();
    // One text cell per active batch, each parsed by ParseActiveBatch. A malformed cell throws,
    // and the owned vector is still freed.
    const uint32_t count = VectorLength(batches.Get());
    std::vector<ActiveBatch> active;
    active.reserve(count);
    for (uint32_t i = 0; i < count; ++i) active.push_back(ParseActiveBatch(CellText(batches.Get(), i, buffer)));
    return active;
}

}  // namespace verdanta_tessel_py

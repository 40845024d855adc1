// The node's batch calls: one batch's start and end, and the batches active
// in a window.
#include <cerrno>
#include <cstdlib>

#include "AdapterObjects.h"
#include "Commands.h"

namespace tessel_probe {

namespace {

// -1 is the adapter's "no time": an empty cell.
Cell TimeCell(std::int64_t seconds)
{
    return seconds == -1 ? Cell() : Cell(TimeValue{seconds});
}

// Accepts only a whole decimal string: empty text, trailing characters (for example "12x" stops at
// the x) or an out-of-range value that sets errno all fail.
bool ParseDecimal(const std::string& text, std::int64_t& value)
{
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end == text.c_str() + text.size();
}

}  // namespace

ResultTable BatchTimes(const Session& session, const std::string& node, const std::string& batch,
                       std::int32_t time)
{
    const BrowseNode& found = session.FindNode(node);
    // Both start at -1, so a time the adapter leaves unset on success shows as an empty cell.
    tessel2_time start = -1;
    tessel2_time end = -1;
    TESSEL_PROBE_CALL(session.Library(), tessel2_nodeGetBatchTimes, found.handle, batch.c_str(), time, &start, &end);
    ResultTable table;
    table.columns = {"batch", "start", "end"};
    table.rows.push_back({batch, TimeCell(start), TimeCell(end)});
    return table;
}

std::vector<Cell> ActiveBatchRow(const std::string& cell)
{
    // The cell text is the identifier, a NUL, the start, a NUL and the end; for example "B7", NUL,
    // "3600", NUL, "-1" gives B7, a time 3600 seconds after 1970 and an empty end.
    const std::string::size_type first = cell.find('\0');
    // With no first NUL, second stays npos, so the check below throws without searching further.
    const std::string::size_type second = first == std::string::npos ? first : cell.find('\0', first + 1);
    std::int64_t start = 0;
    std::int64_t end = 0;
    // The checks short-circuit, so substr is never reached with an npos position.
    if (second == std::string::npos || !ParseDecimal(cell.substr(first + 1, second - first - 1), start) ||
        !ParseDecimal(cell.substr(second + 1), end)) {
        throw ProbeError("tessel2_nodeGetActiveBatches handed out a cell that is not identifier, NUL, start, NUL, "
                         "end");
    }
    // The identifier is everything before the first NUL, and it may be empty.
    return {cell.substr(0, first), TimeCell(start), TimeCell(end)};
}

ResultTable ActiveBatches(const Session& session, const std::string& node, std::int32_t from, std::int32_t to)
{
    const BrowseNode& found = session.FindNode(node);
    tessel2_vector batches = 0;
    TESSEL_PROBE_CALL(session.Library(), tessel2_nodeGetActiveBatches, found.handle, from, to, &batches);
    // The handle is owned at once, so it is freed even when a cell below makes this function
    // throw.
    const OwnedVector owned(session.Library(), batches);
    ResultTable table;
    table.columns = {"batch", "start", "end"};
    for (const Cell& cell : owned.Cells()) {
        const std::string* text = std::get_if<std::string>(&cell);
        if (text == nullptr) {
            throw ProbeError("tessel2_nodeGetActiveBatches handed out a cell that holds no text");
        }
        table.rows.push_back(ActiveBatchRow(*text));
    }
    return table;
}

}  // namespace tessel_probe

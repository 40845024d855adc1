#pragma once

#include <string>

#include "database/TimeConversion.h"

namespace tessel {

class Connection;
class ValueVector;

// The batch routines that ordinary and aggregated nodes share. `className`
// only labels the log lines ("OffsetGroup" or "AggregatedBatchNode"). Both
// run on the connection's open database and raise DatabaseError on a
// database failure, leaving the database to the caller.

// Appends one text cell per batch of the AG path active between `from` and
// `to`: identifier, NUL, start, NUL, end, the times in decimal seconds (-1
// for a batch not ended). A batch is appended once per call however many
// rows the server returns for it.
void QueryActiveBatches(const char* className, const std::string& path, const std::string& startField,
                        const std::string& stopField, Connection& connection, Time from, Time to,
                        ValueVector& batches);

// True when the AG path knows the batch: start and end are then set from its
// first row (end -1 while it runs). False leaves them untouched.
bool QueryBatchTimes(const char* className, const std::string& batch, const std::string& path,
                     const std::string& startField, const std::string& stopField, Connection& connection,
                     Time& start, Time& end);

}  // namespace tessel

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "configuration/Configuration.h"
#include "database/Database.h"
#include "model/Node.h"

namespace tessel {

// What a host opens by configuration name: the settings, the log, the
// database and the nodes found when it was built. Nothing is discovered
// later; only the database may be closed by an error and reopened.
class Connection {
public:
    // Builds the whole tree. A database that does not open leaves a complete
    // connection without nodes. Throws on failure, having destroyed what was
    // built.
    explicit Connection(const std::string& configurationName);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::size_t NodeCount() const { return nodes_.size(); }
    Node& NodeAt(std::size_t index) const { return *nodes_[index]; }

    Configuration& Settings() { return configuration_; }
    Logger& Log() { return configuration_.ConnectionLog(); }
    Database& Db() { return database_; }

    // Opens the database unless it is open; false when it did not open.
    // Throws Exception when the driver refuses the connection.
    bool OpenDatabase();

    // The reads: group the entries by node and collect the answer, one cell
    // per column (columns 0 .. columnCount - 1). Throw on failure; nothing of
    // the answer survives a failure.
    std::unique_ptr<ValueVector> ReadCurrentData(const TagEntries& entries, std::size_t columnCount);
    ResultMatrix ReadHistoricalData(const TagEntries& entries, std::size_t columnCount, Time start, Time interval,
                                    std::uint32_t rowCount);
    std::unique_ptr<ValueVector> ReadBatchData(const TagEntries& entries, std::size_t columnCount,
                                               const std::string& batch, Time time);
    // One vector per column, each as long as the values found for its tag.
    ResultMatrix ReadDiscreteData(const TagEntries& entries, std::size_t columnCount, const std::string& batch,
                                  Time time);

    // The writes: dispatched like a read; nothing reaches the database.
    void WriteHistoricalData(const TagEntries& entries, const ValueVector& row, Time time);
    void WriteBatchData(const TagEntries& entries, const ValueVector& values, const std::string& batch, Time time);

private:
    void BuildNodes();
    void AddManifestNodes();
    void AddAggregatedBatchNodes();

    Configuration configuration_;
    std::vector<std::unique_ptr<Node>> nodes_;
    Database database_;
};

}  // namespace tessel

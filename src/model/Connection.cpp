#include "model/Connection.h"

#include <boost/format.hpp>

#include <stdexcept>

#include "common/Exception.h"
#include "database/DatabaseError.h"
#include "database/OpenDBConnection.h"
#include "model/AggregatedBatchNode.h"
#include "model/ColumnTexts.h"

namespace tessel {

namespace {

constexpr char kManifestQuery[] = "SELECT AG_PATH FROM AG_MANIFEST WHERE IS_VALID=1 and IS_SHARED=1;";

}  // namespace

Connection::Connection(const std::string& configurationName) : configuration_(configurationName)
{
    // The configured LogLevel filters every later entry of this connection;
    // the default, 4, writes them all.
    Log().SetThreshold(configuration_.LogLevel());
    // LogFileSize is read as the signed number that it was written as, so
    // "-1" is refused rather than taken as 4 GiB.
    Log().UseLogFileSize(configuration_.HasLogFileSize()
                             ? std::optional<std::int64_t>(static_cast<std::int32_t>(configuration_.LogFileSize()))
                             : std::nullopt);
    database_.SetQueryTimeout(configuration_.QueryTimeout());
    try {
        BuildNodes();
    } catch (...) {
        // What was built goes the way a close takes it: nodes before the
        // database and the settings.
        nodes_.clear();
        throw;
    }
}

Connection::~Connection()
{
    nodes_.clear();
    database_.Close();
}

bool Connection::OpenDatabase()
{
    return OpenDBConnection(Log(), database_, configuration_.DSN(), configuration_.UserName(),
                            configuration_.Password());
}

void Connection::BuildNodes()
{
    try {
        if (!OpenDatabase()) {
            return;
        }
        if (!configuration_.AGPaths().empty()) {
            for (const AGPathEntry& entry : configuration_.AGPaths()) {
                nodes_.push_back(std::make_unique<Node>(*this, entry.Name, entry.StartTimeField, entry.StopTimeField));
                Log().Log(LogLevel::Debug,
                          (boost::format("Connection::Adding manually configured AG Path %1%.") % entry.Name).str());
            }
        } else {
            AddManifestNodes();
        }
        AddAggregatedBatchNodes();
    } catch (const DatabaseError& error) {
        // Only the manifest statement lets a database error reach here (the
        // nodes turn theirs into Exception). It leaves unlogged: the sibling
        // handler below does not see what this one raises.
        database_.Close();
        throw Exception(
            (boost::format("Connection::Connection: Exception caught: %1%. The connection was closed.") %
             error.ErrorText())
                .str());
    } catch (const Exception& error) {
        Log().Log(LogLevel::Error,
                  (boost::format("Connection::Connection: Exception caught: %1%") % error.FullText()).str());
        throw std::runtime_error("Connection::Connection failed");
    }
}

void Connection::AddManifestNodes()
{
    Log().Log(LogLevel::Debug, (boost::format("Connection::Connection: Performing query %1%.") % kManifestQuery).str());
    const auto rows = ReadColumnTexts(database_, kManifestQuery, 1);
    Log().Log(LogLevel::Debug, "Connection::Connection: Query succeeded");
    if (rows.empty()) {
        Log().Log(LogLevel::Debug, "Connection::Connection: No paths found.");
    }
    for (const auto& row : rows) {
        if (row[0].empty()) {
            continue;
        }
        nodes_.push_back(std::make_unique<Node>(*this, row[0], configuration_.StartTimeField(),
                                                configuration_.StopTimeField()));
        Log().Log(LogLevel::Debug, (boost::format("Connection::Adding AG Path %1% from AG Manifest.") % row[0]).str());
    }
}

void Connection::AddAggregatedBatchNodes()
{
    for (const AggregatedBatchNodeEntry& entry : configuration_.AggregatedBatchNodes()) {
        nodes_.push_back(std::make_unique<AggregatedBatchNode>(*this, entry.Name, entry.AGPaths));
        Log().Log(LogLevel::Debug,
                  (boost::format("Connection::Adding configured aggregated batch node %1%.") % entry.Name).str());
    }
}

}  // namespace tessel

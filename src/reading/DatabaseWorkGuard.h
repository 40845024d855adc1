#pragma once

#include <boost/format.hpp>

#include <stdexcept>
#include <string>

#include "common/Exception.h"
#include "database/DatabaseError.h"
#include "model/Connection.h"

namespace tessel {

// Runs the database work of `operation` (as "OffsetGroup::GetBatchTimes")
// and turns its failures into one logged line and a plain
// std::runtime_error: a database error also closes the connection's
// database, which the next operation reopens.
template <class Work>
void GuardDatabaseWork(Connection& connection, const char* operation, Work&& work)
{
    try {
        work();
    } catch (const DatabaseError& error) {
        connection.Log().Log(LogLevel::Error,
                             (boost::format("%1% Exception caught: %2%. The connection was closed.") % operation %
                              error.ErrorText())
                                 .str());
        connection.Db().Close();
        throw std::runtime_error(std::string(operation) + " failed");
    } catch (const Exception& error) {
        connection.Log().Log(LogLevel::Error,
                             (boost::format("%1%: Exception caught: %2%") % operation % error.Message()).str());
        throw std::runtime_error(std::string(operation) + " failed");
    }
}

}  // namespace tessel

/*
 * Builds the offset groups of each AG type while its node is being constructed. The continuous
 * type asks the database for the distinct OFFSET_GROUP values of the node's path with
 * PARAMETER_TYPE 'C' and makes one group per non-empty value. The discrete and replicate types
 * each make a single group with the empty name. A database error in the continuous query closes
 * the connection's database and is rethrown as Exception.
 */
#include "model/AGType.h"

#include <boost/format.hpp>

#include "common/Exception.h"
#include "database/DatabaseError.h"
#include "database/SqlLiteral.h"
#include "model/ColumnTexts.h"
#include "model/Connection.h"
#include "model/Node.h"

namespace tessel {

AGType::~AGType() = default;

Connection& AGType::OwnerConnection() const
{
    return node_.OwnerConnection();
}

void AGType::AddOffsetGroup(std::string name)
{
    offsetGroups_.push_back(std::make_unique<OffsetGroup>(*this, std::move(name)));
}

AGTypeContinuous::AGTypeContinuous(Node& node) : AGType(node, "AG_C_DATA")
{
    Connection& connection = OwnerConnection();
    Logger& log = connection.Log();
    std::vector<std::vector<std::string>> rows;
    try {
        // The node's name goes through EscapeSqlLiteral before it is placed between the quotes of
        // AG_PATH.
        const std::string query =
            "SELECT DISTINCT OFFSET_GROUP from AG_PARAMETER_PROPERTIES" +
            (boost::format(" WHERE AG_PATH='%1%' AND PARAMETER_TYPE='C';") % EscapeSqlLiteral(node.Name())).str();
        log.Log(LogLevel::Debug, (boost::format("AGTypeContinuous::AGTypeContinuous: Performing query %1%") % query).str());
        rows = ReadColumnTexts(connection.Db(), query, 1);
        log.Log(LogLevel::Debug, "AGTypeContinuous::AGTypeContinuous: Query succeeded.");
        if (rows.empty()) {
            log.Log(LogLevel::Debug, "AGTypeContinuous::AGTypeContinuous: No offset groups found!");
        }
        for (auto& row : rows) {
            // Rows with an empty OFFSET_GROUP are skipped, so a path can end up with no continuous
            // groups; DISTINCT keeps the names from repeating.
            if (!row[0].empty()) {
                AddOffsetGroup(std::move(row[0]));
            }
        }
    } catch (const DatabaseError& error) {
        // The database is closed before the rethrow, so the caller sees a closed connection along
        // with the error text.
        connection.Db().Close();
        throw Exception((boost::format(
                             "AGTypeContinuous::AGTypeContinuous: Exception caught: %1%. The connection was closed.") %
                         error.ErrorText())
                            .str());
    }
}

AGTypeContinuous::~AGTypeContinuous() = default;

AGTypeDiscrete::AGTypeDiscrete(Node& node) : AGType(node, "AG_D_DATA")
{
    AddOffsetGroup(std::string());
}

AGTypeDiscrete::~AGTypeDiscrete() = default;

AGTypeDiscreteReplicate::AGTypeDiscreteReplicate(Node& node) : AGType(node, "AG_R_DATA")
{
    AddOffsetGroup(std::string());
}

AGTypeDiscreteReplicate::~AGTypeDiscreteReplicate() = default;

}  // namespace tessel

/*
 * Builds one offset group and loads its tags from the AG_PARAMETER_PROPERTIES catalogue during
 * construction. DiscoverTags picks the query's filter by the owning AG type's table, reads the
 * PARAMETER and DATA_TYPE columns, and creates one Tag per row that points back at this group. For
 * the AG_R_DATA table it also attaches a group-by replicate ID taken from the connection's
 * discrete-tag settings. The owner node and connection are reached through the AG type.
 */
#include "model/OffsetGroup.h"

#include <boost/format.hpp>

#include "common/Exception.h"
#include "database/DatabaseError.h"
#include "database/SqlLiteral.h"
#include "model/AGType.h"
#include "model/ColumnTexts.h"
#include "model/Connection.h"
#include "model/Node.h"

namespace tessel {

OffsetGroup::OffsetGroup(AGType& type, std::string name) : type_(type), name_(std::move(name))
{
    DiscoverTags();
}

OffsetGroup::~OffsetGroup() = default;

Node& OffsetGroup::OwnerNode() const
{
    return type_.OwnerNode();
}

Connection& OffsetGroup::OwnerConnection() const
{
    return type_.OwnerConnection();
}

void OffsetGroup::DiscoverTags()
{
    Connection& connection = OwnerConnection();
    Logger& log = connection.Log();
    const std::string& table = type_.TableName();
    // The node name is escaped because it is placed inside quotes in the SQL text.
    const std::string path = EscapeSqlLiteral(OwnerNode().Name());
    std::string query = "SELECT PARAMETER, DATA_TYPE from AG_PARAMETER_PROPERTIES";
    if (table == "AG_R_DATA") {
        query += (boost::format(" WHERE AG_PATH='%1%' AND PARAMETER_TYPE='R';") % path).str();
    } else if (table == "AG_D_DATA") {
        query += (boost::format(" WHERE AG_PATH='%1%' AND PARAMETER_TYPE='D';") % path).str();
    } else {
        // Any table other than the two named ones also filters on the group name, so only this
        // group's parameters of the AG path are returned.
        query += (boost::format(" WHERE AG_PATH='%1%' AND PARAMETER_TYPE='C' AND OFFSET_GROUP='%2%';") % path %
                  EscapeSqlLiteral(name_))
                     .str();
    }
    try {
        log.Log(LogLevel::Debug,
                (boost::format("OffsetGroup::OffsetGroup: Performing query %1% for AG Type %2%") % query % table).str());
        // The 2 asks for two columns per row: row[0] is PARAMETER and row[1] is DATA_TYPE.
        const auto rows = ReadColumnTexts(connection.Db(), query, 2);
        log.Log(LogLevel::Debug, "OffsetGroup::OffsetGroup: Query succeeded");
        for (const auto& row : rows) {
            // This stays empty for tables other than AG_R_DATA, and also when no setting matches
            // the tag.
            std::string groupBy;
            if (table == "AG_R_DATA") {
                // Every matching entry is applied; the last one's value stays.
                for (const DiscreteTagEntry& entry : connection.Settings().DiscreteTags()) {
                    // The comparison uses the unescaped node name, not the escaped one used in the
                    // query.
                    if (entry.Name == row[0] && entry.AGPath == OwnerNode().Name()) {
                        groupBy = entry.GroupByReplicateID;
                        log.Log(LogLevel::Debug, (boost::format("OffsetGroup::OffsetGroup: Discrete tag added: %1% "
                                                                "Group by: %2%") %
                                                  entry.Name % entry.GroupByReplicateID)
                                                     .str());
                    }
                }
            }
            // Each tag keeps a reference to this group, and copying the group is deleted.
            tags_.push_back(std::make_unique<Tag>(*this, row[0], TagDataTypeFromText(row[1]), std::move(groupBy)));
        }
    } catch (const DatabaseError& error) {
        // The database is closed before the error is rethrown. Because the constructor then fails,
        // no group is left with a partial tag list.
        connection.Db().Close();
        throw Exception(
            (boost::format("OffsetGroup::OffsetGroup: Exception caught: %1%. The connection was closed.") %
             error.ErrorText())
                .str());
    }
}

}  // namespace tessel

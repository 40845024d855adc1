/*
 * Builds the SQL text that reads one tag's replicate values for a batch from AG_R_DATA; the path
 * and tag name come escaped through PathOf and NameOf, and the batch and group-by texts are
 * escaped here.
 */
#include "reading/DiscreteStatements.h"

#include <boost/format.hpp>

#include "database/SqlLiteral.h"
#include "reading/LiteralTexts.h"
#include "model/Node.h"
#include "model/OffsetGroup.h"
#include "model/Tag.h"

namespace tessel {

std::string ReplicateValuesStatement(const OffsetGroup& group, const TagEntry& entry, const std::string& batch)
{
    const std::string path = PathOf(group);
    const std::string name = NameOf(entry);
    const std::string& groupBy = entry.tag->GroupByReplicateId();
    // With a group-by identifier such as "Lane", rows are averaged per replicate_id('Lane') and
    // ordered by that identifier cast to int, so a group "10" sorts after "9" rather than before
    // it.
    if (!groupBy.empty()) {
        return (boost::format("SELECT AVG(NUMBER_VALUE) FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='%1%') AND "
                              "(PARAMETER='%2%') AND PS_NAME='%3%' GROUP BY replicate_id('%4%') ORDER BY "
                              "cast(replicate_id('%4%') as int);") %
                path % name % EscapeSqlLiteral(batch) % EscapeSqlLiteral(groupBy))
            .str();
    }
    // Without one, every stored value comes back, unaveraged, in the order the server returns
    // them.
    return (boost::format("SELECT AG_R_DATA.NUMBER_VALUE FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='%1%') AND "
                          "(PARAMETER='%2%') AND PS_NAME='%3%';") %
            path % name % EscapeSqlLiteral(batch))
        .str();
}

}  // namespace tessel

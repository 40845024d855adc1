/*
 * Builds the SQL texts for batch reads and batch listings with boost::format, placing table names,
 * AG paths, parameter names and batch names into fixed templates. The two numeric reads share one
 * tail made from the group's table and path. The read statements filter on AG_PATH and PS_NAME,
 * and continuous ones also on PARAMETER at OFFSET 0. The listing and time statements read the
 * start and stop fields as discrete parameters through d_param.
 */
#include "reading/BatchStatements.h"

#include <boost/format.hpp>

#include "database/SqlLiteral.h"
#include "model/AGType.h"
#include "reading/LiteralTexts.h"
#include "model/Node.h"
#include "model/OffsetGroup.h"
#include "model/Tag.h"

namespace tessel {

namespace {

// " , N_PARAM('a'), N_PARAM('b') FROM <table> WHERE AG_PATH=... AND
// PS_NAME=..." for the entries, and the last tag name. Every column carries
// its ", " in front, the first one included.
std::string NumericBatchTail(const OffsetGroup& group, const TagEntries& numericEntries, const std::string& batch,
                             std::string& lastName)
{
    std::string columns;
    for (const TagEntry& entry : numericEntries) {
        lastName = NameOf(entry);
        columns += (boost::format(", N_PARAM('%1%')") % lastName).str();
    }
    // With entries a and b the caller's prefix turns this into "SELECT TIME  , N_PARAM('a'),
    // N_PARAM('b') FROM ...", so the leading column sits before the values.
    return (boost::format(" %1% FROM %2% WHERE AG_PATH='%3%' AND PS_NAME='%4%'") % columns %
            group.Type().TableName() % PathOf(group) % EscapeSqlLiteral(batch))
        .str();
}

}  // namespace

std::string ContinuousNumericBatchStatement(const OffsetGroup& group, const TagEntries& numericEntries,
                                            const std::string& batch)
{
    std::string lastName;
    const std::string tail = NumericBatchTail(group, numericEntries, batch, lastName);
    // The continuous row is picked by the last requested tag's PARAMETER at OFFSET=0.
    return (boost::format("SELECT TIME %1% AND PARAMETER='%2%' AND OFFSET=0;") % tail % lastName).str();
}

std::string DiscreteNumericBatchStatement(const OffsetGroup& group, const TagEntries& numericEntries,
                                          const std::string& batch)
{
    std::string lastName;
    // Discrete rows are filtered on path and batch only.
    return (boost::format("SELECT PS_DATE %1%;") % NumericBatchTail(group, numericEntries, batch, lastName)).str();
}

std::string ContinuousTextBatchStatement(const OffsetGroup& group, const TagEntry& entry, const std::string& batch)
{
    return (boost::format("SELECT TEXT_VALUE FROM AG_C_DATA WHERE AG_PATH='%1%' AND PARAMETER='%2%' AND "
                          "PS_NAME='%3%' AND OFFSET=0;") %
            PathOf(group) % NameOf(entry) % EscapeSqlLiteral(batch))
        .str();
}

std::string DiscreteTextBatchStatement(const OffsetGroup& group, const TagEntry& entry, const std::string& batch)
{
    // Peers send this one without a closing semicolon.
    const char* column = entry.tag->DataType() == TagDataType::String ? "TEXT_VALUE" : "DATE_VALUE";
    return (boost::format("SELECT %1% FROM AG_D_DATA WHERE AG_PATH='%2%' AND PARAMETER='%3%' AND PS_NAME='%4%'") %
            column % PathOf(group) % NameOf(entry) % EscapeSqlLiteral(batch))
        .str();
}

std::string BatchTimesStatement(const std::string& batch, const std::string& path, const std::string& startField,
                                const std::string& stopField)
{
    // Start_Time and End_Time come back as columns 1 and 2 after BATCH_ID, the positions
    // QueryBatchTimes reads.
    return (boost::format("SELECT PS_NAME AS BATCH_ID, d_param('%1%') AS 'Start_Time', d_param('%2%') AS "
                          "'End_Time' from AG_D_DATA where AG_PATH='%3%' and PS_NAME='%4%'") %
            EscapeSqlLiteral(startField) % EscapeSqlLiteral(stopField) % EscapeSqlLiteral(path) %
            EscapeSqlLiteral(batch))
               .str() +
           ";";
}

std::string ActiveBatchesStatement(const std::string& path, const std::string& startField,
                                   const std::string& stopField, Time from, Time to)
{
    const std::string start = EscapeSqlLiteral(startField);
    const std::string stop = EscapeSqlLiteral(stopField);
    // A batch qualifies when its start is at or before `to` and its stop is NULL or at or after
    // `from`; with from 10 and to 20, a batch running since 5 with no stop is kept, and one that
    // stopped at 8 is dropped.
    return "SELECT PS_NAME AS 'BATCH_ID'," + (boost::format(" d_param('%1%') AS 'Start_Time',") % start).str() +
           (boost::format(" d_param('%1%') AS 'End_Time' FROM ag_d_data") % stop).str() +
           (boost::format(" WHERE AG_PATH='%1%'") % EscapeSqlLiteral(path)).str() +
           (boost::format(" AND d_param('%1%') <= '%2%'") % start % LatestLocalTextAtOrBefore(to)).str() +
           (boost::format(" AND (d_param('%1%') IS NULL") % stop).str() +
           (boost::format(" OR d_param('%1%') >= '%2%')") % stop % EarliestLocalTextAtOrAfter(from)).str() + ";";
}

}  // namespace tessel

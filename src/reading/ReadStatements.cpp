/*
 * Builds the SQL texts of the current and historical reads of an offset group. Callers split
 * entries with SplitNumericEntries first. They pass the double list to the numeric builders and
 * each remaining entry to a text builder, so all doubles share one statement. Whether the group
 * has a name chooses the shape: a named group keys on TIME and an "_End Timestamp" parameter, an
 * unnamed one on the path's parameter set with the latest PS_DATE. Path, tag names and batch are
 * escaped; the start and end texts of the historical statements are inserted as given.
 */
#include "reading/ReadStatements.h"

#include <boost/format.hpp>

#include "database/SqlLiteral.h"
#include "model/AGType.h"
#include "reading/LiteralTexts.h"
#include "model/Node.h"
#include "model/OffsetGroup.h"
#include "model/Tag.h"

namespace tessel {

namespace {

// "N_PARAM('a'),N_PARAM('b')" for the entries, and the last name. The comma
// goes between every two columns, whatever their names (an empty one too).
std::string NumericColumns(const TagEntries& numericEntries, std::string& lastName)
{
    std::string columns;
    for (const TagEntry& entry : numericEntries) {
        if (!columns.empty()) {
            columns += ",";
        }
        // lastName is overwritten on each pass, so it ends as the escaped name of the last entry;
        // the numeric statements filter on that one.
        lastName = NameOf(entry);
        columns += (boost::format("N_PARAM('%1%')") % lastName).str();
    }
    return columns;
}

// The AG_D_DATA column that holds a discrete or replicate tag's value: the
// current, batch and historical reads all take the same one.
const char* ValueColumnOf(const TagEntry& entry)
{
    // A Date tag reads DATE_VALUE. A String tag, or any value the switch does not list, falls
    // through to TEXT_VALUE.
    switch (entry.tag->DataType()) {
    case TagDataType::Double: return "NUMBER_VALUE";
    case TagDataType::Date: return "DATE_VALUE";
    case TagDataType::String: break;
    }
    return "TEXT_VALUE";
}

}  // namespace

void SplitNumericEntries(const TagEntries& entries, TagEntries& numeric, TagEntries& text)
{
    // Only Double counts as numeric; Date tags go to the text list together with strings.
    for (const TagEntry& entry : entries) {
        (entry.tag->DataType() == TagDataType::Double ? numeric : text).push_back(entry);
    }
}

std::string CurrentNumericStatement(const OffsetGroup& group, const TagEntries& numericEntries)
{
    // An empty list gives an empty text rather than a statement with no columns.
    if (numericEntries.empty()) {
        return std::string();
    }
    std::string lastName;
    std::string query = "SELECT " + NumericColumns(numericEntries, lastName);
    query += (boost::format(" FROM %1% WHERE AG_PATH='%2%'") % group.Type().TableName() % PathOf(group)).str();
    // For tags T1 and T2 of a named group on path P1, this yields SELECT
    // N_PARAM('T1'),N_PARAM('T2') FROM <table> WHERE AG_PATH='P1' AND PARAMETER='T2' AND TIME= the
    // latest DATE_VALUE of 'T2_End Timestamp'.
    if (!group.Name().empty()) {
        query += (boost::format(" AND PARAMETER='%1%' AND TIME=(SELECT MAX(DATE_VALUE) FROM AG_D_DATA WHERE "
                                "AG_PATH='%2%' AND PARAMETER='%1%_End Timestamp');") %
                  lastName % PathOf(group))
                     .str();
    } else {
        // An unnamed group reads the path's parameter set with the greatest PS_DATE in
        // AG_PS_PROPERTIES.
        query += (boost::format(" AND PS_DATE=(SELECT MAX(PS_DATE) FROM AG_PS_PROPERTIES WHERE AG_PATH='%1%');") %
                  PathOf(group))
                     .str();
    }
    return query;
}

std::string CurrentTextStatement(const OffsetGroup& group, const TagEntry& entry)
{
    if (!group.Name().empty()) {
        // In a named group, the text comes from AG_C_DATA at the latest End Timestamp of this same
        // tag, not of the last double tag.
        return (boost::format("SELECT TEXT_VALUE FROM AG_C_DATA WHERE AG_PATH='%1%' AND PARAMETER='%2%' AND "
                              "TIME=(SELECT MAX(DATE_VALUE) FROM AG_D_DATA WHERE AG_PATH='%1%' AND "
                              "PARAMETER='%2%_End Timestamp');") %
                PathOf(group) % NameOf(entry))
            .str();
    }
    // In an unnamed group, the tag's value column comes from AG_D_DATA, chosen by its data type.
    const char* column = ValueColumnOf(entry);
    return (boost::format("SELECT %1% FROM AG_D_DATA WHERE AG_PATH='%2%' AND PARAMETER='%3%' AND "
                          "PS_DATE=(SELECT MAX(PS_DATE) FROM AG_PS_PROPERTIES WHERE AG_PATH='%2%');") %
            column % PathOf(group) % NameOf(entry))
        .str();
}

HistoricalStatements ContinuousNumericHistoricalStatements(const OffsetGroup& group, const TagEntries& numericEntries,
                                                           const std::string& startText, const std::string& endText)
{
    // Each column carries its own leading comma, so that it follows the TIME column that both
    // statements select first.
    std::string columns;
    std::string lastName;
    for (const TagEntry& entry : numericEntries) {
        lastName = NameOf(entry);
        columns += (boost::format(",N_PARAM('%1%')") % lastName).str();
    }
    const std::string tail = columns + (boost::format(" FROM %1% WHERE AG_PATH='%2%' AND PARAMETER='%3%'") %
                                        group.Type().TableName() % PathOf(group) % lastName)
                                           .str();
    // The prior statement takes the one row at or before the start, newest first, which is the
    // value in force at the start. The range statement takes the rows with startText < TIME <=
    // endText, oldest first. The strict and non-strict bounds keep any row from appearing in both.
    return {(boost::format("SELECT TOP 1 TIME%1% AND TIME<='%2%' ORDER BY TIME DESC;") % tail % startText).str(),
            (boost::format("SELECT TIME%1% AND TIME<='%2%' AND TIME>'%3%' ORDER BY TIME ASC;") % tail % endText %
             startText)
                .str()};
}

HistoricalStatements ContinuousTextHistoricalStatements(const OffsetGroup& group, const TagEntry& entry,
                                                        const std::string& startText, const std::string& endText)
{
    return {(boost::format("SELECT TOP 1 TIME, TEXT_VALUE FROM AG_C_DATA WHERE AG_PATH='%1%' AND PARAMETER='%2%' "
                           "AND TIME<='%3%' ORDER BY TIME DESC;") %
             PathOf(group) % NameOf(entry) % startText)
                .str(),
            (boost::format("SELECT TIME, TEXT_VALUE FROM AG_C_DATA WHERE AG_PATH='%1%' AND PARAMETER='%2%' AND "
                           "TIME<='%3%' AND TIME>'%4%' ORDER BY TIME ASC;") %
             PathOf(group) % NameOf(entry) % endText % startText)
                .str()};
}

HistoricalStatements DiscreteHistoricalStatements(const OffsetGroup& group, const TagEntry& entry,
                                                  const std::string& startText, const std::string& endText)
{
    const char* value = ValueColumnOf(entry);
    // Self-join: `a` supplies every DATE_VALUE stored for the path, and `b` the tag's value in the
    // parameter set with the same PS_NAME. Each date stored in a batch thus yields a row timed by
    // that date.
    const std::string from = "FROM SCHEMA.OAUSER.AG_D_DATA a, SCHEMA.OAUSER.AG_D_DATA b ";
    const std::string where = (boost::format("WHERE a.AG_PATH='%1%' AND b.PARAMETER='%2%' AND a.AG_PATH=b.AG_PATH AND "
                                             "a.PS_NAME=b.PS_NAME ") %
                               PathOf(group) % NameOf(entry))
                                  .str();
    // The same prior and range split as in the continuous statements, applied to a.DATE_VALUE.
    return {(boost::format("SELECT TOP 1 a.DATE_VALUE, b.%1% ") % value).str() + from + where +
                (boost::format("AND a.DATE_VALUE<='%1%' ORDER BY a.DATE_VALUE DESC;") % startText).str(),
            (boost::format("SELECT a.DATE_VALUE, b.%1% ") % value).str() + from + where +
                (boost::format("AND a.DATE_VALUE<='%1%' AND a.DATE_VALUE>'%2%' ORDER BY a.DATE_VALUE ASC;") %
                 endText % startText)
                    .str()};
}

}  // namespace tessel

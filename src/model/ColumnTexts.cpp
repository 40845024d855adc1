/*
 * Turns every row of a statement's result into a vector of exactly `columns` texts, read through
 * ReadFieldAsText by zero-based column index; with `columns` 0, each row becomes an empty vector.
 */
#include "model/ColumnTexts.h"

#include "database/FieldConversion.h"
#include "database/RecordSet.h"

namespace tessel {

std::vector<std::vector<std::string>> ReadColumnTexts(Database& database, const std::string& statement,
                                                      std::size_t columns)
{
    std::vector<std::vector<std::string>> rows;
    RecordSet records(database, statement);
    while (records.Next()) {
        std::vector<std::string> row;
        for (std::size_t column = 0; column < columns; ++column) {
            row.push_back(ReadFieldAsText(records, static_cast<std::int32_t>(column)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tessel

#pragma once

#include <string>
#include <vector>

namespace tessel {

class Database;

// Runs a discovery statement and reads its first `columns` columns of every
// row as text, in the order the database returns the rows. Throws
// DatabaseError.
std::vector<std::vector<std::string>> ReadColumnTexts(Database& database, const std::string& statement,
                                                      std::size_t columns);

}  // namespace tessel

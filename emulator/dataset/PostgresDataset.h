// The emulator's tables on a PostgreSQL server: the schema, and the transfer
// of an emulator database file into it with COPY. The demo generator and the
// loader write a database file first and hand it over from there, so both
// back ends always hold the same rows.
#pragma once

#include <stdexcept>
#include <string>

namespace verdanta_emulator {

class PostgresError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PostgresTarget {
    std::string connection;  // libpq connection string, e.g. "host=/run/pg dbname=verdanta"
    std::string schema;      // made when missing; "public" when empty
};

// Drops and remakes the emulator's tables in the target schema, then copies
// every row of the file's tables into them and updates the planner's
// statistics. Times arrive as `timestamp without time zone` holding the
// same local wall-clock text. Raises PostgresError, or SqliteError for the
// file.
void TransferToPostgres(const std::string& databasePath, const PostgresTarget& target);

// Drops the schema with everything in it.
void DropPostgresSchema(const PostgresTarget& target);

// The schema alone (tables and indexes).
void CreatePostgresSchema(const PostgresTarget& target);

}  // namespace verdanta_emulator

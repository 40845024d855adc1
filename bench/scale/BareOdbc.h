// The bare loop every adapter figure is set against: one ODBC connection
// through unixODBC to the same data source, running given statement texts
// one after another and fetching every row into bound column arrays
// (timestamps, numbers as doubles, texts as bytes), then dropping them: no
// grid, no conversion, no value vectors.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace scale_bench {

class OdbcFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BareOdbc {
public:
    // Connects to the data source; raises OdbcFailure with the driver's text.
    explicit BareOdbc(const std::string& dsn);
    ~BareOdbc();
    BareOdbc(const BareOdbc&) = delete;
    BareOdbc& operator=(const BareOdbc&) = delete;

    // Runs each statement and fetches all its rows; returns the row count.
    std::int64_t Run(const std::vector<std::string>& statements);

private:
    std::int64_t FetchAll(SQLHSTMT statement);

    SQLHENV environment_ = SQL_NULL_HENV;
    SQLHDBC connection_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

}  // namespace scale_bench

// A session of its own on the PostgreSQL server behind the data sources, for
// tests that make the server do what a database administrator or a crash
// would: hold locks, end other sessions, look at pg_stat_activity.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "EmulatorSite.h"

namespace tessel::testing {

class ServerSession {
public:
    // Connected with the data source's schema first in the search path.
    explicit ServerSession(const std::string& source)
        : connection_(PQconnectdb(emulator_test::EmulatorSite::Get().PostgresConnection().c_str()))
    {
        if (!connection_ || PQstatus(connection_.get()) != CONNECTION_OK) {
            throw std::runtime_error("no server session: " +
                                     std::string(connection_ ? PQerrorMessage(connection_.get()) : ""));
        }
        Query("SET search_path TO " + emulator_test::EmulatorSite::Get().PostgresSchema(source));
    }

    // Runs SQL; returns the first field of the first row, or empty text.
    std::string Query(const std::string& sql)
    {
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection_.get(), sql.c_str()), &PQclear);
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw std::runtime_error(sql + ": " + PQerrorMessage(connection_.get()));
        }
        if (status == PGRES_TUPLES_OK && PQntuples(result.get()) > 0 && PQnfields(result.get()) > 0) {
            return PQgetvalue(result.get(), 0, 0);
        }
        return std::string();
    }

private:
    struct Closer {
        void operator()(PGconn* connection) const noexcept { PQfinish(connection); }
    };
    std::unique_ptr<PGconn, Closer> connection_;
};

}  // namespace tessel::testing

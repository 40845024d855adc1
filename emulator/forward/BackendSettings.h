// Which back end a data source of the forwarding driver reaches, from its
// odbc.ini entry:
//
//   [VerdantaPostgres]
//   Driver=/path/libverdanta_forward.so
//   Backend=PostgreSQL                      the SQL the dialect is rewritten to
//   BackendDriver=/usr/lib/.../psqlodbcw.so the real driver
//   BackendOptions=Servername=/run/pg;Port=5432;Database=verdanta
//                                           the real driver's own keys
//   TraceFile=/tmp/trace.sql                appends every statement text as
//                                           received, before the rewrite
//   RecordTo=/tmp/site.recording            records every answer of the
//                                           real driver (RecordingFile.h);
//                                           else VERDANTA_RECORD_TO, else none
//
// With VERDANTA_RECORD_REQUIRED=1 a call whose answer cannot be recorded
// fails rather than going on unrecorded (a probe's record run sets it).
//
// The keys of the caller's connection string other than DSN and DRIVER
// (UID, PWD, ...) are handed on after BackendOptions, so they win.
#pragma once

#include "driver/DialectRewriter.h"

#include <string>
#include <utility>
#include <vector>

namespace verdanta_forward {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// "DSN=x;UID=u;PWD={p;w}": keys keep their spelling, braces quote values.
KeyValues ParseConnectionString(const std::string& text);
std::string JoinConnectionString(const KeyValues& keys);
// Only the keys known to hold no secret (where the server is, which
// database, which user, how the link is secured), for keeping beyond the
// connect. Any other key may carry a password inside its value (pqopt,
// ConnSettings), so it is left out, whatever its name.
KeyValues RecordableKeys(const KeyValues& keys);

struct BackendSettings {
    std::string dsn;
    verdanta_emulator::SqlTarget target = verdanta_emulator::SqlTarget::PostgreSql;
    std::string driverPath;
    std::string realConnectionString;  // holds the caller's password when one was given
    std::string traceFile;             // TraceFile, else VERDANTA_EMULATOR_TRACE, else none
    std::string recordTo;              // RecordTo, else none
    std::string recordedConnection;    // the real connection string's recordable keys
    bool recordRequired = false;       // VERDANTA_RECORD_REQUIRED

    // Raises OdbcError IM002 when the data source names no real driver and
    // HY024 for a back end the rewriter has no target for.
    static BackendSettings FromConnectionString(const std::string& text);
};

}  // namespace verdanta_forward

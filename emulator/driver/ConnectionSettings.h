// Where a connection goes and what it records: from the DSN entry of
// odbc.ini and from a connection string, the string winning.
//
// Attributes: Database (SQLite file, required unless ReplayFrom is given),
// TraceFile (append every statement text), UID and PWD, ReplayFrom (a
// recording whose answers stand in for the database's, read only and
// without accounts or fault switches, ReplaySource.h). The environment variable
// VERDANTA_EMULATOR_TRACE names a trace file when the DSN names none.
#pragma once

#include <string>

namespace verdanta_emulator {

struct ConnectionSettings {
    std::string dsn;
    std::string database;
    std::string traceFile;
    std::string uid;
    std::string pwd;
    std::string replayFrom;

    static ConnectionSettings FromDsn(const std::string& dsn, const std::string& uid, const std::string& pwd);
    // "DSN=x;Database=/tmp/a.db;UID=u;PWD={p;w}" (keys ignore case, braces quote).
    static ConnectionSettings FromConnectionString(const std::string& text);

private:
    void ReadDsnEntry();
    void ApplyEnvironment();
};

}  // namespace verdanta_emulator

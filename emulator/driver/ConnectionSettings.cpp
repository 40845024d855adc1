/*
 * Builds a connection's settings either from a connection string or from a DSN with user and
 * password. It then fills each setting still empty from that DSN's odbc.ini section, and finally
 * takes the trace file from VERDANTA_EMULATOR_TRACE if none was set. Values given directly
 * therefore win over the DSN entry, which in turn wins over the environment.
 */
#include "ConnectionSettings.h"

#include <odbcinst.h>
#include <strings.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace verdanta_emulator {
namespace {

// unixODBC's profile reader keeps the odbc.ini path in a static buffer, so
// connections opened on several threads at once take turns here.
std::mutex profileMutex;

// Returns the key's value from the DSN's section of odbc.ini, read into a 4096-byte buffer, or an
// empty string when the reader returns nothing.
std::string ProfileValue(const std::string& dsn, const char* key) {
    std::vector<char> buffer(4096, '\0');
    const std::lock_guard<std::mutex> lock(profileMutex);
    const int n = SQLGetPrivateProfileString(dsn.c_str(), key, "", buffer.data(), static_cast<int>(buffer.size()), "odbc.ini");
    if (n <= 0) return std::string();
    return std::string(buffer.data());
}

// Keys match without regard to case, and unknown keys are ignored. A key given twice keeps its
// last value.
void Assign(ConnectionSettings& s, const std::string& key, const std::string& value) {
    const char* k = key.c_str();
    if (strcasecmp(k, "DSN") == 0) s.dsn = value;
    else if (strcasecmp(k, "Database") == 0) s.database = value;
    else if (strcasecmp(k, "TraceFile") == 0) s.traceFile = value;
    else if (strcasecmp(k, "UID") == 0) s.uid = value;
    else if (strcasecmp(k, "PWD") == 0) s.pwd = value;
    else if (strcasecmp(k, "ReplayFrom") == 0) s.replayFrom = value;
}

std::string Trim(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    const size_t b = text.find_last_not_of(" \t");
    return text.substr(a, b - a + 1);
}

}  // namespace

void ConnectionSettings::ReadDsnEntry() {
    // Only empty fields are filled, so an explicit empty value such as UID= still falls back to
    // the DSN entry.
    if (dsn.empty()) return;
    if (database.empty()) database = ProfileValue(dsn, "Database");
    if (traceFile.empty()) traceFile = ProfileValue(dsn, "TraceFile");
    if (uid.empty()) uid = ProfileValue(dsn, "UID");
    if (pwd.empty()) pwd = ProfileValue(dsn, "PWD");
    if (replayFrom.empty()) replayFrom = ProfileValue(dsn, "ReplayFrom");
}

void ConnectionSettings::ApplyEnvironment() {
    const char* trace = std::getenv("VERDANTA_EMULATOR_TRACE");
    if (traceFile.empty() && trace && *trace) traceFile = trace;
}

ConnectionSettings ConnectionSettings::FromDsn(const std::string& dsn, const std::string& uid, const std::string& pwd) {
    ConnectionSettings s;
    s.dsn = dsn;
    s.uid = uid;
    s.pwd = pwd;
    s.ReadDsnEntry();
    s.ApplyEnvironment();
    return s;
}

ConnectionSettings ConnectionSettings::FromConnectionString(const std::string& text) {
    ConnectionSettings s;
    size_t i = 0;
    while (i < text.size()) {
        // A segment with no '=' ends the parse, and the rest of the string is ignored.
        const size_t eq = text.find('=', i);
        if (eq == std::string::npos) break;
        const std::string key = Trim(text.substr(i, eq - i));
        size_t j = eq + 1;
        std::string value;
        if (j < text.size() && text[j] == '{') {
            // A braced value ends at a single '}'; "}}" stands for one '}'.
            ++j;
            while (j < text.size()) {
                if (text[j] == '}') {
                    if (j + 1 < text.size() && text[j + 1] == '}') {
                        value += '}';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j++];
            }
            // Braced values keep their spaces and semicolons, and anything after the closing brace
            // up to the next ';' is dropped. For example, Database={a;b}}c} gives a;b}c. An
            // unclosed brace takes the rest of the string.
            const size_t semi = text.find(';', j);
            j = semi == std::string::npos ? text.size() : semi + 1;
        } else {
            const size_t semi = text.find(';', j);
            // Unbraced values end at the next ';' and are trimmed of spaces and tabs.
            value = Trim(text.substr(j, (semi == std::string::npos ? text.size() : semi) - j));
            j = semi == std::string::npos ? text.size() : semi + 1;
        }
        Assign(s, key, value);
        i = j;
    }
    s.ReadDsnEntry();
    s.ApplyEnvironment();
    return s;
}

}  // namespace verdanta_emulator

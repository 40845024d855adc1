/*
 * Turns a caller's connection string and the data source's odbc.ini section into BackendSettings.
 * FromConnectionString parses the caller's keys and takes DSN, TraceFile and RecordTo from them.
 * It then reads Backend, BackendDriver and the fallbacks with ProfileValue, under one mutex.
 * Finally, JoinConnectionString rebuilds the real driver's string from BackendOptions followed by
 * the caller's other keys, and RecordableKeys filters that string down to what a recording keeps.
 */
#include "BackendSettings.h"

#include "driver/OdbcError.h"

#include <odbcinst.h>
#include <strings.h>

#include <cstdlib>
#include <mutex>

namespace verdanta_forward {
namespace {

using verdanta_emulator::OdbcError;

// Only spaces and tabs are trimmed; an all-blank text yields an empty string.
std::string Trim(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    const size_t b = text.find_last_not_of(" \t");
    return text.substr(a, b - a + 1);
}

// unixODBC's profile reader keeps the odbc.ini path in a static buffer, so
// connections opened on several threads at once take turns here.
std::mutex profileMutex;

std::string ProfileValue(const std::string& dsn, const char* key) {
    std::vector<char> buffer(4096, '\0');
    const std::lock_guard<std::mutex> lock(profileMutex);
    // A missing key yields the empty default, so n is 0 and the result is empty. A value longer
    // than 4095 characters comes back truncated.
    const int n = SQLGetPrivateProfileString(dsn.c_str(), key, "", buffer.data(), static_cast<int>(buffer.size()), "odbc.ini");
    return n > 0 ? std::string(buffer.data()) : std::string();
}

bool Named(const std::string& key, const char* name) { return strcasecmp(key.c_str(), name) == 0; }

std::string QuotedValue(const std::string& value) {
    // A value stays bare only when re-parsing would give it back unchanged. Unbraced values are
    // trimmed and end at ';', so " a" or "p;w" get braces, giving "{ a}" and "{p;w}".
    if (value.find_first_of(";{}") == std::string::npos && value == Trim(value)) return value;
    std::string quoted = "{";
    for (char c : value) {
        quoted += c;
        if (c == '}') quoted += '}';
    }
    return quoted + "}";
}

}  // namespace

KeyValues ParseConnectionString(const std::string& text) {
    KeyValues keys;
    size_t i = 0;
    while (i < text.size()) {
        const size_t eq = text.find('=', i);
        // Text after the last '=' with no '=' of its own, such as a trailing "junk", is ignored.
        if (eq == std::string::npos) break;
        const std::string key = Trim(text.substr(i, eq - i));
        size_t j = eq + 1;
        std::string value;
        if (j < text.size() && text[j] == '{') {
            // A braced value ends at a single '}'; "}}" stands for one '}'.
            for (++j; j < text.size(); ++j) {
                if (text[j] == '}') {
                    if (j + 1 < text.size() && text[j + 1] == '}') {
                        value += '}';
                        ++j;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j];
            }
            // Anything after the closing brace up to the next ';' is dropped: "PWD={a}x;UID=u"
            // gives PWD "a" and UID "u".
            const size_t semi = text.find(';', j);
            j = semi == std::string::npos ? text.size() : semi + 1;
        } else {
            const size_t semi = text.find(';', j);
            value = Trim(text.substr(j, (semi == std::string::npos ? text.size() : semi) - j));
            j = semi == std::string::npos ? text.size() : semi + 1;
        }
        // Pieces with an empty key are dropped. Repeated keys are all kept, in order.
        if (!key.empty()) keys.emplace_back(key, value);
        i = j;
    }
    return keys;
}

std::string JoinConnectionString(const KeyValues& keys) {
    std::string text;
    for (const auto& [key, value] : keys) {
        if (!text.empty()) text += ';';
        text += key + "=" + QuotedValue(value);
    }
    return text;
}

KeyValues RecordableKeys(const KeyValues& keys) {
    static const char* const recordable[] = {"Servername", "Server", "Port", "Database", "UID",
                                             "Username",   "SSLmode", "ReadOnly"};
    KeyValues kept;
    for (const auto& [key, value] : keys) {
        for (const char* name : recordable) {
            // Key names are matched without regard to case, and each kept key keeps the caller's
            // spelling.
            if (Named(key, name)) {
                kept.emplace_back(key, value);
                break;
            }
        }
    }
    return kept;
}

BackendSettings BackendSettings::FromConnectionString(const std::string& text) {
    BackendSettings settings;
    const KeyValues given = ParseConnectionString(text);
    KeyValues passed;
    for (const auto& [key, value] : given) {
        // When DSN repeats, the last value wins. DRIVER is dropped, since the real string must
        // name the real driver's keys only.
        if (Named(key, "DSN")) settings.dsn = value;
        else if (Named(key, "TraceFile")) settings.traceFile = value;
        else if (Named(key, "RecordTo")) settings.recordTo = value;
        else if (!Named(key, "DRIVER")) passed.emplace_back(key, value);
    }
    if (settings.dsn.empty()) throw OdbcError("IM002", "Data source name not found: the connection string names no DSN");
    const std::string backend = ProfileValue(settings.dsn, "Backend");
    // A data source with no Backend key defaults to PostgreSQL.
    if (backend.empty() || Named(backend, "PostgreSQL")) {
        settings.target = verdanta_emulator::SqlTarget::PostgreSql;
    } else {
        throw OdbcError("HY024", "Invalid attribute value: back end '" + backend + "' of data source " + settings.dsn +
                                     " is not supported (PostgreSQL is)");
    }
    settings.driverPath = ProfileValue(settings.dsn, "BackendDriver");
    if (settings.driverPath.empty()) {
        throw OdbcError("IM002", "Data source " + settings.dsn + " names no BackendDriver");
    }
    // Precedence runs from the connection string, to the data source entry, to the environment
    // variable.
    if (settings.traceFile.empty()) settings.traceFile = ProfileValue(settings.dsn, "TraceFile");
    const char* trace = std::getenv("VERDANTA_EMULATOR_TRACE");
    if (settings.traceFile.empty() && trace && *trace) settings.traceFile = trace;
    if (settings.recordTo.empty()) settings.recordTo = ProfileValue(settings.dsn, "RecordTo");
    const char* record = std::getenv("VERDANTA_RECORD_TO");
    if (settings.recordTo.empty() && record && *record) settings.recordTo = record;
    const char* required = std::getenv("VERDANTA_RECORD_REQUIRED");
    // Only "1" or a case-insensitive "yes" turns this on.
    settings.recordRequired = required && (std::string(required) == "1" || Named(required, "yes"));
    KeyValues real = ParseConnectionString(ProfileValue(settings.dsn, "BackendOptions"));
    // The caller's keys follow BackendOptions, so a key given in both appears twice in the joined
    // string, the caller's copy last.
    real.insert(real.end(), passed.begin(), passed.end());
    settings.realConnectionString = JoinConnectionString(real);
    // The recordable subset is worked out only for data sources that record.
    if (!settings.recordTo.empty()) settings.recordedConnection = JoinConnectionString(RecordableKeys(real));
    return settings;
}

}  // namespace verdanta_forward

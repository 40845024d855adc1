// The data sources of the database tests: emulator databases registered with
// unixODBC in a temporary folder, made once per test process. Times in these
// databases are read in UTC (TZ is set to UTC0 for the process), so the text
// '1970-01-01 00:16:40' is the time 1000.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

#include "EmulatorSite.h"
#include "support/TestFolder.h"

namespace tessel::testing {

// Data source names.
constexpr char kGridSource[] = "Grid";        // GRID tables for the time-aligned fetch
constexpr char kPlantSource[] = "Plant";      // the small plant dataset
constexpr char kSecuredSource[] = "Secured";  // the plant with the user reader / Secret-Pa55
constexpr char kKindsSource[] = "Kinds";      // a table with a column of every kind
constexpr char kSecuredPassword[] = "Secret-Pa55";
// Names, user, password and texts beyond ASCII, a table TEXTS (NAME, V).
constexpr char kUnicodeSource[] = "Pr\xC3\xBC" "fstand \xC3\x84 \xC2\xB0" "C";  // Prüfstand Ä °C
constexpr char kUnicodeUser[] = "J\xC3\xBCrgen \xC3\x96lmann";                     // Jürgen Ölmann
constexpr char kUnicodePassword[] = "P\xC3\xA4sswort \xC2\xB0" "C \xE5\xAF\x86\xE7\xA0\x81";  // Pässwort °C 密码

class DatabaseSite : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    static const std::string& Database(const char* source);
    static std::string TracePath();
    // The statements the emulator received since the last call.
    static std::string TakeTrace();
    // Runs SQL on the database file behind a source, beside any connection
    // the test holds (to arm the emulator's fault switches).
    static void Execute(const char* source, const std::string& sql);
};

}  // namespace tessel::testing

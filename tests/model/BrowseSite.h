// The data sources of the browse tests: one emulator database per source,
// registered once per process, filled by each test; and the configuration
// files the tests write into the temporary data folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "EmulatorSite.h"

namespace tessel::testing {

// A data source whose name goes beyond ASCII: "Prüfstand °C".
constexpr char kUnicodeSource[] = "Pr\xC3\xBC" "fstand \xC2\xB0" "C";

class BrowseSite : public ::testing::Environment {
public:
    // Sources: "Manifest", "Configured", "Empty", "Quote", "Faults",
    // "Scratch", "Texts", kUnicodeSource (schema only; a test that fills one
    // clears it first) and "Plant" (the small plant dataset). All of them
    // trace.
    void SetUp() override;
    void TearDown() override;

    static void Execute(const std::string& source, const std::string& sql);
    static std::string TakeTrace();
};

// Writes Verdanta_<name>Configuration.xml into the data folder, with the
// given DSN and the extra XML inside the settings element.
void WriteConfiguration(const std::filesystem::path& dataFolder, const std::string& name, const std::string& dsn,
                        const std::string& innerXml = std::string());

}  // namespace tessel::testing

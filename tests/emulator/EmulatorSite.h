// The test site of one test process: a temporary folder holding database
// files and the odbcinst.ini/odbc.ini that point unixODBC at the emulator
// driver under test. The environment (ODBCSYSINI, ODBCINI) is set before the
// first connect.
#pragma once

#include <string>
#include <vector>

namespace emulator_test {

struct DataSource {
    std::string name;
    std::string database;
    std::string extraLines;  // further "Key = value" lines of the DSN entry
};

class EmulatorSite {
public:
    // Makes the folder; call once per process, before any connect.
    static EmulatorSite& Create();
    static EmulatorSite& Get();
    static void Destroy();

    // Writes the ini files for these data sources and sets the environment.
    void Register(const std::vector<DataSource>& sources) const;

    const std::string& Folder() const { return folder_; }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    // A database file with the emulator schema and the small test dataset.
    std::string MakeSmallDatabase(const std::string& fileName) const;
    // A database file with only the emulator schema (plus optional SQL).
    std::string MakeDatabase(const std::string& fileName, const std::string& sql = std::string()) const;

    ~EmulatorSite();

private:
    EmulatorSite();
    std::string folder_;
};

std::string DriverPath();
std::string FixturePath(const std::string& name);

}  // namespace emulator_test

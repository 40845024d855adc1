#include "EmulatorSite.h"

#include "dataset/DatasetLoader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace emulator_test {
namespace {

std::unique_ptr<EmulatorSite>& Instance() {
    static std::unique_ptr<EmulatorSite> site;
    return site;
}

}  // namespace

std::string DriverPath() { return VERDANTA_EMULATOR_DRIVER; }
std::string FixturePath(const std::string& name) { return std::string(EMULATOR_TEST_DATA) + "/" + name; }

EmulatorSite::EmulatorSite() {
    std::string pattern = (std::filesystem::temp_directory_path() / "verdanta-emulator-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
}

EmulatorSite::~EmulatorSite() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

EmulatorSite& EmulatorSite::Create() {
    Instance().reset(new EmulatorSite());
    return *Instance();
}

void EmulatorSite::Destroy() { Instance().reset(); }

void EmulatorSite::Register(const std::vector<DataSource>& sources) const {
    std::ofstream(Path("odbcinst.ini")) << "[Verdanta Emulator]\nDriver = " << DriverPath() << "\n";
    std::ofstream ini(Path("odbc.ini"));
    for (const DataSource& source : sources) {
        ini << "[" << source.name << "]\nDriver = Verdanta Emulator\nDatabase = " << source.database << "\n"
            << source.extraLines << "\n";
    }
    ini.close();
    setenv("ODBCSYSINI", folder_.c_str(), 1);
    setenv("ODBCINI", Path("odbc.ini").c_str(), 1);
}

EmulatorSite& EmulatorSite::Get() {
    if (!Instance()) throw std::logic_error("EmulatorSite::Create was not called");
    return *Instance();
}

std::string EmulatorSite::MakeSmallDatabase(const std::string& fileName) const {
    const std::string path = Path(fileName);
    verdanta_emulator::LoadDataset(path, {FixturePath("small.sql")});
    return path;
}

std::string EmulatorSite::MakeDatabase(const std::string& fileName, const std::string& sql) const {
    const std::string path = Path(fileName);
    verdanta_emulator::LoadDatasetText(path, sql);
    return path;
}

}  // namespace emulator_test

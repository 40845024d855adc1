#include "EmulatorSite.h"

#include "dataset/DatasetLoader.h"
#ifndef _WIN32
#include "dataset/PostgresDataset.h"

#include <unistd.h>
#endif

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

namespace emulator_test {
namespace {

std::unique_ptr<EmulatorSite>& Instance() {
    static std::unique_ptr<EmulatorSite> site;
    return site;
}

// unixODBC's wide connect narrows each character of the DSN in the string
// to its low byte before it looks the DSN up (the driver then gets the
// string as it was). So a source whose name goes beyond ASCII, within
// Latin-1, is also listed under that narrowed name, for the driver manager
// to find the driver by; the driver reads the source by its real name.
// Empty when there is no such name.
std::string NarrowedAlias(const std::string& name) {
    std::string alias;
    bool beyondAscii = false;
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        if (lead < 0x80) {
            alias += static_cast<char>(lead);
            ++i;
        } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < name.size()) {
            alias += static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3F));
            beyondAscii = true;
            i += 2;
        } else {
            return std::string();  // beyond Latin-1: its low byte may be any control character
        }
    }
    return beyondAscii ? alias : std::string();
}

void WriteSource(std::ostream& ini, const std::string& name, const std::string& database, const std::string& extra) {
    ini << "[" << name << "]\nDriver = Verdanta Emulator\nDatabase = " << database << "\n" << extra << "\n";
    const std::string alias = NarrowedAlias(name);
    if (!alias.empty()) ini << "[" << alias << "]\nDriver = Verdanta Emulator\n\n";
}

}  // namespace

std::string DriverPath() { return VERDANTA_EMULATOR_DRIVER; }
std::string FixturePath(const std::string& name) { return std::string(EMULATOR_TEST_DATA) + "/" + name; }

#ifdef _WIN32
// Under Wine the driver is a Linux library that reads its files by Unix
// paths, and the driver manager reads ODBCSYSINI from the Unix environment
// that Wine started with (the test runner sets it). The site therefore
// lives in /tmp, seen here as Z:\tmp, and registers its data sources as
// system ones in that folder's odbc.ini.
namespace {

std::string UnixPath(const std::string& windowsPath) {
    std::string path = windowsPath.substr(2);  // without "Z:"
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

std::string Required(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value != '/') throw std::runtime_error(std::string(name) + " must name a Unix path");
    return value;
}

}  // namespace

EmulatorSite::EmulatorSite() {
    std::random_device seed;
    std::mt19937_64 numbers(seed());
    for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
        const std::string candidate = "Z:\\tmp\\verdanta-emulator-" + std::to_string(numbers() % 1000000000);
        if (std::filesystem::create_directory(candidate)) folder_ = candidate;
    }
    if (folder_.empty()) throw std::runtime_error("no temporary folder");
}

void EmulatorSite::Register(const std::vector<DataSource>& sources) const {
    const std::string iniFolder = WindowsPath(Required("ODBCSYSINI"));
    const std::string odbcIni = iniFolder + "\\odbc.ini";
    // Binary streams: the driver manager on the Linux side reads "\n" lines.
    std::ofstream(iniFolder + "\\odbcinst.ini", std::ios::binary) << "[Verdanta Emulator]\nDriver = " << DriverPath() << "\n";
    std::ofstream ini(odbcIni, std::ios::binary);
    for (const DataSource& source : sources) {
        std::string extra = source.extraLines;
        for (std::size_t at = extra.find(folder_); at != std::string::npos; at = extra.find(folder_, at)) {
            const std::size_t end = extra.find('\n', at);
            const std::string path = extra.substr(at, end == std::string::npos ? std::string::npos : end - at);
            extra.replace(at, path.size(), UnixPath(path));
        }
        WriteSource(ini, source.name, UnixPath(source.database), extra);
    }
}

void EmulatorSite::Sync(const std::string&) const {}
std::string EmulatorSite::PostgresConnection() const { return std::string(); }
std::string EmulatorSite::PostgresSchema(const std::string&) const { return std::string(); }

EmulatorSite::~EmulatorSite() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}
#else
std::string ForwardDriverPath() { return VERDANTA_FORWARD_DRIVER; }

EmulatorSite::EmulatorSite() {
    const char* server = std::getenv("VERDANTA_TEST_POSTGRES");
    if (server && *server) {
        if (*server != '/') throw std::runtime_error("VERDANTA_TEST_POSTGRES must name the server's socket folder");
        postgresFolder_ = server;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "verdanta-emulator-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
}

EmulatorSite::~EmulatorSite() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    for (const auto& [database, schema] : schemas_) {
        try {
            verdanta_emulator::DropPostgresSchema({PostgresConnection(), schema});
        } catch (const std::exception&) {
            // The server may already be gone; its folder is thrown away.
        }
    }
}

std::string EmulatorSite::PostgresConnection() const {
    return "host=" + postgresFolder_ + " port=5432 dbname=verdanta";
}

std::string EmulatorSite::PostgresSchema(const std::string& source) const {
    std::string schema = "t" + std::to_string(getpid()) + "_";
    for (char c : source) schema += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
    return schema;
}

void EmulatorSite::Sync(const std::string& database) const {
    const auto [first, last] = schemas_.equal_range(database);
    for (auto it = first; it != last; ++it) {
        verdanta_emulator::TransferToPostgres(database, {PostgresConnection(), it->second});
    }
}
#endif

EmulatorSite& EmulatorSite::Create() {
    Instance().reset(new EmulatorSite());
    return *Instance();
}

void EmulatorSite::Destroy() { Instance().reset(); }

#ifndef _WIN32
void EmulatorSite::Register(const std::vector<DataSource>& sources) const {
    std::ofstream(Path("odbcinst.ini")) << "[Verdanta Emulator]\nDriver = " << DriverPath()
                                        << "\n[Verdanta Forward]\nDriver = " << ForwardDriverPath() << "\n";
    std::ofstream ini(Path("odbc.ini"));
    for (const DataSource& source : sources) {
        if (!OnPostgres()) {
            WriteSource(ini, source.name, source.database, source.extraLines);
            continue;
        }
        const std::string schema = PostgresSchema(source.name);
        verdanta_emulator::TransferToPostgres(source.database, {PostgresConnection(), schema});
        bool known = false;
        const auto [first, last] = schemas_.equal_range(source.database);
        for (auto it = first; it != last; ++it) known = known || it->second == schema;
        if (!known) schemas_.emplace(source.database, schema);
        ini << "[" << source.name << "]\nDriver = Verdanta Forward\nBackend = PostgreSQL\nBackendDriver = "
            << POSTGRES_ODBC_DRIVER << "\nBackendOptions = Servername=" << postgresFolder_
            << ";Port=5432;Database=verdanta;ConnSettings={SET search_path TO " << schema << "}\n"
            << source.extraLines << "\n";
        const std::string alias = NarrowedAlias(source.name);
        if (!alias.empty()) ini << "[" << alias << "]\nDriver = Verdanta Forward\n\n";
    }
    ini.close();
    setenv("ODBCSYSINI", folder_.c_str(), 1);
    setenv("ODBCINI", Path("odbc.ini").c_str(), 1);
}
#endif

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

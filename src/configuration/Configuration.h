#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "configuration/ConfigurationEntries.h"
#include "logging/Logger.h"

class TiXmlElement;

namespace tessel {

// Starts the prefix of a connection's configuration and log file names.
inline constexpr char kConfigurationFilePrefix[] = "Verdanta_";

// "<data folder>/<prefix>Configuration.xml", the data folder being created
// when missing.
std::string ConfigurationFilePath(const std::string& prefix);

// The same in a given folder. An empty folder (the platform's data folder
// could not be found) throws Exception rather than placing the file at the
// root of the current drive.
std::string ConfigurationFilePath(const std::string& dataFolder, const std::string& prefix);

// The settings record of one connection, read from its XML configuration
// file in the constructor (the file is created with defaults and commented
// samples when missing) and written back by Save. Nothing is read again
// later, and destruction writes nothing.
class Configuration {
public:
    // Throws Exception, before touching any file, for a connection text that
    // IsValidConnectionText refuses; and for a file that cannot be created,
    // opened or parsed, or that has no settings element. The messages of a
    // file that cannot be loaded begin with its path. A data folder that
    // other users can change (DataFolderTrustProblem), a configuration file
    // that is a symbolic link or another user's are refused.
    explicit Configuration(const std::string& connectionText);

    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    // Rebuilds the whole document from the record and writes it to
    // ConfigurationPath through a temporary file. A new file is the owner's
    // alone (0600); a replaced one keeps no more than its owner's and group's
    // permissions. Throws Exception "Failed to save configuration to <path>",
    // followed by ": <reason>" where there is one, when the file cannot be
    // written or the credentials cannot be enciphered; the file is left
    // untouched then.
    void Save();

    // Deciphers a stored "Credentials" text into its three fields, assigned
    // together or not at all. Failures are logged, never thrown.
    void DecryptCredentials(const std::string& stored, std::string& userName, std::string& password,
                            std::string& checkText);

    // key -> value of the setting children of the element; a later setting of
    // the same key wins. Each pair is logged at Debug level, the value of
    // "Credentials" masked. A null element gives an empty map.
    std::map<std::string, std::string> ReadSettings(const TiXmlElement* element);

    Logger& ConnectionLog() { return logger_; }

    const std::string& ConfigurationPath() const { return configurationPath_; }
    std::uint32_t LogFileSize() const { return logFileSize_; }
    // Whether the file named a LogFileSize (else LogFileSize is the default).
    bool HasLogFileSize() const { return hasLogFileSize_; }
    std::int32_t LogLevel() const { return logLevel_; }
    const std::string& DSN() const { return dsn_; }
    const std::string& UserName() const { return userName_; }
    const std::string& Password() const { return password_; }
    std::uint32_t QueryTimeout() const { return queryTimeout_; }
    const std::vector<AGPathEntry>& AGPaths() const { return agPaths_; }
    bool LocalTimes() const { return localTimes_; }
    const std::string& StartTimeField() const { return startTimeField_; }
    const std::string& StopTimeField() const { return stopTimeField_; }
    const std::vector<DiscreteTagEntry>& DiscreteTags() const { return discreteTags_; }
    const std::vector<AggregatedBatchNodeEntry>& AggregatedBatchNodes() const { return aggregatedBatchNodes_; }

    void SetDSN(std::string dsn) { dsn_ = std::move(dsn); }
    void SetUserName(std::string userName) { userName_ = std::move(userName); }
    void SetPassword(std::string password) { password_ = std::move(password); }

private:
    void Load();
    void ApplySettings(const std::map<std::string, std::string>& settings);
    [[noreturn]] void FailLoad(const std::string& message);
    // "Failed to save configuration to <path>", then ": <reason>" if any.
    std::string SaveFailureText(const std::string& reason) const;

    // The logger comes first so that everything after it can be logged.
    Logger logger_;
    std::string configurationPath_;
    std::uint32_t logFileSize_ = 1048576;
    bool hasLogFileSize_ = false;
    std::int32_t logLevel_ = 4;
    std::string dsn_ = "VerdantaTessel";
    std::string userName_;
    std::string password_;
    std::uint32_t queryTimeout_ = 20;
    std::vector<AGPathEntry> agPaths_;
    bool localTimes_ = true;
    std::string startTimeField_ = "Parameter Set Date";
    std::string stopTimeField_ = "Parameter Set Date";
    std::vector<DiscreteTagEntry> discreteTags_;
    std::vector<AggregatedBatchNodeEntry> aggregatedBatchNodes_;
};

}  // namespace tessel

#include "configuration/Configuration.h"

#include <memory>

#include <boost/format.hpp>
#include <tinyxml.h>

#include "common/Exception.h"
#include "configuration/ConfigurationXml.h"
#include "configuration/ConnectionText.h"
#include "configuration/Credentials.h"
#include "configuration/CredentialsKey.h"
#include "configuration/SecureWipe.h"
#include "configuration/SettingNumber.h"
#include "logging/DataFolder.h"
#include "platform/FileSystem.h"
#include "platform/OwnFile.h"
#include "platform/ReplacementFile.h"

namespace tessel {

namespace xml = configuration_xml;

namespace {

// Shown instead of the stored credentials, whatever their content or length.
constexpr char kMaskedValue[] = "********";

std::string PrefixFor(const std::string& connectionText) {
    // Checked before the logger exists, so that a refused text creates no
    // folder and no file.
    const ConnectionTextProblem problem = FindConnectionTextProblem(connectionText, DataFolderPath());
    if (problem != ConnectionTextProblem::None) {
        throw Exception("Configuration: " + ConnectionTextProblemText(problem));
    }
    return kConfigurationFilePrefix + connectionText;
}

// The folder of a file, without the separator that ends ParentPath.
std::string FolderOf(const std::string& path) {
    std::string folder = platform::ParentPath(path);
    if (folder.size() > 1 && folder.back() == platform::kPathSeparator) {
        folder.pop_back();
    }
    return folder;
}

}  // namespace

std::string ConfigurationFilePath(const std::string& prefix) {
    return ConfigurationFilePath(DataFolder(), prefix);
}

std::string ConfigurationFilePath(const std::string& dataFolder, const std::string& prefix) {
    if (dataFolder.empty()) {
        throw Exception(
            (boost::format("ConfigurationFilePath: The data folder could not be determined, so there is no place for "
                           "%1%Configuration.xml.") %
             prefix)
                .str());
    }
    return (boost::format("%1%%2%%3%Configuration.xml") % dataFolder % platform::kPathSeparator % prefix).str();
}

Configuration::Configuration(const std::string& connectionText)
    : logger_(PrefixFor(connectionText), kLogFileSizeLimit, tessel::LogLevel::Debug),
      configurationPath_(ConfigurationFilePath(logger_.Prefix())) {
    // The file holds credentials: in a folder that others can change, it
    // could be swapped for theirs or for a link to somebody else's file.
    const std::string folderProblem = DataFolderTrustProblem(FolderOf(configurationPath_));
    if (!folderProblem.empty()) {
        logger_.Log(tessel::LogLevel::Error, folderProblem);
        throw Exception(folderProblem);
    }
    // A link, even a dangling one, counts as a file here, so that the load
    // refuses it instead of a save putting a default file in its place.
    if (!platform::NameIsTaken(configurationPath_)) {
        Save();
        logger_.Log(tessel::LogLevel::Information,
                    "Default configuration created. You must manually complete the settings in the XML-file using a "
                    "text editor. See the Tessel user guide for instructions.");
    }
    Load();
}

// The text begins as readers of the log and the dialog know it; the file's
// path goes last, so a message that starts the usual way still names it.
void Configuration::FailLoad(const std::string& reason) {
    const std::string message = reason + " (file: " + configurationPath_ + ")";
    logger_.Log(tessel::LogLevel::Error, message);
    throw Exception(message);
}

void Configuration::Load() {
    TiXmlDocument document;
    if (const auto failure = xml::LoadFile(configurationPath_, document)) {
        if (failure->unreadable) {
            FailLoad("The configuration file could not be loaded. Failed to open file: " + failure->description);
        }
        FailLoad((boost::format("The configuration file could not be loaded. It is not a valid XML file. Row "
                                "%1%, column %2%: %3%") %
                  failure->row % failure->column % failure->description)
                     .str());
    }
    logger_.Log(tessel::LogLevel::Information, "Configuration: Xml-document opened.");

    // A well-formed document without the settings element is most likely the
    // wrong file; it is refused like a malformed one rather than read as
    // all defaults.
    const TiXmlElement* settings = document.FirstChildElement("settings");
    if (settings == nullptr) {
        FailLoad("The configuration file could not be loaded. It has no settings element.");
    }

    std::map<std::string, std::string> values = ReadSettings(settings);
    ApplySettings(values);
    auto credentials = values.find("Credentials");
    if (credentials != values.end()) {
        SecureWipe(credentials->second);
    }

    if (const TiXmlElement* agPaths = settings->FirstChildElement("agpaths")) {
        agPaths_ = xml::ReadAGPathList(*agPaths);
    }
    if (const TiXmlElement* discreteTags = settings->FirstChildElement("discretetags")) {
        discreteTags_ = xml::ReadDiscreteTagList(*discreteTags);
    }
    aggregatedBatchNodes_ = xml::ReadAggregatedBatchNodeList(*settings);
}

std::map<std::string, std::string> Configuration::ReadSettings(const TiXmlElement* element) {
    std::map<std::string, std::string> values;
    if (element == nullptr) {
        return values;
    }
    for (const TiXmlElement* setting = element->FirstChildElement("setting"); setting != nullptr;
         setting = setting->NextSiblingElement("setting")) {
        const char* key = setting->Attribute("key");
        const char* value = setting->Attribute("value");
        if (key == nullptr || value == nullptr) {
            continue;
        }
        values[key] = value;
        const std::string keyText(key);
        logger_.Log(tessel::LogLevel::Debug, (boost::format("Configuration: Key:%1%, Value:%2%") % keyText %
                                              (keyText == "Credentials" ? kMaskedValue : value))
                                                 .str());
    }
    return values;
}

void Configuration::ApplySettings(const std::map<std::string, std::string>& settings) {
    const auto find = [&settings](const char* key) -> const std::string* {
        const auto found = settings.find(key);
        return found != settings.end() ? &found->second : nullptr;
    };
    if (const std::string* value = find("LogFileSize")) {
        logFileSize_ = static_cast<std::uint32_t>(AtoiValue(*value));
        hasLogFileSize_ = true;
    }
    if (const std::string* value = find("LogLevel")) {
        logLevel_ = AtoiValue(*value);
    }
    if (const std::string* value = find("DSN")) {
        dsn_ = *value;
    }
    if (const std::string* value = find("Credentials"); value != nullptr && !value->empty()) {
        std::string userName;
        std::string password;
        std::string checkText;
        DecryptCredentials(*value, userName, password, checkText);
        if (checkText == kCredentialsCheckText) {
            userName_.swap(userName);
            password_.swap(password);
        } else {
            userName_.clear();
            password_.clear();
            // Without this line a login that fails later gives no hint; the
            // values themselves are never logged.
            logger_.Log(tessel::LogLevel::Warning,
                        (boost::format("Configuration: The stored credentials of %1% could not be read with the "
                                       "current key (%2%); they are treated as absent and must be entered again.") %
                         configurationPath_ % kCredentialsKeyVariable)
                            .str());
        }
        SecureWipe(userName);
        SecureWipe(password);
    }
    if (const std::string* value = find("QueryTimeout")) {
        queryTimeout_ = static_cast<std::uint32_t>(AtoiValue(*value));
    }
    if (const std::string* value = find("StartTimeField")) {
        startTimeField_ = *value;
    }
    if (const std::string* value = find("StopTimeField")) {
        stopTimeField_ = *value;
    }
}

void Configuration::DecryptCredentials(const std::string& stored, std::string& userName, std::string& password,
                                       std::string& checkText) {
    try {
        auto fields = DecipherCredentials(stored, CredentialsKey());
        if (fields) {
            userName.swap(fields->userName);
            password.swap(fields->password);
            checkText.swap(fields->checkText);
            SecureWipe(fields->password);
        }
    } catch (const Exception& failure) {
        logger_.Log(tessel::LogLevel::Error, (boost::format("Decrypt error (%1%)") % failure.Message()).str());
    }
}

void Configuration::Save() {
    const std::string folderProblem = DataFolderTrustProblem(FolderOf(configurationPath_));
    if (!folderProblem.empty()) {
        throw Exception(SaveFailureText(folderProblem));
    }
    std::string credentials;
    if (!userName_.empty() || !password_.empty()) {
        try {
            credentials = EncryptCredentials(userName_, password_, kCredentialsCheckText);
        } catch (const Exception& failure) {
            // Without a usable key the credentials can be neither enciphered
            // nor dropped silently, so nothing is written.
            logger_.Log(tessel::LogLevel::Error,
                        (boost::format("Configuration::Save: %1%; the configuration was not saved.") %
                         failure.Message())
                            .str());
            throw Exception(SaveFailureText(""), failure);
        }
    }

    TiXmlDocument document;
    document.LinkEndChild(std::make_unique<TiXmlDeclaration>("1.0", "", "").release());
    auto settingsOwner = std::make_unique<TiXmlElement>("settings");
    TiXmlElement& settings = *settingsOwner;
    document.LinkEndChild(settingsOwner.release());

    xml::AppendSetting(settings, "LogFileSize", std::to_string(logFileSize_));
    xml::AppendSetting(settings, "LogLevel", std::to_string(logLevel_));
    xml::AppendSetting(settings, "DSN", dsn_);
    xml::AppendSetting(settings, "Credentials", credentials);
    xml::AppendSetting(settings, "QueryTimeout", std::to_string(queryTimeout_));
    xml::AppendSetting(settings, "StartTimeField", startTimeField_);
    xml::AppendSetting(settings, "StopTimeField", stopTimeField_);

    if (!agPaths_.empty()) {
        xml::AppendAGPaths(settings, agPaths_);
    } else {
        xml::AppendAGPathsSample(settings);
    }
    if (!discreteTags_.empty()) {
        xml::AppendDiscreteTags(settings, discreteTags_);
    } else {
        xml::AppendDiscreteTagsSample(settings);
    }
    if (!aggregatedBatchNodes_.empty()) {
        xml::AppendAggregatedBatchNodes(settings, aggregatedBatchNodes_);
    } else {
        xml::AppendAggregatedBatchNodeSample(settings);
    }

    // Written beside the file and renamed over it, so a failed write (a full
    // disk, a crash) keeps the previous configuration whole. A document that
    // fails to reach the stream leaves the stream's error set, which Commit
    // reports with its cause.
    platform::ReplacementFile replacement(configurationPath_);
    if (replacement.Stream() != nullptr) {
        document.SaveFile(replacement.Stream());
    }
    if (!replacement.Commit()) {
        throw Exception(SaveFailureText(replacement.FailureReason()));
    }
    logger_.Log(tessel::LogLevel::Information,
                (boost::format("Configuration saved to %1%") % configurationPath_).str());
}

std::string Configuration::SaveFailureText(const std::string& reason) const {
    const std::string failure = (boost::format("Failed to save configuration to %1%") % configurationPath_).str();
    return reason.empty() ? failure : failure + ": " + reason;
}

}  // namespace tessel

#include "configuration/RunConfigurationDialog.h"

#include <exception>
#include <iostream>

#include <boost/format.hpp>

#include "common/Exception.h"
#include "configuration/ConnectionText.h"
#include "logging/Logger.h"

namespace tessel {

namespace {

// Reports a failure of the dialog process where a user and an administrator
// will find it: the error box, the connection's log (the default log when the
// text cannot name one) and standard error.
void ReportFailure(const std::string& connectionText, ConfigurationDialogWindow& window,
                   const std::string& message) noexcept
{
    try {
        const std::string text = (boost::format(kConfigurationAccessErrorFormat) % message).str();
        const std::string line = "UpdateVerdantaConfiguration: " + text;
        std::cerr << line << std::endl;
        if (IsValidConnectionText(connectionText)) {
            Logger(kConfigurationFilePrefix + connectionText, kLogFileSizeLimit, LogLevel::Debug)
                .Log(LogLevel::Error, line);
        } else {
            LogToDefaultFile(LogLevel::Error, line, "Verdanta");
        }
        window.ShowError(text);
    } catch (...) {
        // Nothing is left to report with.
    }
}

void ReportSaveFailure(Configuration& configuration, ConfigurationDialogWindow& window, const std::string& message)
{
    const std::string text = (boost::format(kConfigurationAccessErrorFormat) % message).str();
    const std::string line = "UpdateVerdantaConfiguration: " + text;
    std::cerr << line << std::endl;
    configuration.ConnectionLog().Log(LogLevel::Error, line);
    window.ShowError(text);
}

}  // namespace

ConfigurationDialogState InitialDialogState(const Configuration& configuration)
{
    if (configuration.UserName().empty()) {
        return ConfigurationDialogState(configuration.DSN(), std::string(), std::string());
    }
    return ConfigurationDialogState(configuration.DSN(), configuration.UserName(), configuration.Password());
}

void RunConfigurationDialog(Configuration& configuration, ConfigurationDialogWindow& window)
{
    ConfigurationDialogState state = InitialDialogState(configuration);
    // The window enforces the OK rule; checking it again keeps a faulty window
    // from saving an empty data source.
    while (window.RunModal(state) && state.CanAccept()) {
        configuration.SetDSN(state.DataSource());
        configuration.SetUserName(state.UserName());
        configuration.SetPassword(state.Password());
        try {
            configuration.Save();
        } catch (const Exception& failure) {
            // The file may be held by another program for a while: the user
            // is told, and the dialog opens again with what was typed, to be
            // tried again or cancelled.
            ReportSaveFailure(configuration, window, failure.Message());
            continue;
        }
        window.ShowInformation(kConfigurationCompletedText);
        return;
    }
}

void UpdateConfiguration(const std::string& connectionText, ConfigurationDialogWindow& window) noexcept
{
    try {
        Configuration configuration(connectionText);
        RunConfigurationDialog(configuration, window);
    } catch (const Exception& failure) {
        ReportFailure(connectionText, window, failure.Message());
    } catch (const std::exception& failure) {
        ReportFailure(connectionText, window, failure.what());
    } catch (...) {
        ReportFailure(connectionText, window, "unknown error");
    }
}

}  // namespace tessel

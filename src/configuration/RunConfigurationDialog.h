#pragma once

#include <string>

#include "configuration/Configuration.h"
#include "configuration/ConfigurationDialogState.h"
#include "configuration/ConfigurationDialogWindow.h"

namespace tessel {

inline constexpr char kConfigurationCompletedText[] =
    "The GUI portion of the configuration is completed. Refer to the user guide to learn how to further set up your "
    "connection.";

// Shown with the message of an Exception raised while reading or saving.
inline constexpr char kConfigurationAccessErrorFormat[] = "An error occurred accessing the configuration file:\n\n%1%";

// The dialog's fields as it opens for a configuration: the data source name
// always; user name and password only when the user name is not empty.
ConfigurationDialogState InitialDialogState(const Configuration& configuration);

// Shows the dialog for a configuration. On OK the three texts are stored in
// it, it is saved, and then the completion box is shown; on Cancel or
// closing nothing is stored or shown. When the save fails, the error box
// says so (and the connection's log) and the dialog opens again with the
// typed texts, until a save succeeds or the user cancels.
void RunConfigurationDialog(Configuration& configuration, ConfigurationDialogWindow& window);

// What the dialog process does for one connection text: builds its
// Configuration (creating the file with defaults when missing) and runs the
// dialog; an Exception from either is shown in an error box and written to
// the connection's log. Never throws.
void UpdateConfiguration(const std::string& connectionText, ConfigurationDialogWindow& window) noexcept;

}  // namespace tessel

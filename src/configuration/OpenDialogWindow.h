#pragma once

#include <memory>
#include <string>

#include "configuration/ConfigurationDialogWindow.h"

namespace tessel {

// The dialog process's windows, ready to show. On Windows they are drawn by
// the system inside the adapter DLL itself; elsewhere they come from the
// window module beside the adapter library, which connects to the display.
// Null, with a readable reason, when no window can be shown.
std::unique_ptr<ConfigurationDialogWindow> OpenDialogWindow(std::string& reason);

}  // namespace tessel

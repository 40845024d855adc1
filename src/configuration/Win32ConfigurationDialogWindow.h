#pragma once

#include <string>

#include "configuration/ConfigurationDialogState.h"
#include "configuration/ConfigurationDialogWindow.h"

namespace tessel {

// The configuration dialog drawn by Windows itself from the dialog template
// linked into the adapter DLL, and its two message boxes. It runs inside the
// dialog process (rundll32.exe), so the host never shows a window.
class Win32ConfigurationDialogWindow final : public ConfigurationDialogWindow {
public:
    // Throws when the dialog cannot be created (its template missing from
    // the module, no window station).
    bool RunModal(ConfigurationDialogState& state) override;
    void ShowInformation(const std::string& text) override;
    void ShowError(const std::string& text) override;
};

}  // namespace tessel

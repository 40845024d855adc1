#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "configuration/ConfigurationDialogState.h"

namespace tessel {

// The windows of the configuration dialog process: the dialog itself and its
// two message boxes. On Windows the system draws them from the DLL's own
// dialog template (Win32ConfigurationDialogWindow). Elsewhere the
// implementation lives in a separate window module that only the dialog
// process loads, so that the host never maps a windowing toolkit. The
// dialog's rules stay in ConfigurationDialogState.
class ConfigurationDialogWindow {
public:
    virtual ~ConfigurationDialogWindow() = default;

    // Shows the dialog modally with the state's fields and writes every edit
    // back into the state. True when it was closed with OK (which the window
    // allows only while state.CanAccept()); false for Cancel or closing.
    virtual bool RunModal(ConfigurationDialogState& state) = 0;

    // A modal message box with an information icon and an OK button.
    virtual void ShowInformation(const std::string& text) = 0;

    // A modal message box with an error icon and an OK button.
    virtual void ShowError(const std::string& text) = 0;
};

// The window module's one entry point, found by name after loading it. It
// connects to the display and, on success, stores the window object. It
// returns false with a readable reason when there is no display or when the
// module was built for another interface version.
using DialogWindowFactory = bool (*)(std::uint32_t interfaceVersion, std::unique_ptr<ConfigurationDialogWindow>& window,
                                     std::string& reason) noexcept;

// The window module's file, installed in the adapter library's folder.
inline constexpr char kDialogWindowModuleName[] = "libverdanta_tessel_dialog.so";

inline constexpr char kDialogWindowFactoryName[] = "tessel_OpenConfigurationDialogWindow";

// Raised whenever ConfigurationDialogWindow or ConfigurationDialogState
// change, since both sides of the module boundary use their layout.
inline constexpr std::uint32_t kDialogWindowInterfaceVersion = 2;

}  // namespace tessel

#include "configuration/OpenDialogWindow.h"

#include <optional>

#include "platform/DynamicLibrary.h"
#include "platform/ModulePath.h"

namespace tessel {

// Loads the window module and connects it to the display. The module stays
// loaded for the rest of the process, as a windowing toolkit must.
std::unique_ptr<ConfigurationDialogWindow> OpenDialogWindow(std::string& reason)
{
    const std::string library = platform::ThisModulePath();
    if (library.empty()) {
        reason = "the adapter library's own path is unknown";
        return nullptr;
    }
    const std::string modulePath = platform::SiblingPath(library, kDialogWindowModuleName);
    std::string error;
    std::optional<platform::DynamicLibrary> module = platform::DynamicLibrary::Load(modulePath, error);
    if (!module) {
        reason = "the window module could not be loaded: " + error;
        return nullptr;
    }
    const auto factory = reinterpret_cast<DialogWindowFactory>(module->Find(kDialogWindowFactoryName));
    if (factory == nullptr) {
        reason = modulePath + " is not the dialog's window module";
        return nullptr;
    }
    std::unique_ptr<ConfigurationDialogWindow> window;
    if (!factory(kDialogWindowInterfaceVersion, window, reason) || !window) {
        return nullptr;
    }
    return window;
}

}  // namespace tessel

#include "configuration/OpenDialogWindow.h"

#include "configuration/Win32ConfigurationDialogWindow.h"

namespace tessel {

// Windows draws the dialog from the template linked into this DLL; there is
// no module to load and no display to connect to.
std::unique_ptr<ConfigurationDialogWindow> OpenDialogWindow(std::string& /*reason*/)
{
    return std::make_unique<Win32ConfigurationDialogWindow>();
}

}  // namespace tessel

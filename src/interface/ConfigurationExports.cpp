// tessel2_updateConfiguration and the dialog process's entry
// UpdateVerdantaConfiguration.

#include <string>

#include "configuration/ConfigurationUpdateEntry.h"
#include "configuration/ConnectionText.h"
#include "configuration/DialogProcess.h"
#include "interface/ExportGuard.h"
#include "interface/Handles.h"
#include "platform/ModulePath.h"
#include "tessel2.h"
#ifdef _WIN32
#include "configuration/DialogCommandLine.h"
#endif

using namespace tessel;

namespace {

// The dialog process of this library for a connection text: rundll32.exe
// with the DLL's short path on Windows, the launcher beside the library
// elsewhere.
#ifdef _WIN32
DialogCommandLine DialogProcessFor(const std::string& connectionText)
{
    return MakeDialogCommandLine(platform::ThisModuleShortPath(), connectionText);
}
#else
DialogCommand DialogProcessFor(const std::string& connectionText)
{
    return MakeDialogCommand(platform::ThisModulePath(), connectionText);
}
#endif

}  // namespace

extern "C" {

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_updateConfiguration(const char* name, tessel2_string* result)
{
    if (name == nullptr || result == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_updateConfiguration: Operation failed.", [&] {
        const std::string text(name);
        const auto command = DialogProcessFor(text);
        if (!IsValidConnectionText(text) || !FitsCommandLine(command)) {
            return TESSEL2_INVALID_ARGUMENT;
        }
        RunDialogProcess(command);
        *result = HandOutString(text);
        return TESSEL2_OK;
    });
}

TESSEL2_API void TESSEL2_ENTRY_CALL UpdateVerdantaConfiguration(void* /*window*/, void* /*instance*/,
                                                                const char* commandLine, int32_t /*showCommand*/)
{
    RunConfigurationUpdateEntry(commandLine);
}

}  // extern "C"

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

using namespace tessel;

extern "C" {

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_updateConfiguration(const char* name, tessel2_string* result)
{
    if (name == nullptr || result == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_updateConfiguration: Operation failed.", [&] {
        const std::string text(name);
        const DialogCommand command = MakeDialogCommand(platform::ThisModulePath(), text);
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

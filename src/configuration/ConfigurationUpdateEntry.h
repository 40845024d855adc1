#pragma once

namespace tessel {

// The work of UpdateVerdantaConfiguration in the dialog process: checks the
// connection text, opens the dialog's windows (OpenDialogWindow), then runs
// UpdateConfiguration. When the window cannot be shown (no display, window
// module missing) it writes why to standard error and to the connection's
// log and returns. Never throws.
void RunConfigurationUpdateEntry(const char* commandLine) noexcept;

}  // namespace tessel

// tessel-dialog-runner LIBRARY ENTRY TEXT
//
// The process in which the adapter shows its configuration dialog: loads the
// adapter library at LIBRARY, finds its entry ENTRY (of the form of
// UpdateVerdantaConfiguration) and calls it with TEXT as the command-line
// text. Installed beside the library, which starts it and waits for it; the
// host process itself never loads the dialog's windowing toolkit.
//
// Exit codes: 0 the entry was called and returned; 2 wrong arguments; 3 the
// library or the entry could not be found.

#include <iostream>
#include <optional>
#include <string>

#include "platform/DynamicLibrary.h"
#include "tessel2.h"

namespace {

// SW_SHOWNORMAL of the entry's show command.
constexpr int32_t kShowNormal = 1;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: tessel-dialog-runner LIBRARY ENTRY TEXT" << std::endl;
        return 2;
    }
    const std::string libraryPath = argv[1];
    const std::string entryName = argv[2];

    std::string error;
    std::optional<tessel::platform::DynamicLibrary> library = tessel::platform::DynamicLibrary::Load(libraryPath, error);
    if (!library) {
        std::cerr << "tessel-dialog-runner: " << error << std::endl;
        return 3;
    }
    const auto entry = reinterpret_cast<decltype(&UpdateVerdantaConfiguration)>(library->Find(entryName.c_str()));
    if (entry == nullptr) {
        std::cerr << "tessel-dialog-runner: " << libraryPath << " has no entry " << entryName << std::endl;
        return 3;
    }
    entry(nullptr, nullptr, argv[3], kShowNormal);
    return 0;
}

// tessel-dialog-probe: what the Windows dialog test cannot see from Linux,
// run under Wine in the same prefix as the dialog.
//
//   state                        the open dialog: "ok=<0|1> dsn=<n> user=<n>
//                                password=<n>", the OK button's enabled state
//                                and the fields' lengths in characters
//   close                        sends the dialog WM_CLOSE, as its close box does
//   ok                           sends the dialog the OK button's command, even
//                                while the button is disabled
//   store NAME DSN USER PASSWORD saves a configuration as the dialog does
//   read NAME                    the configuration's DSN, user name and
//                                password, one a line
//   update DLL NAME              loads the DLL as a host does and calls
//                                tessel2_updateConfiguration with NAME:
//                                "status=<code>" and, on success, "text=<result>"
//   short-path FILE              the file's short (8.3) path
//   data-folder                  the adapter's data folder
//
// Exit codes: 0 done; 1 no dialog, or a call failed; 2 wrong arguments.

#include <windows.h>

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "configuration/Configuration.h"
#include "configuration/ConfigurationDialogResource.h"
#include "logging/DataFolder.h"
#include "tessel2.h"

namespace {

constexpr wchar_t kDialogClass[] = L"#32770";
constexpr wchar_t kDialogCaption[] = L"Verdanta Configuration";

HWND FindDialog()
{
    return ::FindWindowW(kDialogClass, kDialogCaption);
}

// WM_GETTEXTLENGTH itself: GetWindowTextLengthW does not ask the controls of
// another process for their text.
int FieldLength(HWND dialog, int id)
{
    return static_cast<int>(::SendDlgItemMessageW(dialog, id, WM_GETTEXTLENGTH, 0, 0));
}

int PrintState()
{
    HWND dialog = FindDialog();
    if (dialog == nullptr) {
        std::cerr << "tessel-dialog-probe: no dialog" << std::endl;
        return 1;
    }
    std::cout << "ok=" << (::IsWindowEnabled(::GetDlgItem(dialog, IDOK)) ? 1 : 0)
              << " dsn=" << FieldLength(dialog, IDC_DATA_SOURCE) << " user=" << FieldLength(dialog, IDC_USER_NAME)
              << " password=" << FieldLength(dialog, IDC_PASSWORD) << std::endl;
    return 0;
}

int PostToDialog(UINT message, WPARAM wParam)
{
    HWND dialog = FindDialog();
    if (dialog == nullptr) {
        std::cerr << "tessel-dialog-probe: no dialog" << std::endl;
        return 1;
    }
    ::PostMessageW(dialog, message, wParam, 0);
    return 0;
}

int Store(const std::string& name, const std::string& dsn, const std::string& userName, const std::string& password)
{
    tessel::Configuration configuration(name);
    configuration.SetDSN(dsn);
    configuration.SetUserName(userName);
    configuration.SetPassword(password);
    configuration.Save();
    return 0;
}

int Read(const std::string& name)
{
    const tessel::Configuration configuration(name);
    std::cout << configuration.DSN() << '\n' << configuration.UserName() << '\n' << configuration.Password() << std::endl;
    return 0;
}

// Loaded as a host loads it; unloaded at the end.
struct LibraryFree {
    void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFree>;

template <typename Function>
Function Export(const Library& library, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library.get(), name)));
}

int Update(const std::string& libraryPath, const std::string& name)
{
    const Library library(::LoadLibraryA(libraryPath.c_str()));
    if (!library) {
        std::cerr << "tessel-dialog-probe: cannot load " << libraryPath << " (error " << ::GetLastError() << ")"
                  << std::endl;
        return 1;
    }
    const auto update = Export<decltype(&tessel2_updateConfiguration)>(library, "tessel2_updateConfiguration");
    const auto copy = Export<decltype(&tessel2_stringCopy)>(library, "tessel2_stringCopy");
    const auto free = Export<decltype(&tessel2_stringFree)>(library, "tessel2_stringFree");
    if (update == nullptr || copy == nullptr || free == nullptr) {
        std::cerr << "tessel-dialog-probe: " << libraryPath << " lacks an export" << std::endl;
        return 1;
    }
    tessel2_string result = 0;
    const tessel2_status status = update(name.c_str(), &result);
    std::cout << "status=" << status << std::endl;
    if (status != TESSEL2_OK) {
        return 0;
    }
    uint32_t size = 0;
    copy(result, nullptr, &size);
    std::vector<char> text(size + 1, '\0');
    if (size > 0 && copy(result, text.data(), &size) != TESSEL2_OK) {
        std::cerr << "tessel-dialog-probe: the result cannot be read" << std::endl;
        return 1;
    }
    std::cout << "text=" << text.data() << std::endl;
    return free(result) == TESSEL2_OK ? 0 : 1;
}

int PrintShortPath(const std::string& path)
{
    char shortPath[1024] = {};
    if (::GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath - 1) == 0) {
        std::cerr << "tessel-dialog-probe: no short path for " << path << std::endl;
        return 1;
    }
    std::cout << shortPath << std::endl;
    return 0;
}

int Usage()
{
    std::cerr << "usage: tessel-dialog-probe state | close | ok | store NAME DSN USER PASSWORD | read NAME | "
                 "update DLL NAME | short-path FILE | data-folder"
              << std::endl;
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        return Usage();
    }
    const std::string& command = arguments[0];
    try {
        if (command == "state" && arguments.size() == 1) {
            return PrintState();
        }
        if (command == "close" && arguments.size() == 1) {
            return PostToDialog(WM_CLOSE, 0);
        }
        if (command == "ok" && arguments.size() == 1) {
            return PostToDialog(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        }
        if (command == "store" && arguments.size() == 5) {
            return Store(arguments[1], arguments[2], arguments[3], arguments[4]);
        }
        if (command == "read" && arguments.size() == 2) {
            return Read(arguments[1]);
        }
        if (command == "update" && arguments.size() == 3) {
            return Update(arguments[1], arguments[2]);
        }
        if (command == "short-path" && arguments.size() == 2) {
            return PrintShortPath(arguments[1]);
        }
        if (command == "data-folder" && arguments.size() == 1) {
            std::cout << tessel::DataFolder() << std::endl;
            return 0;
        }
    } catch (const tessel::Exception& failure) {
        std::cerr << "tessel-dialog-probe: " << failure.Message() << std::endl;
        return 1;
    } catch (const std::exception& failure) {
        std::cerr << "tessel-dialog-probe: " << failure.what() << std::endl;
        return 1;
    }
    return Usage();
}

/*
 * Builds paths to programs in the Windows system folder and runs a command line, blocking until
 * the process exits. A failed start yields no value. A failure after the process has started
 * yields -1, with the error text set.
 */
#include "platform/CommandLineProcess.h"

#include <vector>

#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

namespace tessel::platform {

using windows::UniqueHandle;

std::string SystemProgramPath(const std::string& fileName)
{
    char folder[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH + 1);
    // When the buffer is too small, GetSystemDirectoryA returns the size it needs, so a length
    // above MAX_PATH means the path did not fit; both this and a failure give an empty string.
    if (length == 0 || length > MAX_PATH) {
        return std::string();
    }
    return std::string(folder, length) + "\\" + fileName;
}

std::optional<int> RunCommandLineAndWait(const std::string& application, const std::string& commandLine,
                                         std::string& error)
{
    // CreateProcessA may write into the command line, so it gets a copy.
    std::vector<char> writableCommandLine(commandLine.begin(), commandLine.end());
    writableCommandLine.push_back('\0');

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION information{};
    if (::CreateProcessA(application.c_str(), writableCommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         nullptr, &startup, &information) == 0) {
        error = "cannot start " + application + ": " + windows::SystemErrorText(::GetLastError());
        return std::nullopt;
    }
    // CreateProcessA hands back open handles to both the process and its thread; owning them here
    // closes both on every return below.
    const UniqueHandle process(information.hProcess);
    const UniqueHandle thread(information.hThread);

    if (::WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0) {
        error = "cannot wait for " + application + ": " + windows::SystemErrorText(::GetLastError());
        // The process did start, so a value is still returned: -1 here, unlike the empty result
        // for a failed start.
        return -1;
    }
    DWORD exitCode = 0;
    if (::GetExitCodeProcess(process.Get(), &exitCode) == 0) {
        error = "cannot read the exit code of " + application + ": " + windows::SystemErrorText(::GetLastError());
        return -1;
    }
    return static_cast<int>(exitCode);
}

}  // namespace tessel::platform

#include "platform/Process.h"

#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

namespace tessel::platform {

using windows::UniqueHandle;

namespace {

// Appends one argument quoted so that the Microsoft C runtime's parser
// (CommandLineToArgvW and the startup code of msvcrt and the UCRT) reads it
// back as exactly this one argument. Inside quotes, backslashes are literal
// except before a quote: 2n backslashes and a quote are n backslashes and
// the end of the quoted part, 2n+1 backslashes and a quote are n backslashes
// and a literal quote.
void AppendQuotedArgument(std::wstring& commandLine, const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        commandLine += argument;
        return;
    }
    commandLine += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            commandLine.append(backslashes * 2 + 1, L'\\');
        } else {
            commandLine.append(backslashes, L'\\');
        }
        backslashes = 0;
        commandLine += c;
    }
    // Before the closing quote, every backslash is doubled.
    commandLine.append(backslashes * 2, L'\\');
    commandLine += L'"';
}

}  // namespace

std::optional<int> RunProcessAndWait(const std::string& path, const std::vector<std::string>& arguments,
                                     std::string& error)
{
    const std::wstring program = windows::Utf8ToWide(path);
    // The program's name comes first and is parsed by other rules: it ends at
    // the next quote, with no escapes. A Windows path cannot hold a quote.
    std::wstring commandLine = L"\"" + program + L"\"";
    for (const std::string& argument : arguments) {
        commandLine += L' ';
        AppendQuotedArgument(commandLine, windows::Utf8ToWide(argument));
    }

    // The program is named explicitly, so it is never looked up in PATH or
    // taken from the command line. No handles are inherited; the child gets
    // the caller's environment and current folder.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION information{};
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &information) == 0) {
        error = "cannot start " + path + ": " + windows::SystemErrorText(::GetLastError());
        return std::nullopt;
    }
    const UniqueHandle process(information.hProcess);
    const UniqueHandle thread(information.hThread);

    // The program has started; when its end or exit code cannot be told,
    // the answer is -1 as on POSIX, with the reason in `error`.
    if (::WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0) {
        error = "cannot wait for " + path + ": " + windows::SystemErrorText(::GetLastError());
        return -1;
    }
    DWORD exitCode = 0;
    if (::GetExitCodeProcess(process.Get(), &exitCode) == 0) {
        error = "cannot read the exit code of " + path + ": " + windows::SystemErrorText(::GetLastError());
        return -1;
    }
    // The 32-bit exit code as it is: a process ended by an exception has its
    // NTSTATUS code here (0xC0000005 and the like), which reads as negative.
    return static_cast<int>(exitCode);
}

}  // namespace tessel::platform

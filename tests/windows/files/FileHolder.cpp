// A second process that holds a file open the way other programs do while
// the adapter saves over it: "shared" as the adapter's own reads open it
// (delete sharing included), "exclusive" as an editor or a backup tool may
// (readers only, no delete sharing). It creates the ready file once the
// file is open, and lets go after the given milliseconds (0: never, until
// it is ended).
//
//   tessel-file-holder PATH shared|exclusive MILLISECONDS READY-FILE
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/OwnFile.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 5) {
        std::fputs("usage: tessel-file-holder PATH shared|exclusive MILLISECONDS READY-FILE\n", stderr);
        return 2;
    }
    const std::wstring mode = argv[2];
    const DWORD milliseconds = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
    HANDLE file = INVALID_HANDLE_VALUE;
    tessel::platform::UniqueStream stream;
    if (mode == L"shared") {
        // Through the adapter's own read call.
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, nullptr, 0, nullptr, nullptr);
        std::string path(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, path.data(), size, nullptr, nullptr);
        std::string reason;
        stream = tessel::platform::OpenOwnFileForReading(path, reason);
    } else {
        file = ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    }
    if (!stream && file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "tessel-file-holder: cannot open the file (error %lu)\n", ::GetLastError());
        return 1;
    }
    const HANDLE ready = ::CreateFileW(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) {
        return 1;
    }
    ::CloseHandle(ready);
    ::Sleep(milliseconds == 0 ? INFINITE : milliseconds);
    stream.reset();
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
    }
    return 0;
}

#include "platform/ModulePath.h"

#include <vector>

#include "platform/FileSystem.h"
#include "platform/windows/WideText.h"

namespace tessel::platform {

namespace {

// The module that holds this code (the adapter library inside a host),
// found from an address in it. The reference count is left alone.
HMODULE ThisModule()
{
    HMODULE module = nullptr;
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(&ThisModule), &module) == 0) {
        return nullptr;
    }
    return module;
}

// Buffer size of the ANSI module path, in characters, and the most of it
// that the calls may fill.
constexpr DWORD kAnsiPathBufferSize = 1024;
constexpr DWORD kAnsiPathLimit = kAnsiPathBufferSize - 1;

}  // namespace

std::string ThisModulePath()
{
    const HMODULE module = ThisModule();
    if (module == nullptr) {
        return std::string();
    }
    // GetModuleFileNameW cuts a path that does not fit and then returns the
    // buffer size; grow until it fits (long paths reach 32,767 characters).
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::string();
        }
        if (length < buffer.size()) {
            return windows::WideToUtf8(buffer.data(), length);
        }
        if (buffer.size() >= 32768) {
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ThisModuleShortPath()
{
    const HMODULE module = ThisModule();
    if (module == nullptr) {
        return std::string();
    }
    char longPath[kAnsiPathBufferSize] = {};
    if (::GetModuleFileNameA(module, longPath, kAnsiPathLimit) == 0) {
        return std::string();
    }
    char shortPath[kAnsiPathBufferSize] = {};
    const DWORD length = ::GetShortPathNameA(longPath, shortPath, kAnsiPathLimit);
    // 0: no short form (the call failed); above the limit: it did not fit
    // and nothing was written.
    if (length == 0 || length >= kAnsiPathLimit) {
        return std::string(longPath);
    }
    return std::string(shortPath);
}

std::string SiblingPath(const std::string& path, const std::string& fileName)
{
    return ParentPath(path) + fileName;
}

}  // namespace tessel::platform

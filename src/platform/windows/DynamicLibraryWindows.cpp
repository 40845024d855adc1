#include "platform/DynamicLibrary.h"

#include <utility>

#include "platform/windows/WideText.h"

namespace tessel::platform {

using windows::SystemErrorText;
using windows::Utf8ToWide;

namespace {

HMODULE AsModule(void* handle)
{
    return static_cast<HMODULE>(handle);
}

bool IsAbsolute(const std::wstring& path)
{
    const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    const bool network = path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
    return drive || network;
}

}  // namespace

std::optional<DynamicLibrary> DynamicLibrary::Load(const std::string& path, std::string& error)
{
    // Windows resolves every import at load time. With a full path, the
    // library's own folder is searched for the libraries it depends on (as
    // a RUNPATH of $ORIGIN would be), instead of the host's folder.
    std::wstring widePath = Utf8ToWide(path);
    // The loader wants backslashes (with forward ones it may miss a module
    // that is already loaded, or search the wrong folder).
    for (wchar_t& c : widePath) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    const HMODULE module = IsAbsolute(widePath)
                               ? ::LoadLibraryExW(widePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                               : ::LoadLibraryW(widePath.c_str());
    if (module == nullptr) {
        error = "cannot load " + path + ": " + SystemErrorText(::GetLastError());
        return std::nullopt;
    }
    // Pinned: the module stays mapped until the process ends, whatever
    // FreeLibrary calls follow (RTLD_NODELETE on POSIX).
    HMODULE pinned = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCWSTR>(module), &pinned);
    return DynamicLibrary(module);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other) {
        if (handle_ != nullptr) {
            ::FreeLibrary(AsModule(handle_));
        }
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary()
{
    // Drops the reference only: the pin keeps the code mapped.
    if (handle_ != nullptr) {
        ::FreeLibrary(AsModule(handle_));
    }
}

void* DynamicLibrary::Find(const char* name) const
{
    return handle_ != nullptr ? reinterpret_cast<void*>(::GetProcAddress(AsModule(handle_), name)) : nullptr;
}

}  // namespace tessel::platform

/*
 * Owns a dlopen handle: Load opens the library and Find looks up symbols. The destructor or a move
 * assignment drops the reference, and a moved-from object holds null.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace tessel::platform {

std::optional<DynamicLibrary> DynamicLibrary::Load(const std::string& path, std::string& error)
{
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here; RTLD_LOCAL
    // hides the library's symbols from libraries loaded later.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        error = reason != nullptr ? reason : "cannot load " + path;
        return std::nullopt;
    }
    return DynamicLibrary(handle);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other) {
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary()
{
    // Drops the reference only: RTLD_NODELETE keeps the code mapped.
    if (handle_ != nullptr) {
        ::dlclose(handle_);
    }
}

void* DynamicLibrary::Find(const char* name) const
{
    return ::dlsym(handle_, name);
}

}  // namespace tessel::platform

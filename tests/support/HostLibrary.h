#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <stdexcept>
#include <string>

#include "tessel2.h"

namespace tessel::testing {

// The adapter library loaded as a host loads it: by path, with dlopen
// (LoadLibrary on Windows), and used only through the functions of
// tessel2.h, found by their plain names.
class HostLibrary {
public:
#ifdef _WIN32
    explicit HostLibrary(const std::string& path = TESSEL_LIBRARY_PATH) : handle_(::LoadLibraryA(path.c_str()))
    {
        if (handle_ == nullptr) {
            throw std::runtime_error("LoadLibrary failed with error " + std::to_string(::GetLastError()));
        }
    }
    ~HostLibrary() { ::FreeLibrary(handle_); }
#else
    explicit HostLibrary(const std::string& path = TESSEL_LIBRARY_PATH)
        : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle_ == nullptr) {
            throw std::runtime_error(std::string("dlopen failed: ") + ::dlerror());
        }
    }
    ~HostLibrary() { ::dlclose(handle_); }
#endif
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;

    template <class Function>
    Function* Get(const char* name) const
    {
#ifdef _WIN32
        // FARPROC is a placeholder type; going through void* is the usual way.
        void* symbol = reinterpret_cast<void*>(::GetProcAddress(handle_, name));
#else
        void* symbol = ::dlsym(handle_, name);
#endif
        if (symbol == nullptr) {
            throw std::runtime_error(std::string("missing export: ") + name);
        }
        return reinterpret_cast<Function*>(symbol);
    }

private:
#ifdef _WIN32
    HMODULE handle_;
#else
    void* handle_;
#endif
};

}  // namespace tessel::testing

// The export `name` of `library`, typed by its declaration in tessel2.h.
#define TESSEL2_EXPORT(library, name) (library).Get<decltype(name)>(#name)

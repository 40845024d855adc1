#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "tessel2.h"

namespace tessel::testing {

// The adapter library loaded as a host loads it: by path, with dlopen, and
// used only through the functions of tessel2.h.
class HostLibrary {
public:
    explicit HostLibrary(const std::string& path = TESSEL_LIBRARY_PATH)
        : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle_ == nullptr) {
            throw std::runtime_error(std::string("dlopen failed: ") + ::dlerror());
        }
    }
    ~HostLibrary() { ::dlclose(handle_); }
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;

    template <class Function>
    Function* Get(const char* name) const
    {
        void* symbol = ::dlsym(handle_, name);
        if (symbol == nullptr) {
            throw std::runtime_error(std::string("missing export: ") + name);
        }
        return reinterpret_cast<Function*>(symbol);
    }

private:
    void* handle_;
};

}  // namespace tessel::testing

// The export `name` of `library`, typed by its declaration in tessel2.h.
#define TESSEL2_EXPORT(library, name) (library).Get<decltype(name)>(#name)

/*
 * Loads a real ODBC driver library with dlopen and fills one member pointer for each entry point
 * listed in VERDANTA_FORWARD_CALLS, failing with IM003 when the library or any entry point is
 * missing. Load keeps one shared instance per path behind a mutex, so every connection to the same
 * path reuses the same library handle.
 */
#include "RealDriver.h"

#include "driver/OdbcError.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace verdanta_forward {

using verdanta_emulator::OdbcError;

RealDriver::RealDriver(const std::string& path) {
    // RTLD_NOW resolves the library's own undefined symbols at once, so a broken dependency fails
    // here rather than at some later call.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        const char* reason = dlerror();
        throw OdbcError("IM003", "Specified driver could not be loaded: " + path + (reason ? ": " + std::string(reason) : ""));
    }
    // A function the real driver lacks makes the data source unusable, so
    // every one is looked up now rather than at its first call.
#define VERDANTA_FORWARD_RESOLVE(fn)                                                                \
    fn = reinterpret_cast<decltype(fn)>(dlsym(library_, #fn));                                     \
    if (!fn) {                                                                                       \
        dlclose(library_);                                                                           \
        throw OdbcError("IM003", "Specified driver could not be loaded: " + path + " has no " #fn); \
    }
    // The destructor does not run when the constructor throws, so each failed lookup closes the
    // library itself before throwing.
    VERDANTA_FORWARD_CALLS(VERDANTA_FORWARD_RESOLVE)
#undef VERDANTA_FORWARD_RESOLVE
}

RealDriver::~RealDriver() {
    if (library_) dlclose(library_);
}

std::shared_ptr<const RealDriver> RealDriver::Load(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const RealDriver>> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    // operator[] leaves an empty slot on a path's first use; when the constructor throws, the slot
    // stays empty and the next Load of that path tries again.
    auto& slot = loaded[path];
    if (!slot) slot = std::make_shared<const RealDriver>(path);
    return slot;
}

}  // namespace verdanta_forward

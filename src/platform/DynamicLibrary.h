#pragma once

#include <optional>
#include <string>

namespace tessel::platform {

// A shared library loaded at run time. It stays mapped until the process
// ends, even after this object is gone: the libraries loaded this way (the
// adapter in its dialog process, the dialog's window module) pull in
// windowing toolkits that cannot be unloaded safely.
class DynamicLibrary {
public:
    // Loads the library at `path` with all its symbols resolved now. Nothing,
    // with the loader's reason in `error`, when it cannot be loaded.
    static std::optional<DynamicLibrary> Load(const std::string& path, std::string& error);

    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    ~DynamicLibrary();

    // The address of an exported symbol, or null when there is none.
    void* Find(const char* name) const;

private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}

    void* handle_ = nullptr;
};

}  // namespace tessel::platform

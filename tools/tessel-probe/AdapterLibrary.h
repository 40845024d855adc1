// The adapter library, loaded as a host loads it: by path with dlopen, and
// used only through the functions that tessel2.h declares. Each export is
// looked up when it is first needed, so a library that lacks one still
// serves every command that does not use it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ProbeError.h"
#include "tessel2.h"

namespace tessel_probe {

class AdapterLibrary {
public:
    // Loads the library at `path`; throws ProbeError with dlerror's text.
    explicit AdapterLibrary(const std::string& path);
    ~AdapterLibrary();
    AdapterLibrary(const AdapterLibrary&) = delete;
    AdapterLibrary& operator=(const AdapterLibrary&) = delete;

    const std::string& Path() const { return path_; }

    // The export `name`; throws ProbeError when the library has none.
    void* Find(const char* name) const;

    // Calls export `name` (of type Function) and throws StatusError for any
    // status other than TESSEL2_OK.
    template <class Function, class... Arguments>
    void Call(const char* name, Arguments&&... arguments) const
    {
        auto* function = reinterpret_cast<Function*>(Find(name));
        const tessel2_status status = function(std::forward<Arguments>(arguments)...);
        if (status != TESSEL2_OK) {
            throw StatusError(name, status);
        }
    }

    // Calls export `name` and hands back its status without judging it.
    template <class Function, class... Arguments>
    tessel2_status CallForStatus(const char* name, Arguments&&... arguments) const
    {
        auto* function = reinterpret_cast<Function*>(Find(name));
        return function(std::forward<Arguments>(arguments)...);
    }

private:
    std::string path_;
    void* handle_;
};

// The places the probe looks for the library when no path is given, in
// order: the variable TESSEL_PROBE_LIBRARY, then next to the probe, then the
// lib folder beside the probe's bin folder (build tree and /usr/local
// layout), then the installed library folder. The last candidate is the bare
// file name, which leaves the search to the dynamic loader.
std::vector<std::string> LibraryCandidates(const std::string& probeFolder);

// The first candidate that exists (or the bare name); `explicitPath` wins
// when it is not empty.
std::string ChooseLibraryPath(const std::string& explicitPath);

}  // namespace tessel_probe

// Calls the export `name` through `library`, typed by its declaration in
// tessel2.h, and throws StatusError for a non-zero status.
#define TESSEL_PROBE_CALL(library, name, ...) (library).Call<decltype(::name)>(#name, __VA_ARGS__)

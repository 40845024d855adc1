/*
 * Loads the adapter shared library with dlopen, finds its exports by name, and chooses which
 * library file to load when none is named. The constructor and Find turn loader failures into
 * ProbeError carrying dlerror's text or the missing name. ChooseLibraryPath builds its list
 * through LibraryCandidates from the running probe's folder and returns the first regular file, or
 * the bare name so that the dynamic loader searches for it.
 */
#include "AdapterLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace tessel_probe {

namespace {

constexpr char kLibraryFile[] = "libverdanta_tessel.so";

std::string ProbeFolder()
{
    std::error_code error;
    // /proc/self/exe links to the running executable; if it cannot be read the folder is empty,
    // and LibraryCandidates then skips every folder-relative candidate.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

}  // namespace

AdapterLibrary::AdapterLibrary(const std::string& path)
    : path_(path), handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (handle_ == nullptr) {
        const char* reason = ::dlerror();
        throw ProbeError("cannot load the adapter library " + path + ": " + (reason != nullptr ? reason : "") +
                         "\n  (give its path with --library or the variable TESSEL_PROBE_LIBRARY)");
    }
}

// handle_ is never null here, because the constructor throws before a failed load can become an
// object.
AdapterLibrary::~AdapterLibrary() { ::dlclose(handle_); }

void* AdapterLibrary::Find(const char* name) const
{
    void* symbol = ::dlsym(handle_, name);
    if (symbol == nullptr) {
        throw ProbeError(path_ + " has no export " + name +
                         "; this library was built without it (an older build?), so the command cannot run");
    }
    return symbol;
}

std::vector<std::string> LibraryCandidates(const std::string& probeFolder)
{
    std::vector<std::string> candidates;
    // A variable set to the empty string counts as unset.
    if (const char* variable = std::getenv("TESSEL_PROBE_LIBRARY"); variable != nullptr && *variable != '\0') {
        candidates.emplace_back(variable);
    }
    if (!probeFolder.empty()) {
        const std::filesystem::path folder(probeFolder);
        candidates.push_back((folder / kLibraryFile).string());
        // For example, a probe in /usr/local/bin gives /usr/local/lib/libverdanta_tessel.so;
        // lexically_normal removes the "..".
        candidates.push_back((folder / ".." / "lib" / kLibraryFile).lexically_normal().string());
        // TESSEL_PROBE_BIN_TO_LIB is a relative path from the probe's folder to its library
        // folder, given as a macro.
        candidates.push_back((folder / TESSEL_PROBE_BIN_TO_LIB / kLibraryFile).lexically_normal().string());
    }
    candidates.emplace_back(kLibraryFile);
    return candidates;
}

std::string ChooseLibraryPath(const std::string& explicitPath)
{
    if (!explicitPath.empty()) {
        return explicitPath;
    }
    const std::vector<std::string> candidates = LibraryCandidates(ProbeFolder());
    // The variable names the library outright: a wrong one is reported, not
    // silently passed over.
    if (const char* variable = std::getenv("TESSEL_PROBE_LIBRARY"); variable != nullptr && *variable != '\0') {
        // When the variable is set it is the first candidate, and it is returned even if no file
        // is there, so that dlopen's error names it.
        return candidates.front();
    }
    for (const std::string& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    // No candidate exists as a file: the bare name leaves the search to dlopen.
    return candidates.back();
}

}  // namespace tessel_probe

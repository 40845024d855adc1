#include "platform/ModulePath.h"

#include <dlfcn.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/FileSystem.h"

namespace tessel::platform {

namespace {

// The file mapped at `address` according to /proc/self/maps, which always
// names it by its absolute path; empty where that file does not exist.
std::string MappedFileAt(std::uintptr_t address)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        fields >> range >> permissions >> offset >> device >> inode;
        std::getline(fields >> std::ws, path);
        const std::size_t dash = range.find('-');
        if (dash == std::string::npos || path.empty() || path[0] != '/') {
            continue;
        }
        const std::uintptr_t begin = std::strtoull(range.substr(0, dash).c_str(), nullptr, 16);
        const std::uintptr_t end = std::strtoull(range.substr(dash + 1).c_str(), nullptr, 16);
        if (begin <= address && address < end) {
            return path;
        }
    }
    return std::string();
}

std::string Canonical(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

std::string ThisModulePath()
{
    // Any address inside this module will do; the function's own is at hand.
    void* const address = reinterpret_cast<void*>(&ThisModulePath);
    Dl_info info{};
    if (::dladdr(address, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/') {
        return Canonical(info.dli_fname);
    }
    // The loader keeps the name a module was opened by, which may be relative
    // to a folder the process has since left, or empty for the executable.
    return Canonical(MappedFileAt(reinterpret_cast<std::uintptr_t>(address)));
}

std::string ThisModuleShortPath()
{
    return ThisModulePath();
}

std::string SiblingPath(const std::string& path, const std::string& fileName)
{
    return ParentPath(path) + fileName;
}

}  // namespace tessel::platform

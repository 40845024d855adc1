#include "platform/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace tessel::platform {

namespace {

struct FreeDeleter {
    void operator()(char* text) const { std::free(text); }
};

}  // namespace

std::size_t MaxPathLength()
{
    return PATH_MAX - 1;
}

bool FitsPathLimits(const std::string& path)
{
    if (path.size() > MaxPathLength()) {
        return false;
    }
    const std::size_t separator = path.rfind(kPathSeparator);
    const std::string folder = separator == std::string::npos ? std::string(".") : path.substr(0, separator + 1);
    const std::size_t nameLength = separator == std::string::npos ? path.size() : path.size() - separator - 1;
    // The folder may not exist yet; then the usual limit applies.
    const long folderLimit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t nameLimit = folderLimit > 0 ? static_cast<std::size_t>(folderLimit) : NAME_MAX;
    return nameLength <= nameLimit;
}

std::optional<std::string> MachineDataFolder()
{
    // Off Windows there is no shell folder; PROGRAMDATA names one when set.
    const char* configured = std::getenv("PROGRAMDATA");
    if (configured != nullptr && *configured != '\0') {
        return std::string(configured);
    }
    return std::string("/var/lib");
}

bool PathExists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

bool IsFileSystemRoot(const std::string& path)
{
    return path == "/";
}

bool CreateDirectory(const std::string& path)
{
    // Writable by its owner alone whatever the umask: other users must not
    // be able to put files or links into the adapter's folders.
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

std::optional<std::int64_t> FileSize(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(status.st_size);
}

bool RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::FILE* OpenFileStream(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

std::string ParentPath(const std::string& path)
{
    const std::size_t separator = path.rfind(kPathSeparator);
    if (separator == std::string::npos) {
        return std::string();
    }
    return path.substr(0, separator + 1);
}

std::string PathIdentity(const std::string& path)
{
    // The folder is resolved, not the file: the file comes and goes (it is
    // rotated and created again), its folder stays.
    const std::size_t separator = path.rfind(kPathSeparator);
    const std::string folder = separator == std::string::npos ? std::string(".") : path.substr(0, separator + 1);
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    std::unique_ptr<char, FreeDeleter> resolved(::realpath(folder.c_str(), nullptr));
    if (!resolved) {
        return path;
    }
    std::string identity(resolved.get());
    if (identity.empty() || identity.back() != kPathSeparator) {
        identity += kPathSeparator;
    }
    return identity + name;
}

}  // namespace tessel::platform

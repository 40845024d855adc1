#include "platform/FallbackLogFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::platform {

std::string FallbackLogFolder()
{
    const char* variable = std::getenv("TMPDIR");
    std::string folder = variable != nullptr && *variable != '\0' ? variable : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder != "/") {
        folder += '/';
    }
    return folder + "verdanta-tessel-" + std::to_string(::geteuid());
}

std::optional<std::string> UsableFallbackLogFolder(std::string& reason)
{
    std::string folder = FallbackLogFolder();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = folder + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // lstat: a link planted under the name is not followed, however it is
    // made; whoever made the folder, only a private one of ours will do.
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        reason = folder + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISDIR(status.st_mode)) {
        reason = folder + " is not a directory";
        return std::nullopt;
    }
    if (status.st_uid != ::geteuid()) {
        reason = folder + " belongs to another user";
        return std::nullopt;
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        reason = folder + " is open to other users";
        return std::nullopt;
    }
    return folder;
}

}  // namespace tessel::platform

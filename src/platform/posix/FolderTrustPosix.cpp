/*
 * Decides whether anyone other than root or the running user could change a folder's contents. It
 * walks the folder and each parent up to "/", first as written and then along the path with its
 * links resolved. stat judges each link by its target. The result is the first problem found, as a
 * sentence with a remedy, or nothing when every folder passes.
 */
#include "platform/FolderTrust.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessel::platform {

namespace {

struct FreeDeleter {
    void operator()(char* text) const { std::free(text); }
};

std::string Octal(mode_t mode)
{
    std::string digits;
    // Gives four octal digits with the special bits first: mode 041777 gives 1777.
    for (int shift = 9; shift >= 0; shift -= 3) {
        digits += static_cast<char>('0' + ((mode >> shift) & 07));
    }
    return digits;
}

// The folder and each of its parents, up to and including "/". A relative
// folder is taken from the current directory.
std::vector<std::string> FolderAndParents(std::string folder)
{
    if (folder.empty() || folder[0] != '/') {
        std::unique_ptr<char, FreeDeleter> current(::getcwd(nullptr, 0));
        if (!current) {
            return {};
        }
        folder = std::string(current.get()) + "/" + folder;
    }
    std::vector<std::string> folders;
    while (true) {
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        // "/var/lib/x/" yields "/var/lib/x", "/var/lib", "/var" and "/", because trailing slashes
        // are stripped before each push.
        folders.push_back(folder);
        if (folder == "/") {
            return folders;
        }
        folder.erase(folder.rfind('/') + 1);
    }
}

// The folder with every link resolved, or, when it does not exist, its
// nearest existing parent so resolved.
std::string ResolvedExistingFolder(const std::vector<std::string>& folderAndParents)
{
    for (const std::string& folder : folderAndParents) {
        std::unique_ptr<char, FreeDeleter> resolved(::realpath(folder.c_str(), nullptr));
        // The list runs from the folder upward, so the first entry that resolves is the nearest
        // existing one.
        if (resolved) {
            return resolved.get();
        }
    }
    return "/";
}

constexpr char kRemedy[] = "; take their write permission away (chmod go-w) or set the sticky bit (chmod +t)";

std::optional<std::string> WhoElseCanChange(const std::string& folder)
{
    struct stat status {};
    // A folder that is missing or cannot be looked at holds nothing of ours.
    if (::stat(folder.c_str(), &status) != 0) {
        return std::nullopt;
    }
    const uid_t self = ::geteuid();
    // The owner is checked before the sticky bit, since an owner can change the folder whatever
    // its mode.
    if (status.st_uid != 0 && status.st_uid != self) {
        return folder + " belongs to user " + std::to_string(status.st_uid) +
               ", neither root nor the user who runs the adapter (" + std::to_string(self) +
               "); give it to one of them (chown)";
    }
    // With the sticky bit set, others may add entries but cannot remove or rename entries they do
    // not own.
    if ((status.st_mode & S_ISVTX) != 0) {
        return std::nullopt;
    }
    const mode_t mode = status.st_mode & 07777;
    if ((status.st_mode & S_IWOTH) != 0) {
        return folder + " can be written by every user (mode " + Octal(mode) + ", no sticky bit)" + kRemedy;
    }
    // Group write permission is accepted only when the group is root's or the user's own effective
    // group.
    if ((status.st_mode & S_IWGRP) != 0 && status.st_gid != 0 && status.st_gid != ::getegid()) {
        return folder + " can be written by the members of group " + std::to_string(status.st_gid) + " (mode " +
               Octal(mode) + ", no sticky bit)" + kRemedy;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FolderOthersCanChange(const std::string& folder)
{
    std::vector<std::string> folders = FolderAndParents(folder);
    // Appending the resolved chain checks the folders that links in the path lead through, not
    // just the names as written.
    const std::vector<std::string> resolved = FolderAndParents(ResolvedExistingFolder(folders));
    folders.insert(folders.end(), resolved.begin(), resolved.end());
    for (const std::string& each : folders) {
        if (auto problem = WhoElseCanChange(each)) {
            return problem;
        }
    }
    return std::nullopt;
}

}  // namespace tessel::platform

/*
 * Builds messages that explain why the effective user cannot write the data folder or read a file
 * in it, naming the user, the owner and the permission bits. FolderWriteProblem climbs with stat
 * from the folder to its nearest existing ancestor, then checks write and search access with
 * faccessat under the effective ids. An empty answer means either no problem or nothing useful to
 * report.
 */
#include "FolderAccess.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace tessel_probe {

namespace {

// Only the permission, setuid, setgid and sticky bits are kept, so a directory with mode 040755
// prints "0755"; eight bytes hold four digits and the terminator.
std::string Mode(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned int>(mode & 07777));
    return text;
}

// "it belongs to root (uid 0), mode 0755".
std::string Ownership(const struct stat& status)
{
    return "it belongs to " + DescribeUser(status.st_uid) + ", mode " + Mode(status.st_mode);
}

// The effective user id, the same one that Allows checks access for.
std::string CurrentUser() { return "user " + DescribeUser(::geteuid()); }

// Access as the effective user, the one the adapter runs as.
bool Allows(const std::string& path, int mode) { return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; }

}  // namespace

// If the 16384-byte buffer is too small or there is no passwd entry, the bare uid is returned.
std::string DescribeUser(unsigned int uid)
{
    // getpwuid_r: the probe may one day check from several threads.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
        return std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
    }
    return "uid " + std::to_string(uid);
}

std::optional<std::string> FolderWriteProblem(const std::string& folder)
{
    std::filesystem::path existing = folder;
    struct stat status {};
    // A missing path climbs one level per failure. EACCES means a folder on the path cannot be
    // searched, and the message names the parent of the path that failed: for /a/b/c with /a/b
    // closed, it names /a/b.
    while (::stat(existing.c_str(), &status) != 0) {
        if (errno == EACCES) {
            return "the data folder " + folder + " cannot be reached by " + CurrentUser() + ": a folder on its path (" +
                   existing.parent_path().string() + ") does not let them through";
        }
        // Only the root has no relative path; climbing stops there.
        if (!existing.has_relative_path()) {
            return std::nullopt;  // not even the root: nothing useful to say
        }
        existing = existing.parent_path();
    }
    // The folder itself exists: creating files in it needs both write and search access.
    if (existing == std::filesystem::path(folder)) {
        if (!S_ISDIR(status.st_mode)) {
            return "the data folder " + folder + " is not a folder";
        }
        if (Allows(folder, W_OK | X_OK)) {
            return std::nullopt;
        }
        return "the data folder " + folder + " is not writable by " + CurrentUser() + ": " + Ownership(status);
    }
    // The folder is missing, so its nearest existing ancestor must be a directory the user can
    // write and search in order to create it.
    if (S_ISDIR(status.st_mode) && Allows(existing.string(), W_OK | X_OK)) {
        return std::nullopt;
    }
    return "the data folder " + folder + " does not exist and " + CurrentUser() + " cannot create it in " +
           existing.string() + ": " + Ownership(status);
}

std::optional<std::string> FileReadProblem(const std::string& path)
{
    struct stat status {};
    // A missing or unstattable file is not reported; only an existing file without read access is.
    if (::stat(path.c_str(), &status) != 0 || Allows(path, R_OK)) {
        return std::nullopt;
    }
    return path + " is not readable by " + CurrentUser() + ": " + Ownership(status);
}

}  // namespace tessel_probe

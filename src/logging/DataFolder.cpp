/*
 * Builds the adapter's data-folder path under the platform's machine data folder, creates it with
 * its missing parents on demand, and words a warning when other users could change it.
 * MakeDirectoryTree recurses to the deepest existing ancestor, then creates each level on the way
 * back.
 */
#include "logging/DataFolder.h"

#include "platform/FileSystem.h"
#include "platform/FolderTrust.h"

namespace tessel {

std::string DataFolderPath()
{
    const std::optional<std::string> machineFolder = platform::MachineDataFolder();
    if (!machineFolder) {
        return std::string();
    }
    std::string folder = *machineFolder;
    folder += platform::kPathSeparator;
    folder += "Kovane";
    folder += platform::kPathSeparator;
    folder += "Tessel";
    return folder;
}

std::string DataFolder()
{
    std::string folder = DataFolderPath();
    if (folder.empty()) {
        return folder;
    }
    if (!platform::PathExists(folder)) {
        // The path is returned even when creation fails.
        MakeDirectoryTree(folder);
    }
    return folder;
}

std::string DataFolderTrustProblem(const std::string& folder)
{
    const std::optional<std::string> problem = platform::FolderOthersCanChange(folder);
    if (!problem) {
        return std::string();
    }
    return "The data folder " + folder + " is not safe for configuration and log files: " + *problem + ".";
}

bool MakeDirectoryTree(const std::string& requested)
{
    if (requested.size() > platform::MaxPathLength()) {
        return false;
    }
    std::string path = requested;
    // A trailing separator is dropped, except from a one-character path such as the root.
    if (path.size() > 1 && path.back() == platform::kPathSeparator) {
        path.pop_back();
    }
    // An empty path is the current directory, which exists.
    if (path.empty() || platform::PathExists(path) || platform::IsFileSystemRoot(requested)) {
        return true;
    }
    const std::string parent = platform::ParentPath(path);
    // No further parent means the top was reached without finding anything that exists.
    if (parent == path) {
        return false;
    }
    if (!MakeDirectoryTree(parent)) {
        return false;
    }
    return platform::CreateDirectory(path);
}

}  // namespace tessel

// Whether the current user can write the adapter's data folder and read a
// configuration file in it. A service account that meets a folder an earlier
// run as root made gets no log and no configuration, and the adapter cannot
// say so itself; these checks name the user, the owner and the mode.
#pragma once

#include <optional>
#include <string>

namespace tessel_probe {

// "operator (uid 1000)", or "uid 1000" for an id without an account.
std::string DescribeUser(unsigned int uid);

// Why the current user cannot write `folder` (or, when it is missing,
// create it in its nearest existing parent); empty when it can.
std::optional<std::string> FolderWriteProblem(const std::string& folder);

// Why the current user cannot read the file at `path`; empty when it can or
// when there is no file.
std::optional<std::string> FileReadProblem(const std::string& path);

}  // namespace tessel_probe

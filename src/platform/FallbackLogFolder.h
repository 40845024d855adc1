#pragma once

#include <optional>
#include <string>

namespace tessel::platform {

// The per-user folder that takes a log's entries while its own file cannot
// be written, without a trailing separator; nothing is created or checked.
//   POSIX:   "${TMPDIR:-/tmp}/verdanta-tessel-<effective user id>"
//            (trailing slashes of TMPDIR dropped)
//   Windows: GetTempPathW() followed by "VerdantaTessel"
// Tools that look for these logs compute the same path.
std::string FallbackLogFolder();

// FallbackLogFolder, created when missing (mode 0700 on POSIX), if it is
// safe to write into: on POSIX a real directory, not a symbolic link, owned
// by the effective user and closed to group and others; on Windows a
// directory that is not a reparse point. Otherwise nothing, and `reason`
// says why.
std::optional<std::string> UsableFallbackLogFolder(std::string& reason);

}  // namespace tessel::platform

#pragma once

#include <string>

namespace tessel::platform {

// The full path of the module (shared library or executable) that holds this
// code: inside the adapter library, the library's own file, found from the
// loaded module itself rather than from any setting. Empty when the loader
// cannot tell.
std::string ThisModulePath();

// The name of a file in the same folder as the file at `path`.
std::string SiblingPath(const std::string& path, const std::string& fileName);

}  // namespace tessel::platform

#pragma once

#include <string>

namespace tessel::platform {

// The full path of the module (shared library or executable) that holds this
// code: inside the adapter library, the library's own file, found from the
// loaded module itself rather than from any setting. Empty when the loader
// cannot tell.
std::string ThisModulePath();

// The same module's path as the dialog launcher needs it. On Windows the
// ANSI form: GetModuleFileNameA into a buffer of 1,024 characters (at most
// 1,023 used), then its short (8.3) form from GetShortPathNameA with the same
// limit, or the long path when there is no short form. That text is in the
// ANSI code page, not UTF-8: a character the code page lacks comes back as
// '?', and the path is then usable only when its short form exists.
// Elsewhere the same text as ThisModulePath.
std::string ThisModuleShortPath();

// The name of a file in the same folder as the file at `path`.
std::string SiblingPath(const std::string& path, const std::string& fileName);

}  // namespace tessel::platform

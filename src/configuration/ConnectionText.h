#pragma once

#include <string>

namespace tessel {

// The connection text becomes part of the configuration and log file names,
// so it must stay inside the data folder: it may hold neither a path
// separator ('/' or '\') nor a control character (bytes 0x00-0x1F and 0x7F).
// The empty text is valid.
bool IsValidConnectionText(const std::string& text);

}  // namespace tessel

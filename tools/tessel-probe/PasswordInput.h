// Reads a password without it ever passing through the command line: from a
// terminal with echo turned off, or as the first line of standard input
// (for scripts: `printf '%s\n' "$PASSWORD" | tessel-probe configure ...`).
#pragma once

#include <istream>
#include <string>

namespace tessel_probe {

// The first line of `in` without its line end (LF or CR LF); an empty line
// is an empty password. Throws ProbeError when `in` holds no line at all.
std::string ReadPasswordLine(std::istream& in);

// From the terminal when standard input is one (the prompt goes to standard
// error, echo is off while typing), else ReadPasswordLine(std::cin).
std::string ReadPassword(const std::string& prompt);

}  // namespace tessel_probe

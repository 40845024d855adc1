// The character set of the narrow (ANSI) entry points' text.
//
// unixODBC's callers pass UTF-8, the driver's own form, and that is the
// default. Windows' driver manager hands the narrow calls of a program to a
// Unicode driver in the system's ANSI code page instead; programs under Wine
// reach this driver through unixODBC, which passes their bytes on unchanged,
// so the driver takes that part when VERDANTA_EMULATOR_ANSI_CODE_PAGE is
// 1252 (Windows-1252, read once per process): narrow text arguments are read
// in it, and narrow text results and SQL_C_CHAR data are written in it, with
// '?' for a character it lacks. The wide entry points are not affected.
#pragma once

#include <string>

namespace verdanta_emulator {

// Narrow argument text to UTF-8.
std::string NarrowToUtf8(std::string text);
// UTF-8 to the narrow result text.
std::string Utf8ToNarrow(std::string text);

}  // namespace verdanta_emulator

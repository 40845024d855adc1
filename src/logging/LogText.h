#pragma once

#include <string>
#include <string_view>

namespace tessel {

// Appends `text` to `out` so that it stays on the line it starts on and can
// never look like the header of another entry: line feed, carriage return and
// tab become \n, \r and \t, every other control character (0x00-0x1F, 0x7F)
// and every byte that is not part of well-formed UTF-8 becomes \xNN (two
// upper-case hex digits). Printable ASCII and well-formed UTF-8 beyond ASCII
// are kept as they are; a backslash is kept too, so the escapes are for the
// reader's eye, not for a program to undo.
void AppendEscapedLogText(std::string& out, std::string_view text);

}  // namespace tessel

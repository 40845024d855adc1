// Time literals as the server reads them where they meet a timestamp:
// 'YYYY-MM-DD HH:MM:SS' with an optional fraction, or a date alone
// (midnight). Anything else, the empty text included, is not a timestamp.
#pragma once

#include <string>

namespace verdanta_emulator {

// `quoted` is the literal with its quotes, as in the statement. Returns the
// literal in the stored form ('YYYY-MM-DD HH:MM:SS', a non-zero fraction
// kept), so that comparing texts compares times; raises OdbcError 22007 when
// the text is no valid timestamp.
std::string CanonicalTimestampLiteral(const std::string& quoted);

}  // namespace verdanta_emulator

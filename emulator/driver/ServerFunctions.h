// SQL functions the rewritten statements call to fail as the server would.
//   vem_fail('21000', 'text')  raises an error whose SQLSTATE is 21000
#pragma once

#include <sqlite3.h>

#include <string>

namespace verdanta_emulator {

void RegisterServerFunctions(sqlite3* db);

// For the message of an error raised by vem_fail: true, with its SQLSTATE
// and text; false for any other message.
bool ServerErrorOf(const std::string& message, std::string& sqlState, std::string& text);

}  // namespace verdanta_emulator

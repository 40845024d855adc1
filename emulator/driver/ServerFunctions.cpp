#include "ServerFunctions.h"

namespace verdanta_emulator {
namespace {

// The SQLSTATE travels in the message: "[21000] text".
void Fail(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const auto* state = argc > 0 ? sqlite3_value_text(argv[0]) : nullptr;
    const auto* text = argc > 1 ? sqlite3_value_text(argv[1]) : nullptr;
    const std::string message = "[" + std::string(state ? reinterpret_cast<const char*>(state) : "HY000") + "] " +
                                (text ? reinterpret_cast<const char*>(text) : "");
    sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

}  // namespace

void RegisterServerFunctions(sqlite3* db) {
    sqlite3_create_function_v2(db, "vem_fail", 2, SQLITE_UTF8, nullptr, Fail, nullptr, nullptr, nullptr);
}

bool ServerErrorOf(const std::string& message, std::string& sqlState, std::string& text) {
    if (message.size() < 8 || message[0] != '[' || message[6] != ']' || message[7] != ' ') return false;
    sqlState = message.substr(1, 5);
    text = message.substr(8);
    return true;
}

}  // namespace verdanta_emulator

#pragma once

#include <string>

namespace tessel {

// Environment variable that replaces the built-in credentials key.
inline constexpr char kCredentialsKeyVariable[] = "VERDANTA_CREDENTIALS_KEY";

// The key used when the variable is unset or empty: its 44 bytes, without
// the terminator. Files written under it must keep deciphering, so it never
// changes.
inline constexpr char kBuiltInCredentialsKey[] = "Key/ForSecretText/Unmasking/Kovane(Tessels);";

// The key bytes for enciphering and deciphering the stored credentials: the
// value of VERDANTA_CREDENTIALS_KEY when it is set and not empty, otherwise
// the built-in key. Read anew on every call. Throws Exception when the
// variable's value is not 4 to 56 bytes long (the key sizes Blowfish takes);
// the message never contains the key.
std::string CredentialsKey();

}  // namespace tessel

#pragma once

#include <optional>
#include <string>

namespace tessel {

// Stored next to user name and password; a read-back whose third field is
// not exactly this text is taken as failed.
inline constexpr char kCredentialsCheckText[] = "DummyTextKey";

// The stored form of the credentials: the plain text
// HexEncode(user)|HexEncode(password)|HexEncode(check), zero-padded to whole
// 8-byte blocks, enciphered with Blowfish-ECB under the key and hex-encoded.
// Throws Exception only for a key outside 4 to 56 bytes.
std::string EncryptCredentials(const std::string& userName, const std::string& password,
                               const std::string& checkText, const std::string& key);

// The same under CredentialsKey(): the environment's key or the built-in one.
std::string EncryptCredentials(const std::string& userName, const std::string& password,
                               const std::string& checkText);

struct CredentialFields {
    std::string userName;
    std::string password;
    std::string checkText;
};

// Deciphers a stored text and splits it into its three fields. Nothing when
// the first field is empty; empty texts for a missing second or third field.
// Throws Exception with "Could not parse string 1" (one field only),
// "Could not parse string 2" (two fields) or "Could not parse string 3" (a
// fourth field), and, before deciphering anything, for a stored text that is
// not a multiple of 16 hexadecimal digits or for a key outside 4 to 56 bytes.
std::optional<CredentialFields> DecipherCredentials(const std::string& stored, const std::string& key);

}  // namespace tessel

// Reading the stored credentials back while a configuration file loads:
// every case writes a "Credentials" value, constructs the record and checks
// the user name, the password and the Error entries of the log.
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "configuration/Blowfish.h"
#include "configuration/Configuration.h"
#include "configuration/Credentials.h"
#include "configuration/CredentialsKey.h"
#include "configuration/HexText.h"
#include "ConfigurationTestSupport.h"

namespace tessel {
namespace {

using testing::ConfigurationFileTest;
using testing::MessagesAt;
using testing::ScopedEnvironment;

// Drives a table of cases through one test. Each case's stored text is built by a function,
// written into the configuration file of its own connection, and loaded with the credentials key
// variable set to the case's key. The test then compares the record's user name and password, and
// that connection's Error log entries, with the case. The helpers build the stored text in one of
// two ways: through EncryptCredentials, or, for malformed layouts, by enciphering chosen plain
// bytes directly. kBuiltIn is the key used when the variable is empty.
const std::string kBuiltIn = kBuiltInCredentialsKey;
// 14 bytes, inside the 4 to 56 byte range that CredentialsKey accepts, so cases using it load
// without a key error.
const std::string kPlantKey = "plant key 0001";

// Always passes the library's check text, so cases built this way differ only in user name,
// password and key.
std::string Encrypted(const std::string& userName, const std::string& password, const std::string& key) {
    return EncryptCredentials(userName, password, kCredentialsCheckText, key);
}

// A stored text whose deciphered form is exactly `plain`, zero-padded.
std::string Raw(std::string plain, const std::string& key) {
    // Rounds up to whole 8-byte Blowfish blocks. For example, the 5 bytes of "61|62" become 8,
    // three of them zero, and the hex result has 16 digits.
    plain.resize((plain.size() + 7) / 8 * 8, '\0');
    // Enciphers in place with the given key, so deciphering under the same key gives back exactly
    // these padded bytes.
    BlowfishEcb(key).Encipher(reinterpret_cast<std::uint8_t*>(&plain[0]), plain.size());
    return HexEncode(plain);
}

std::string UpperCase(std::string text) {
    for (char& c : text) {
        // Casting through unsigned char keeps bytes above 0x7f from reaching toupper as negative
        // values. Only the hex letters a to f change, and the upper-case case expects those to
        // load unchanged.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string CheckHex() {
    return HexEncode(kCredentialsCheckText);
}

// A user name whose credentials, written under kPlantKey, decipher under
// the built-in key to a text that starts with a zero byte or "|": an empty
// first field, the one way a wrong key gives no parse error at all.
std::string WrongKeyWithEmptyFirstField() {
    // Only the first four bytes of the user name reach the first block.
    for (int i = 1000; i < 10000; ++i) {
        const std::string userName = std::to_string(i) + "op";
        std::string bytes;
        HexDecode(Encrypted(userName, "pw", kPlantKey), bytes);
        // Deciphers under the built-in key, which CredentialsKey returns when the variable is
        // empty, as the wrong-key case leaves it. The first plain byte then decides whether the
        // first field comes out empty.
        BlowfishEcb(kBuiltIn).Decipher(reinterpret_cast<std::uint8_t*>(&bytes[0]), bytes.size());
        // A zero byte or bar at the start makes the first field empty. The wrong-key case expects
        // that to end like the empty-first-field case: a cleared record and no Error entry.
        if (bytes[0] == '\0' || bytes[0] == '|') {
            // Encrypting again gives the same text because encryption is deterministic, as
            // IsDeterministicBlockByBlock checks.
            return Encrypted(userName, "pw", kPlantKey);
        }
    }
    // If none of the 9000 candidates fits, the case is reported as failed and its stored value is
    // empty.
    ADD_FAILURE() << "no such user name found";
    return "";
}

// stored is a function, so the text is built inside the loop under the case's SCOPED_TRACE, and a
// helper's failure carries that case's name.
struct CredentialCase {
    const char* name;
    std::function<std::string()> stored;  // the "Credentials" value in the file
    std::string keyAtLoad;                // VERDANTA_CREDENTIALS_KEY while loading
    std::string userName;                 // expected in the record
    std::string password;
    std::string error;  // the one expected Error entry, or empty for none
};

// Expected user name and password are both empty whenever the record is cleared, with or without
// an Error entry. An empty keyAtLoad means the built-in key.
std::vector<CredentialCase> Cases() {
    // Bars inside a value do not split fields, since each field is stored as hexadecimal before
    // the bars join them.
    const std::string pipes = "|p|w|";
    // UTF-8 bytes, a lone 0xff and a control byte must come back byte for byte.
    const std::string nonAscii = "J\xc3\xbcrgen\xff\x01";
    // Each parse failure expects this prefix, then a number and a closing parenthesis: 1 for one
    // field, 2 for two fields or nothing after the second bar, 3 for four fields.
    const std::string notParsed = "Decrypt error (Could not parse string ";
    // The text of CredentialsKey's exception wrapped in Decrypt error (...). A bad key variable
    // clears the record even though the stored text was made with the built-in key.
    const std::string keyRefused =
        "Decrypt error (The credentials key in VERDANTA_CREDENTIALS_KEY must be 4 to 56 bytes long)";
    return {
        {"plain pair", [] { return Encrypted("operator", "s3cret!", kBuiltIn); }, "", "operator", "s3cret!", ""},
        {"texts with bars", [=] { return Encrypted("a|b", pipes, kBuiltIn); }, "", "a|b", pipes, ""},
        {"non-ASCII bytes", [=] { return Encrypted(nonAscii, "p\x80\xfe", kBuiltIn); }, "", nonAscii,
         "p\x80\xfe", ""},
        {"upper-case digits", [] { return UpperCase(Encrypted("op", "pw", kBuiltIn)); }, "", "op", "pw", ""},
        {"user name, empty password", [] { return Encrypted("abc", "", kBuiltIn); }, "", "", "", ""},
        {"empty user name, password", [] { return Encrypted("", "pw", kBuiltIn); }, "", "", "", ""},
        {"four fields", [] { return Raw("61|62|" + CheckHex() + "|63", kBuiltIn); }, "", "", "",
         notParsed + "3)"},
        {"one field", [] { return Raw("616263", kBuiltIn); }, "", "", "", notParsed + "1)"},
        {"two fields", [] { return Raw("61|62", kBuiltIn); }, "", "", "", notParsed + "2)"},
        {"other check text", [] { return Raw("61|62|" + HexEncode("DummyTextKez"), kBuiltIn); }, "", "", "", ""},
        {"nothing after the second bar", [] { return Raw("61|62|", kBuiltIn); }, "", "", "", notParsed + "2)"},
        {"empty third field", [] { return Raw("61|62||", kBuiltIn); }, "", "", "", ""},
        {"empty first field", [] { return Raw("|62|" + CheckHex(), kBuiltIn); }, "", "", "", ""},
        {"wrong key", WrongKeyWithEmptyFirstField, "", "", "", ""},
        {"environment key", [] { return Encrypted("op", "pw", kPlantKey); }, kPlantKey, "op", "pw", ""},
        {"56-byte environment key", [] { return Encrypted("op", "pw", std::string(56, 'k')); },
         std::string(56, 'k'), "op", "pw", ""},
        {"environment key too short", [] { return Encrypted("op", "pw", kBuiltIn); }, "abc", "", "", keyRefused},
        {"environment key too long", [] { return Encrypted("op", "pw", kBuiltIn); }, std::string(57, 'k'), "",
         "", keyRefused},
        {"not whole blocks", [] { return Encrypted("op", "pw", kBuiltIn).substr(2); }, "", "", "",
         "Decrypt error (The stored credentials are not a multiple of 16 hexadecimal digits)"},
        {"odd length", [] { return std::string("0123456789abcde"); }, "", "", "",
         "Decrypt error (The stored credentials are not a multiple of 16 hexadecimal digits)"},
        {"not hexadecimal", [] { std::string s = Encrypted("op", "pw", kBuiltIn); s[5] = 'g'; return s; }, "", "",
         "", "Decrypt error (The stored credentials hold a character that is not a hexadecimal digit)"},
    };
}

// Supplies WriteConfiguration and Log, both keyed by the connection name.
class CredentialsTableTest : public ConfigurationFileTest {};

TEST_F(CredentialsTableTest, LoadsOrClearsTheCredentials) {
    int number = 0;
    for (const CredentialCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new connection name per case, Case0, Case1 and so on, keeps each case's file and log
        // apart, so the Error comparison sees only this case's entries.
        const std::string connection = "Case" + std::to_string(number++);
        // Built once and reused for the file and for the leak check below.
        const std::string stored = c.stored();
        WriteConfiguration(connection, "<?xml version=\"1.0\" ?>\n<settings>\n    <setting key=\"Credentials\" value=\"" +
                                           stored + "\" />\n</settings>\n");

        // Set before the Configuration is constructed and restored when the iteration ends, so
        // each load sees only its own case's key.
        ScopedEnvironment key(kCredentialsKeyVariable, c.keyAtLoad);
        const Configuration configuration(connection);
        EXPECT_EQ(configuration.UserName(), c.userName);
        EXPECT_EQ(configuration.Password(), c.password);

        const auto entries = Log(connection);
        const std::vector<std::string> errors = MessagesAt(entries, "Error");
        // Exactly one Error entry when a message is expected, none otherwise; a second Error entry
        // fails the case.
        EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
        for (const auto& entry : entries) {
            // No log message may repeat the stored cipher text.
            EXPECT_EQ(entry.message.find(stored), std::string::npos) << entry.message;
            // Skipped for an empty password because find of an empty string returns 0, not npos,
            // for every message.
            if (!c.password.empty()) {
                EXPECT_EQ(entry.message.find(c.password), std::string::npos) << entry.message;
            }
        }
    }
}

}  // namespace
}  // namespace tessel

// The stored form of the credentials: hexadecimal text, the key setting, and
// the plain layout and padding that EncryptCredentials enciphers.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "common/Exception.h"
#include "configuration/Blowfish.h"
#include "configuration/Credentials.h"
#include "configuration/CredentialsKey.h"
#include "configuration/HexText.h"
#include "support/TestFolder.h"

namespace tessel {
namespace {

using testing::ScopedEnvironment;

// Checks the pieces the stored credentials are made from: HexEncode and HexDecode, CredentialsKey
// reading the key variable, and EncryptCredentials. Each EncryptCredentials test deciphers the
// output with BlowfishEcb to check the plain layout: hex user name, bar, hex password, bar, hex
// check text, zero-padded to 8-byte blocks. Key cases set the variable through ScopedEnvironment,
// which restores it when the scope closes. An empty value yields the built-in key.
TEST(HexTextTest, EncodesEachByteAsTwoLowerCaseDigits) {
    const std::uint8_t bytes[] = {0x00, 0x0F, 0xA0};
    EXPECT_EQ(HexEncode(bytes, 3), "000fa0");
    EXPECT_EQ(HexEncode(std::string("\xff|a", 3)), "ff7c61");
    EXPECT_EQ(HexEncode(std::string()), "");
}

TEST(HexTextTest, DecodesEveryByteValueBack) {
    std::string all;
    for (int value = 0; value < 256; ++value) {
        all += static_cast<char>(value);
    }
    std::string decoded;
    ASSERT_TRUE(HexDecode(HexEncode(all), decoded));
    EXPECT_EQ(decoded, all);
    // Upper- and lower-case digits may be mixed in one text.
    ASSERT_TRUE(HexDecode("FFa0", decoded));
    EXPECT_EQ(decoded, "\xff\xa0");
}

TEST(HexTextTest, RefusesOddLengthsAndOtherCharactersWritingNothing) {
    for (const char* text : {"abc", "0", "zz", "0g", "g0", "12 4", "+1"}) {
        // The destination is written only on success, so a failed decode leaves it as it was.
        std::string destination = "untouched";
        EXPECT_FALSE(HexDecode(text, destination)) << text;
        EXPECT_EQ(destination, "untouched") << text;
    }
}

TEST(HexTextTest, DecodesATextOntoItself) {
    std::string text = "616263";
    // Source and destination are the same string, and the result must still be the three decoded
    // bytes.
    ASSERT_TRUE(HexDecode(text, text));
    EXPECT_EQ(text, "abc");
}

TEST(CredentialsKeyTest, IsTheBuiltInKeyUnlessTheVariableHoldsOne) {
    {
        ScopedEnvironment unset(kCredentialsKeyVariable, "");
        EXPECT_EQ(CredentialsKey(), "Key/ForSecretText/Unmasking/Kovane(Tessels);");
        // 44 bytes, inside the accepted 4 to 56.
        EXPECT_EQ(CredentialsKey().size(), 44u);
    }
    // Both ends of the range are inclusive: four bytes and 56 bytes are taken, and non-ASCII bytes
    // are kept as they are.
    for (const std::string& key : {std::string("four"), std::string(56, 'x'), std::string("plant key \xc3\xa9")}) {
        ScopedEnvironment set(kCredentialsKeyVariable, key);
        EXPECT_EQ(CredentialsKey(), key);
    }
}

TEST(CredentialsKeyTest, RefusesAVariableOutsideFourToFiftySixBytesWithoutShowingIt) {
    // One byte outside each end of the range.
    for (const std::string& key : {std::string("abc"), std::string(57, 'x')}) {
        ScopedEnvironment set(kCredentialsKeyVariable, key);
        try {
            CredentialsKey();
            ADD_FAILURE() << "accepted a key of " << key.size() << " bytes";
        } catch (const Exception& refused) {
            // The message names the variable and the range but not the refused key.
            EXPECT_EQ(refused.Message(), "The credentials key in VERDANTA_CREDENTIALS_KEY must be 4 to 56 bytes long");
        }
    }
}

std::string Decipher(const std::string& stored, const std::string& key) {
    std::string bytes;
    EXPECT_TRUE(HexDecode(stored, bytes));
    // Deciphers in place, giving back the zero-padded plain text that EncryptCredentials
    // enciphered.
    BlowfishEcb(key).Decipher(reinterpret_cast<std::uint8_t*>(&bytes[0]), bytes.size());
    return bytes;
}

TEST(EncryptCredentialsTest, EnciphersTheHexFieldsZeroPaddedToWholeBlocks) {
    const std::string key = kBuiltInCredentialsKey;
    struct Case {
        const char* userName;
        const char* password;
        std::string plain;
    };
    const Case cases[] = {
        // 32 characters: four blocks and no padding.
        {"abc", "", "616263||44756d6d79546578744b6579"},
        // 36 characters: padded with four zero bytes.
        {"abcd", "x", std::string("61626364|78|44756d6d79546578744b6579") + std::string(4, '\0')},
        {"", "pw", std::string("|7077|44756d6d79546578744b6579") + std::string(2, '\0')},
    };
    // The third case is 0 + 1 + 4 + 1 + 24 = 30 characters, so two zero bytes bring it to 32.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const std::string stored = EncryptCredentials(c.userName, c.password, kCredentialsCheckText, key);
        // Each plain byte, padding included, becomes two hex digits: 40 plain bytes give 80
        // digits.
        EXPECT_EQ(stored.size(), 2 * c.plain.size());
        // Compared as hex so that a difference in the padding shows.
        EXPECT_EQ(HexEncode(Decipher(stored, key)), HexEncode(c.plain));
        // The output uses lower-case digits only.
        EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

TEST(EncryptCredentialsTest, IsDeterministicBlockByBlock) {
    const std::string key = "another key";
    const std::string stored = EncryptCredentials("aaaaaaaa", "secret", kCredentialsCheckText, key);
    EXPECT_EQ(stored, EncryptCredentials("aaaaaaaa", "secret", kCredentialsCheckText, key));
    // "aaaaaaaa" is written as "6161616161616161": two equal plain blocks.
    EXPECT_EQ(stored.substr(0, 16), stored.substr(16, 16));
    // A different key changes the output.
    EXPECT_NE(stored, EncryptCredentials("aaaaaaaa", "secret", kCredentialsCheckText, "a third key"));
}

TEST(EncryptCredentialsTest, UsesTheKeyFromTheEnvironment) {
    {
        ScopedEnvironment unset(kCredentialsKeyVariable, "");
        // With the variable empty, the three-argument form uses the built-in key.
        EXPECT_EQ(EncryptCredentials("user", "pw", kCredentialsCheckText),
                  EncryptCredentials("user", "pw", kCredentialsCheckText, kBuiltInCredentialsKey));
    }
    {
        ScopedEnvironment set(kCredentialsKeyVariable, "plant key 42");
        EXPECT_EQ(EncryptCredentials("user", "pw", kCredentialsCheckText),
                  EncryptCredentials("user", "pw", kCredentialsCheckText, "plant key 42"));
    }
    {
        ScopedEnvironment tooShort(kCredentialsKeyVariable, "abc");
        // A refused key variable throws from EncryptCredentials as well, not only from
        // CredentialsKey.
        EXPECT_THROW(EncryptCredentials("user", "pw", kCredentialsCheckText), Exception);
    }
}

}  // namespace
}  // namespace tessel

// The Blowfish primitive under the credentials: the published ECB test
// vectors (fixed 8-byte keys and the variable-length key set), the byte
// order of the block halves, and the key sizes the wrapper accepts.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Exception.h"
#include "configuration/Blowfish.h"
#include "configuration/HexText.h"

namespace tessel {
namespace {

// Decodes hex into raw bytes; a string that fails to decode marks the test as failed and names the
// input.
std::string Bytes(const std::string& hex) {
    std::string bytes;
    EXPECT_TRUE(HexDecode(hex, bytes)) << hex;
    return bytes;
}

// The cipher calls work in place on the string's own buffer.
std::uint8_t* Data(std::string& bytes) {
    return reinterpret_cast<std::uint8_t*>(&bytes[0]);
}

// key holds raw bytes while plain and cipher are hex text, so only the key is decoded when the
// table is built.
struct Vector {
    std::string key;  // bytes
    const char* plain;
    const char* cipher;
};

std::vector<Vector> PublishedVectors() {
    std::vector<Vector> vectors = {
        {Bytes("0000000000000000"), "0000000000000000", "4ef997456198dd78"},
        {Bytes("ffffffffffffffff"), "ffffffffffffffff", "51866fd5b85ecb8a"},
        {Bytes("3000000000000000"), "1000000000000001", "7d856f9a613063f2"},
        {Bytes("1111111111111111"), "1111111111111111", "2466dd878b963c9d"},
        {Bytes("0123456789abcdef"), "1111111111111111", "61f9c3802281b096"},
        {Bytes("fedcba9876543210"), "0123456789abcdef", "0aceab0fc6a0a28d"},
        {Bytes("0123456789abcdef"), "0000000000000000", "245946885754369a"},
        {Bytes("fedcba9876543210"), "ffffffffffffffff", "6b5c5a9c5d9e0a5a"},
        // The variable-length key set: prefixes of one 24-byte key.
        {Bytes("f0e1d2c3"), "fedcba9876543210", "be1e639408640f05"},
        {Bytes("f0e1d2c3b4a596"), "fedcba9876543210", "8bb77032f960629d"},
        {Bytes("f0e1d2c3b4a59687"), "fedcba9876543210", "e87a244e2cc85e82"},
        {Bytes("f0e1d2c3b4a5968778"), "fedcba9876543210", "15750e7a4f4ec577"},
        {Bytes("f0e1d2c3b4a5968778695a4b3c2d1e0f"), "fedcba9876543210", "93142887ee3be15c"},
        {Bytes("f0e1d2c3b4a5968778695a4b3c2d1e0f00112233445566"), "fedcba9876543210", "80c7d7d45a5479ad"},
        {Bytes("f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677"), "fedcba9876543210", "05044b62fa52d080"},
        // A 26-byte text key.
        {"abcdefghijklmnopqrstuvwxyz", "424c4f5746495348", "324ed0fef413a203"},
    };
    return vectors;
}

TEST(BlowfishTest, MatchesThePublishedEcbVectorsBothWays) {
    for (const Vector& vector : PublishedVectors()) {
        SCOPED_TRACE(HexEncode(vector.key) + " / " + vector.plain);
        // Each vector gets its own cipher because the keys differ.
        const BlowfishEcb cipher(vector.key);
        std::string block = Bytes(vector.plain);
        cipher.Encipher(Data(block), block.size());
        EXPECT_EQ(HexEncode(block), vector.cipher);
        // Deciphering the block just produced must give back the plain text, so one pass checks
        // both directions.
        cipher.Decipher(Data(block), block.size());
        EXPECT_EQ(HexEncode(block), vector.plain);
    }
}

// In ECB each 8-byte block is enciphered alone, so the equal first and third blocks give equal
// cipher blocks and the middle one matches its own single-block result.
TEST(BlowfishTest, EnciphersEveryBlockOnItsOwn) {
    const BlowfishEcb cipher(Bytes("fedcba9876543210"));
    std::string blocks = Bytes("0123456789abcdef" "ffffffffffffffff" "0123456789abcdef");
    cipher.Encipher(Data(blocks), blocks.size());
    EXPECT_EQ(HexEncode(blocks), "0aceab0fc6a0a28d" "6b5c5a9c5d9e0a5a" "0aceab0fc6a0a28d");
}

// The reference implementation's self-test enciphers the halves L = 1 and
// R = 2 as 32-bit words; as bytes they must be read and written most
// significant byte first.
TEST(BlowfishTest, ReadsAndWritesBlockHalvesBigEndian) {
    const BlowfishEcb cipher("TESTKEY");
    // The halves 1 and 2, each written as four bytes with the most significant byte first.
    std::string block = Bytes("00000001" "00000002");
    cipher.Encipher(Data(block), block.size());
    EXPECT_EQ(HexEncode(block), "df333fd2" "30a71bb4");
}

TEST(BlowfishTest, TakesKeysOfFourToFiftySixBytesOnly) {
    // Sizes just outside the 4-to-56-byte range and well outside it must throw.
    for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{57}, std::size_t{100}}) {
        EXPECT_THROW(BlowfishEcb(std::string(size, 'k')), Exception) << size;
    }
    for (std::size_t size : {std::size_t{4}, std::size_t{56}}) {
        // Both bounds themselves are accepted.
        EXPECT_NO_THROW(BlowfishEcb(std::string(size, 'k'))) << size;
    }
}

TEST(BlowfishTest, RefusesPartialBlocksWithoutTouchingThem) {
    const BlowfishEcb cipher("some key");
    // Twelve bytes are one and a half 8-byte blocks.
    std::string data = "twelve bytes";
    EXPECT_THROW(cipher.Encipher(Data(data), data.size()), Exception);
    EXPECT_THROW(cipher.Decipher(Data(data), data.size()), Exception);
    // The text is unchanged, so the length check comes before any block is touched.
    EXPECT_EQ(data, "twelve bytes");
}

}  // namespace
}  // namespace tessel

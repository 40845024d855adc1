// Float cells keep every bit of what the host stored: signalling NaNs are not
// quietened, NaN payloads and signs survive, denormals are not flushed. The
// 32-bit DLL is where this can break: a float that passes through the x87
// unit comes out with its quiet bit set.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>

#include "support/HostLibrary.h"
#include "support/TestFolder.h"

namespace {

using tessel::testing::HostLibrary;

float FromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t ToBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string Hex(std::uint32_t bits)
{
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << bits;
    return text.str();
}

struct BitPattern {
    const char* what;
    std::uint32_t bits;
};

const BitPattern kPatterns[] = {
    {"signalling NaN", 0x7F800001u},
    {"signalling NaN with a payload", 0x7FA5A5A5u},
    {"negative signalling NaN", 0xFF800001u},
    {"quiet NaN with a payload", 0x7FC12345u},
    {"negative quiet NaN", 0xFFC00000u},
    {"negative zero", 0x80000000u},
    {"smallest denormal", 0x00000001u},
    {"largest negative denormal", 0x807FFFFFu},
    {"infinity", 0x7F800000u},
    {"negative infinity", 0xFF800000u},
    {"largest float", 0x7F7FFFFFu},
    {"one third", 0x3EAAAAABu},
};

class FloatBits : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library_ = std::make_unique<HostLibrary>(); }
    static void TearDownTestSuite() { library_.reset(); }

    tessel::testing::TemporaryDataFolder data_;
    decltype(&tessel2_vectorCreate) vectorCreate = TESSEL2_EXPORT(*library_, tessel2_vectorCreate);
    decltype(&tessel2_vectorFree) vectorFree = TESSEL2_EXPORT(*library_, tessel2_vectorFree);
    decltype(&tessel2_vectorSetFloat) vectorSetFloat = TESSEL2_EXPORT(*library_, tessel2_vectorSetFloat);
    decltype(&tessel2_vectorGetFloat) vectorGetFloat = TESSEL2_EXPORT(*library_, tessel2_vectorGetFloat);

private:
    static std::unique_ptr<HostLibrary> library_;
};

std::unique_ptr<HostLibrary> FloatBits::library_;

TEST_F(FloatBits, EveryPatternComesBackBitForBit)
{
    const auto count = static_cast<uint32_t>(std::size(kPatterns));
    tessel2_vector vector = 0;
    ASSERT_EQ(vectorCreate(count, &vector), TESSEL2_OK);
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(vectorSetFloat(vector, i, FromBits(kPatterns[i].bits)), TESSEL2_OK);
    }
    // Read back after all were stored, each into a buffer that starts with
    // other bits, so that neither a leftover nor a neighbour can pass.
    for (uint32_t i = 0; i < count; ++i) {
        float read = FromBits(0x12345678u);
        ASSERT_EQ(vectorGetFloat(vector, i, &read), TESSEL2_OK);
        EXPECT_EQ(Hex(ToBits(read)), Hex(kPatterns[i].bits)) << kPatterns[i].what;
    }
    EXPECT_EQ(vectorFree(vector), TESSEL2_OK);
}

}  // namespace

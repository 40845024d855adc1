// The compact value vector: every float bit pattern and every text byte comes
// back as stored, whatever the cells went through before.

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "common/ValueVector.h"

namespace {

using tessel::ValueType;
using tessel::ValueVector;

TEST(ValueVector, FloatsKeepEveryBit)
{
    // A signalling NaN, a quiet NaN with payload, negative zero, the smallest
    // denormal, infinity.
    const std::uint32_t patterns[] = {0x7F800001u, 0x7FC12345u, 0x80000000u, 0x00000001u, 0xFF800000u};
    ValueVector vector(std::size(patterns));
    for (std::size_t i = 0; i < std::size(patterns); ++i) {
        float value = 0;
        std::memcpy(&value, &patterns[i], sizeof value);
        vector.SetText(i, "before");
        vector.SetFloat(i, value);
    }
    const ValueVector copy(vector);
    for (std::size_t i = 0; i < std::size(patterns); ++i) {
        EXPECT_EQ(copy.TypeAt(i), ValueType::Float);
        EXPECT_EQ(copy.FloatBitsAt(i), patterns[i]) << i;
    }
}

TEST(ValueVector, TextsKeepTheirBytesThroughReplacementCopyAndAppend)
{
    const std::string withZeros("B-17\0" "1401234567\0" "-1", 18);
    ValueVector vector(3);
    vector.SetText(0, withZeros);
    vector.SetText(1, "");
    // Many replacements of one cell: the others keep their texts while the
    // dropped bytes are reclaimed.
    for (int i = 0; i < 20000; ++i) {
        vector.SetText(2, std::string(100, static_cast<char>('a' + i % 26)));
    }
    // A cell copied from a text of the same vector.
    vector.CopyCell(1, vector, 0);
    vector.AppendText("appended");
    vector.AppendFloat(2.5f);
    vector.SetEmpty(0);

    ASSERT_EQ(vector.Length(), 5u);
    EXPECT_EQ(vector.TypeAt(0), ValueType::Empty);
    EXPECT_EQ(vector.TextAt(1), withZeros);
    EXPECT_EQ(vector.TextAt(2), std::string(100, static_cast<char>('a' + 19999 % 26)));
    EXPECT_EQ(vector.TextAt(3), "appended");
    EXPECT_EQ(vector.FloatAt(4), 2.5f);

    ValueVector copy;
    copy = vector;
    vector.SetText(1, "changed");
    EXPECT_EQ(copy.TextAt(1), withZeros);
    EXPECT_EQ(std::get<std::string>(copy.At(3)), "appended");
}

TEST(ValueVector, LengthsAboveTheLimitAreRefused)
{
    EXPECT_THROW(ValueVector(std::size_t {ValueVector::kMaxLength} + 1), std::length_error);
    ValueVector empty;
    EXPECT_EQ(empty.Length(), 0u);
    for (int i = 0; i < 1000; ++i) {
        empty.AppendFloat(static_cast<float>(i));
    }
    EXPECT_EQ(empty.Length(), 1000u);
    EXPECT_EQ(empty.FloatAt(999), 999.0f);
}

}  // namespace

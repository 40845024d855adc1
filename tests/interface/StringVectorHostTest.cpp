// The string and value-vector exports and the library calls, driven as a host
// drives them: through dlopen and tessel2.h only.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#ifndef _WIN32
#include <unistd.h>
#endif
#include <memory>
#include <regex>
#include <unordered_set>
#include <vector>

#include "support/HostLibrary.h"
#include "support/TestFolder.h"

namespace {

using tessel::testing::HostLibrary;

// The library is loaded once per suite, and each test object is built after SetUpTestSuite, so the
// export pointers below can be looked up in member initializers; every test also gets its own data
// folder.
class HostApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library_ = std::make_unique<HostLibrary>(); }
    static void TearDownTestSuite() { library_.reset(); }

    // Valid only between SetUpTestSuite and TearDownTestSuite, which is the whole lifetime of any
    // fixture object.
    static const HostLibrary& Library() { return *library_; }

    // The large-vector test reads this folder's default log to find the failed export's line.
    tessel::testing::TemporaryDataFolder data_;

    // decltype gives each pointer exactly the header's type, so a call with wrong argument types
    // does not compile.
    decltype(&tessel2_initialize) initialize = TESSEL2_EXPORT(Library(), tessel2_initialize);
    decltype(&tessel2_uninitialize) uninitialize = TESSEL2_EXPORT(Library(), tessel2_uninitialize);
    decltype(&tessel2_getIdentity) getIdentity = TESSEL2_EXPORT(Library(), tessel2_getIdentity);
    decltype(&tessel2_stringCreate) stringCreate = TESSEL2_EXPORT(Library(), tessel2_stringCreate);
    decltype(&tessel2_stringCopy) stringCopy = TESSEL2_EXPORT(Library(), tessel2_stringCopy);
    decltype(&tessel2_stringFree) stringFree = TESSEL2_EXPORT(Library(), tessel2_stringFree);
    decltype(&tessel2_vectorCreate) vectorCreate = TESSEL2_EXPORT(Library(), tessel2_vectorCreate);
    decltype(&tessel2_vectorFree) vectorFree = TESSEL2_EXPORT(Library(), tessel2_vectorFree);
    decltype(&tessel2_vectorGetLength) vectorGetLength = TESSEL2_EXPORT(Library(), tessel2_vectorGetLength);
    decltype(&tessel2_vectorGetType) vectorGetType = TESSEL2_EXPORT(Library(), tessel2_vectorGetType);
    decltype(&tessel2_vectorGetFloat) vectorGetFloat = TESSEL2_EXPORT(Library(), tessel2_vectorGetFloat);
    decltype(&tessel2_vectorGetString) vectorGetString = TESSEL2_EXPORT(Library(), tessel2_vectorGetString);
    decltype(&tessel2_vectorSetFloat) vectorSetFloat = TESSEL2_EXPORT(Library(), tessel2_vectorSetFloat);
    decltype(&tessel2_vectorSetString) vectorSetString = TESSEL2_EXPORT(Library(), tessel2_vectorSetString);
    decltype(&tessel2_vectorSetNull) vectorSetNull = TESSEL2_EXPORT(Library(), tessel2_vectorSetNull);

    // The full text of a string handle, read with the length protocol.
    std::string TextOf(tessel2_string handle)
    {
        // Asking with a null buffer first returns the length. OK on that first call means the text
        // is empty, as the empty-text cases below show. For "abc" the first call gives
        // BUFFER_TOO_SMALL with size 3, and a three-byte string is then filled by the second call.
        uint32_t size = 0;
        const tessel2_status first = stringCopy(handle, nullptr, &size);
        if (first == TESSEL2_OK) {
            return std::string();
        }
        EXPECT_EQ(first, TESSEL2_BUFFER_TOO_SMALL);
        std::string text(size, '\0');
        EXPECT_EQ(stringCopy(handle, text.data(), &size), TESSEL2_OK);
        return text;
    }

    // EXPECT rather than ASSERT, so the caller goes on; on failure the returned handle may be 0.
    tessel2_string MakeString(const char* text)
    {
        tessel2_string handle = 0;
        EXPECT_EQ(stringCreate(text, &handle), TESSEL2_OK);
        EXPECT_NE(handle, 0u);
        return handle;
    }

    tessel2_vector MakeVector(uint32_t length)
    {
        tessel2_vector handle = 0;
        EXPECT_EQ(vectorCreate(length, &handle), TESSEL2_OK);
        EXPECT_NE(handle, 0u);
        return handle;
    }

private:
    static std::unique_ptr<HostLibrary> library_;
};

std::unique_ptr<HostLibrary> HostApi::library_;

// Each call must succeed whatever came before it, including an uninitialize with no initialize and
// two of each in a row.
TEST_F(HostApi, InitializeAndUninitializeDoNothingInAnyOrder)
{
    EXPECT_EQ(uninitialize(), TESSEL2_OK);
    EXPECT_EQ(initialize(), TESSEL2_OK);
    EXPECT_EQ(initialize(), TESSEL2_OK);
    EXPECT_EQ(uninitialize(), TESSEL2_OK);
    EXPECT_EQ(uninitialize(), TESSEL2_OK);
}

TEST_F(HostApi, IdentityNamesTheVersionAndTheBuildDateAndTime)
{
    // A null out pointer is refused before any string is made.
    EXPECT_EQ(getIdentity(nullptr), TESSEL2_INVALID_ARGUMENT);
    tessel2_string identity = 0;
    ASSERT_EQ(getIdentity(&identity), TESSEL2_OK);
    const std::string text = TextOf(identity);
    // "VerdantaTessel 0.1.0 (Dec  1 2020 10:14:50)": the header's version, then
    // month, day padded to two places, year, time.
    const std::string head = "VerdantaTessel " TESSEL2_VERSION_STRING " ";
    // ASSERT stops here when the head is missing, so the substr below never gets a start past the
    // end of a short text.
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    // std::regex rather than GoogleTest's, whose Windows flavour has no groups.
    const std::regex shape(
        "\\((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4} "
        "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\)");
    // A day below ten is padded with a space, as in "Dec  1", which "[ 123][0-9]" accepts.
    EXPECT_TRUE(std::regex_match(text.substr(head.size()), shape)) << text;
    EXPECT_EQ(stringFree(identity), TESSEL2_OK);
}

TEST_F(HostApi, StringCopyFollowsTheLengthProtocol)
{
    // capacity is the value *size holds on entry, withBuffer picks the real buffer or null,
    // storedSize is *size after the call, and copied says whether the text lands in the buffer.
    struct Case {
        const char* text;
        uint32_t capacity;
        bool withBuffer;
        tessel2_status expected;
        uint32_t storedSize;
        bool copied;
    };
    // Capacity 2 for "abc" is too small: size becomes 3 and the buffer is untouched. Capacity 10
    // with no buffer is refused, yet 3 is still stored. Empty text succeeds with or without a
    // buffer and copies nothing.
    const Case cases[] = {
        {"abc", 2, true, TESSEL2_BUFFER_TOO_SMALL, 3, false},
        {"abc", 0, false, TESSEL2_BUFFER_TOO_SMALL, 3, false},
        {"abc", 3, true, TESSEL2_OK, 3, true},
        {"abc", 10, true, TESSEL2_OK, 3, true},
        {"abc", 10, false, TESSEL2_INVALID_ARGUMENT, 3, false},
        {"", 0, false, TESSEL2_OK, 0, false},
        {"", 5, true, TESSEL2_OK, 0, false},
        {"", 5, false, TESSEL2_OK, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\" capacity " + std::to_string(c.capacity));
        const tessel2_string handle = MakeString(c.text);
        char buffer[16];
        // The '#' fill shows any byte the call writes, including a terminating zero or a write
        // past the length.
        std::memset(buffer, '#', sizeof buffer);
        uint32_t size = c.capacity;
        EXPECT_EQ(stringCopy(handle, c.withBuffer ? buffer : nullptr, &size), c.expected);
        EXPECT_EQ(size, c.storedSize);
        // For "abc" copied, this is "abc" followed by thirteen '#'; for any case that copies
        // nothing, it is sixteen '#'.
        const std::string expectedBuffer =
            (c.copied ? std::string(c.text) : std::string()) + std::string(16 - (c.copied ? std::strlen(c.text) : 0), '#');
        // No terminating zero is ever written, and nothing beyond the length.
        EXPECT_EQ(std::string(buffer, sizeof buffer), expectedBuffer);
        EXPECT_EQ(stringFree(handle), TESSEL2_OK);
    }
}

// Unlike the capacity-10 case above, a null size pointer or a zero handle is refused with *size
// left as it was.
TEST_F(HostApi, StringCopyRefusesMissingArgumentsBeforeStoringTheLength)
{
    const tessel2_string handle = MakeString("abc");
    char buffer[4];
    EXPECT_EQ(stringCopy(handle, buffer, nullptr), TESSEL2_INVALID_ARGUMENT);
    uint32_t size = 10;
    EXPECT_EQ(stringCopy(0, buffer, &size), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(stringFree(handle), TESSEL2_OK);
}

TEST_F(HostApi, StringCreateRefusesNullPointers)
{
    // 77 is a marker: a refused call must leave the out handle untouched.
    tessel2_string handle = 77;
    EXPECT_EQ(stringCreate(nullptr, &handle), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(handle, 77u);
    EXPECT_EQ(stringCreate("x", nullptr), TESSEL2_INVALID_ARGUMENT);
}

TEST_F(HostApi, ZeroHandlesAreAcceptedByTheFreeCalls)
{
    // Freeing the zero handle is a no-op that succeeds, so a host may free a handle it never got.
    EXPECT_EQ(stringFree(0), TESSEL2_OK);
    EXPECT_EQ(vectorFree(0), TESSEL2_OK);
}

TEST_F(HostApi, NewVectorHoldsEmptyCells)
{
    // Each cell of a new vector is empty. Reading one as a float or a string fails and leaves the
    // output at its marker, 1.5f or 0.
    const tessel2_vector vector = MakeVector(3);
    uint32_t length = 0;
    ASSERT_EQ(vectorGetLength(vector, &length), TESSEL2_OK);
    EXPECT_EQ(length, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        tessel2_value_type type = 99;
        EXPECT_EQ(vectorGetType(vector, i, &type), TESSEL2_OK);
        EXPECT_EQ(type, TESSEL2_VALUE_EMPTY);
        float value = 1.5f;
        EXPECT_EQ(vectorGetFloat(vector, i, &value), TESSEL2_FAILED);
        EXPECT_EQ(value, 1.5f);
        tessel2_string text = 0;
        EXPECT_EQ(vectorGetString(vector, i, &text), TESSEL2_FAILED);
        EXPECT_EQ(text, 0u);
    }
    EXPECT_EQ(vectorFree(vector), TESSEL2_OK);
}

TEST_F(HostApi, VectorCreateRefusesBadLengths)
{
    // 55 is a marker: lengths of zero, one past TESSEL2_MAX_VECTOR_LENGTH and 0xFFFFFFFF are all
    // refused without touching it.
    tessel2_vector vector = 55;
    EXPECT_EQ(vectorCreate(0, &vector), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorCreate(TESSEL2_MAX_VECTOR_LENGTH + 1, &vector), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorCreate(0xFFFFFFFFu, &vector), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vector, 55u);
    EXPECT_EQ(vectorCreate(1, nullptr), TESSEL2_INVALID_ARGUMENT);
}

TEST_F(HostApi, TheLargestVectorIsRefusedWhenMemoryCannotHoldIt)
{
#ifdef _WIN32
    // A 32-bit process can never hold 8 GiB of cells.
    const long double memory = 0;
#else
    // Physical memory is pages times page size, computed in long double so the product cannot
    // overflow a long.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long double memory = static_cast<long double>(pages) * ::sysconf(_SC_PAGESIZE);
#endif
    // A cell takes 8 bytes.
    if (memory > 8.0L * TESSEL2_MAX_VECTOR_LENGTH) {
        // With more memory than eight bytes per cell times the largest length, the allocation
        // might succeed, so the failure case cannot be shown; on Windows memory stays 0 and the
        // test always runs.
        GTEST_SKIP() << "this machine could hold the largest vector";
    }
    tessel2_vector vector = 55;
    // The allocation failure comes back as TESSEL2_FAILED and the out handle keeps its marker,
    // rather than an exception reaching the host.
    EXPECT_EQ(vectorCreate(TESSEL2_MAX_VECTOR_LENGTH, &vector), TESSEL2_FAILED);
    EXPECT_EQ(vector, 55u);
    // The process goes on as before.
    const tessel2_vector small = MakeVector(4);
    EXPECT_EQ(vectorFree(small), TESSEL2_OK);
    EXPECT_NE(tessel::testing::ReadFile(data_.DefaultLog()).find("tessel2_vectorCreate: Operation failed."),
              std::string::npos);
}

TEST_F(HostApi, CellsKeepWhatWasStored)
{
    const tessel2_vector vector = MakeVector(3);
    // Compared with memcmp because -0.0f equals 0.0f and NaN never equals itself under ==; only
    // matching bits prove the value was kept.
    const float values[] = {0.1f, -0.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float stored : values) {
        ASSERT_EQ(vectorSetFloat(vector, 0, stored), TESSEL2_OK);
        float read = 0;
        ASSERT_EQ(vectorGetFloat(vector, 0, &read), TESSEL2_OK);
        EXPECT_EQ(std::memcmp(&read, &stored, sizeof read), 0) << "bits differ";
        tessel2_value_type type = 0;
        ASSERT_EQ(vectorGetType(vector, 0, &type), TESSEL2_OK);
        EXPECT_EQ(type, TESSEL2_VALUE_FLOAT);
    }

    // The last two bytes are the UTF-8 encoding of é, which must come back byte for byte.
    ASSERT_EQ(vectorSetString(vector, 1, "Phase \xc3\xa9"), TESSEL2_OK);
    tessel2_value_type type = 0;
    ASSERT_EQ(vectorGetType(vector, 1, &type), TESSEL2_OK);
    EXPECT_EQ(type, TESSEL2_VALUE_TEXT);
    float number = 0;
    EXPECT_EQ(vectorGetFloat(vector, 1, &number), TESSEL2_FAILED);
    tessel2_string text = 0;
    ASSERT_EQ(vectorGetString(vector, 1, &text), TESSEL2_OK);
    // The copy is independent of the cell.
    ASSERT_EQ(vectorSetFloat(vector, 1, 2.0f), TESSEL2_OK);
    EXPECT_EQ(TextOf(text), "Phase \xc3\xa9");
    EXPECT_EQ(stringFree(text), TESSEL2_OK);

    // A null text leaves the cell as it was.
    EXPECT_EQ(vectorSetString(vector, 1, nullptr), TESSEL2_INVALID_ARGUMENT);
    // The refused null text left the float 2.0f in place.
    ASSERT_EQ(vectorGetFloat(vector, 1, &number), TESSEL2_OK);
    EXPECT_EQ(number, 2.0f);

    // Emptying works on full and on empty cells alike.
    EXPECT_EQ(vectorSetNull(vector, 1), TESSEL2_OK);
    // Cell 2 was never set, so this empties an already empty cell.
    EXPECT_EQ(vectorSetNull(vector, 2), TESSEL2_OK);
    ASSERT_EQ(vectorGetType(vector, 1, &type), TESSEL2_OK);
    EXPECT_EQ(type, TESSEL2_VALUE_EMPTY);
    EXPECT_EQ(vectorFree(vector), TESSEL2_OK);
}

TEST_F(HostApi, EveryIndexedCallRefusesAnIndexEqualToTheLength)
{
    const tessel2_vector vector = MakeVector(2);
    tessel2_value_type type = 0;
    float value = 0;
    tessel2_string text = 0;
    // With length 2, index 2 is the first out of range; every getter and setter refuses it the
    // same way.
    EXPECT_EQ(vectorGetType(vector, 2, &type), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorGetFloat(vector, 2, &value), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorGetString(vector, 2, &text), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorSetFloat(vector, 2, 1.0f), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorSetString(vector, 2, "x"), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorSetNull(vector, 2), TESSEL2_INVALID_ARGUMENT);
    // Index 1 is inside, and null out pointers are refused.
    EXPECT_EQ(vectorGetType(vector, 1, nullptr), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorGetFloat(vector, 1, nullptr), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorGetString(vector, 1, nullptr), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorGetLength(vector, nullptr), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorFree(vector), TESSEL2_OK);
}

TEST_F(HostApi, StaleForeignAndUnknownHandlesAreRefused)
{
    const tessel2_vector vector = MakeVector(1);
    const tessel2_string string = MakeString("abc");
    uint32_t length = 0;

    // A handle of the other kind.
    EXPECT_EQ(vectorGetLength(string, &length), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorFree(string), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(stringCopy(vector, nullptr, &length), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(stringFree(vector), TESSEL2_INVALID_ARGUMENT);

    // Never handed out.
    EXPECT_EQ(vectorGetLength(0x00ABCDEFu, &length), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorSetNull(0xFF000000u, 0), TESSEL2_INVALID_ARGUMENT);

    // Freed: the handle is stale even when its slot is used again.
    ASSERT_EQ(vectorFree(vector), TESSEL2_OK);
    ASSERT_EQ(stringFree(string), TESSEL2_OK);
    // Made after both frees, so it may take a freed slot; the old handles must still be refused
    // while this one works.
    const tessel2_vector reused = MakeVector(1);
    EXPECT_EQ(vectorGetLength(vector, &length), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorSetFloat(vector, 0, 1.0f), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorFree(vector), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(stringCopy(string, nullptr, &length), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(stringFree(string), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorGetLength(reused, &length), TESSEL2_OK);
    EXPECT_EQ(vectorFree(reused), TESSEL2_OK);
}

TEST_F(HostApi, AFreedHandleIsNotHandedOutAgainInAMillionCycles)
{
    // A few slots are free before the loop, as in a host that freed
    // something earlier; then one string is made and freed at a time.
    std::vector<tessel2_string> earlier;
    // Five strings freed first leave free slots before the loop, as a host that freed something
    // earlier would have.
    for (int i = 0; i < 5; ++i) {
        earlier.push_back(MakeString("earlier"));
    }
    for (tessel2_string string : earlier) {
        ASSERT_EQ(stringFree(string), TESSEL2_OK);
    }
    std::unordered_set<tessel2_string> freed(earlier.begin(), earlier.end());
    // Reserved up front so the set never rehashes during the million inserts.
    freed.reserve(1000000 + earlier.size());
    for (int cycle = 0; cycle < 1000000; ++cycle) {
        const tessel2_string string = MakeString("x");
        // Each new handle is checked against every handle freed so far, including the five from
        // before the loop.
        ASSERT_EQ(freed.count(string), 0u) << "cycle " << cycle << " handed out a freed handle again";
        ASSERT_EQ(stringFree(string), TESSEL2_OK);
        freed.insert(string);
    }
    // And every one of them is still refused.
    uint32_t size = 0;
    // The five earliest handles are refused once the million cycles have run.
    for (tessel2_string string : earlier) {
        EXPECT_EQ(stringCopy(string, nullptr, &size), TESSEL2_INVALID_ARGUMENT);
    }
}

}  // namespace

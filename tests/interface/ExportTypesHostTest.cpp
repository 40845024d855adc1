// A host that knows the adapter only by name: every export is looked up with
// dlsym (GetProcAddress on Windows) and called through its _fn type from
// tessel2.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "support/HostLibrary.h"
#include "support/TestFolder.h"

namespace {

using tessel::testing::HostLibrary;

// Every export with its _fn type.
#define TESSEL2_EVERY_EXPORT(X)                                                                           \
    X(tessel2_initialize) X(tessel2_uninitialize) X(tessel2_getIdentity) X(tessel2_updateConfiguration) \
    X(UpdateVerdantaConfiguration) X(tessel2_connectionOpen) X(tessel2_connectionClose)                 \
    X(tessel2_connectionGetNumNodes) X(tessel2_connectionGetNode) X(tessel2_connectionGetCurrentTime)   \
    X(tessel2_nodeGetName) X(tessel2_nodeGetNumNodes) X(tessel2_nodeGetNode) X(tessel2_nodeGetNumTags)  \
    X(tessel2_nodeGetTag) X(tessel2_nodeGetBatchTimes) X(tessel2_nodeGetActiveBatches)                  \
    X(tessel2_tagGetName) X(tessel2_tagGetUpdateTime) X(tessel2_connectionReadCurrentData)              \
    X(tessel2_connectionReadHistoricalData) X(tessel2_connectionReadHistoricalDataEx)                   \
    X(tessel2_connectionReadBatchData) X(tessel2_connectionReadBatchDataEx)                             \
    X(tessel2_connectionReadDiscreteData) X(tessel2_connectionWriteHistoricalData)                      \
    X(tessel2_connectionWriteHistoricalDataEx) X(tessel2_connectionWriteBatchData)                      \
    X(tessel2_connectionWriteBatchDataEx) X(tessel2_connectionWriteDiscreteData) X(tessel2_stringCreate) \
    X(tessel2_stringCopy) X(tessel2_stringFree) X(tessel2_vectorCreate) X(tessel2_vectorFree)           \
    X(tessel2_vectorGetLength) X(tessel2_vectorGetType) X(tessel2_vectorGetFloat)                       \
    X(tessel2_vectorGetString) X(tessel2_vectorSetFloat) X(tessel2_vectorSetString)                     \
    X(tessel2_vectorSetNull)

// The type a host declares is the type of the function itself.
#define TESSEL2_SAME_TYPE(name)                                                 \
    static_assert(std::is_same_v<name##_fn, decltype(&name)>, #name "_fn differs from " #name);
// Checked at compile time for each export, so a _fn type in the header that drifts from its
// function stops the build.
TESSEL2_EVERY_EXPORT(TESSEL2_SAME_TYPE)
#undef TESSEL2_SAME_TYPE

// The export `name` of `library`, as a pointer of the header's type.
#define TESSEL2_LOOKUP(library, name) (library).Get<std::remove_pointer_t<name##_fn>>(#name)

class ExportTypes : public ::testing::Test {
protected:
    // The library is loaded once for the suite, shared by both tests, and unloaded after them.
    static void SetUpTestSuite() { library_ = std::make_unique<HostLibrary>(); }
    static void TearDownTestSuite() { library_.reset(); }
    static const HostLibrary& Library() { return *library_; }

    // Each test gets its own temporary data folder for whatever the library writes.
    tessel::testing::TemporaryDataFolder data_;

private:
    static std::unique_ptr<HostLibrary> library_;
};

// The out-of-class definition that the static member needs.
std::unique_ptr<HostLibrary> ExportTypes::library_;

TEST_F(ExportTypes, EveryExportedNameHasATypeAndResolves)
{
    std::vector<std::string> typed;
// Records each typed name and checks that the loaded library resolves it.
#define TESSEL2_RESOLVE(name)                                         \
    typed.push_back(#name);                                           \
    EXPECT_NE(TESSEL2_LOOKUP(Library(), name), nullptr) << #name;
    TESSEL2_EVERY_EXPORT(TESSEL2_RESOLVE)
#undef TESSEL2_RESOLVE

    // The list of exports that the library must have, one name a line.
    std::ifstream listed_file(TESSEL_EXPORTED_SYMBOLS);
    // Without the list, the comparison below means nothing.
    ASSERT_TRUE(listed_file) << TESSEL_EXPORTED_SYMBOLS;
    std::vector<std::string> listed;
    for (std::string line; std::getline(listed_file, line);) {
        if (!line.empty()) {
            listed.push_back(line);
        }
    }
    // Both lists are sorted, so order does not matter; a name in only one list, or a duplicate,
    // makes them differ.
    std::sort(typed.begin(), typed.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(typed, listed);
}

TEST_F(ExportTypes, CallsThroughTheTypesWork)
{
    // Every call below goes through the looked-up pointers, not the linked functions.
    const auto initialize = TESSEL2_LOOKUP(Library(), tessel2_initialize);
    const auto getIdentity = TESSEL2_LOOKUP(Library(), tessel2_getIdentity);
    const auto stringCopy = TESSEL2_LOOKUP(Library(), tessel2_stringCopy);
    const auto stringFree = TESSEL2_LOOKUP(Library(), tessel2_stringFree);
    const auto vectorCreate = TESSEL2_LOOKUP(Library(), tessel2_vectorCreate);
    const auto vectorSetString = TESSEL2_LOOKUP(Library(), tessel2_vectorSetString);
    const auto vectorGetType = TESSEL2_LOOKUP(Library(), tessel2_vectorGetType);
    const auto vectorFree = TESSEL2_LOOKUP(Library(), tessel2_vectorFree);
    const auto connectionOpen = TESSEL2_LOOKUP(Library(), tessel2_connectionOpen);
    const auto connectionClose = TESSEL2_LOOKUP(Library(), tessel2_connectionClose);
    const auto writeDiscrete = TESSEL2_LOOKUP(Library(), tessel2_connectionWriteDiscreteData);

    EXPECT_EQ(initialize(), TESSEL2_OK);

    tessel2_string identity = 0;
    ASSERT_EQ(getIdentity(&identity), TESSEL2_OK);
    uint32_t size = 0;
    // A null buffer gives TESSEL2_BUFFER_TOO_SMALL and sets size to what the copy needs.
    ASSERT_EQ(stringCopy(identity, nullptr, &size), TESSEL2_BUFFER_TOO_SMALL);
    std::string text(size, '\0');
    ASSERT_EQ(stringCopy(identity, text.data(), &size), TESSEL2_OK);
    // rfind from position 0 returning 0 means the text starts with that prefix.
    EXPECT_EQ(text.rfind("VerdantaTessel " TESSEL2_VERSION_STRING " (", 0), 0u) << text;
    EXPECT_EQ(stringFree(identity), TESSEL2_OK);

    // Arguments of several kinds and in every position arrive where they
    // belong: a wrong calling convention or type would shift them.
    tessel2_vector vector = 0;
    ASSERT_EQ(vectorCreate(3, &vector), TESSEL2_OK);
    // Index 2 is the last valid one in a vector of 3, so index 3 below is out of range.
    ASSERT_EQ(vectorSetString(vector, 2, "last"), TESSEL2_OK);
    tessel2_value_type type = TESSEL2_VALUE_EMPTY;
    ASSERT_EQ(vectorGetType(vector, 2, &type), TESSEL2_OK);
    EXPECT_EQ(type, TESSEL2_VALUE_TEXT);
    ASSERT_EQ(vectorGetType(vector, 1, &type), TESSEL2_OK);
    EXPECT_EQ(type, TESSEL2_VALUE_EMPTY);
    EXPECT_EQ(vectorGetType(vector, 3, &type), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(vectorFree(vector), TESSEL2_OK);

    // 77 is a sentinel: a rejected name must leave the output untouched.
    tessel2_connection connection = 77;
    EXPECT_EQ(connectionOpen("Bad/Name", &connection), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(connection, 77u);
    // Closing handle 0 is expected to succeed.
    EXPECT_EQ(connectionClose(0), TESSEL2_OK);
    const tessel2_tag tags[] = {1};
    // Expected to return TESSEL2_NOT_SUPPORTED even with connection 0 and a null vector array.
    EXPECT_EQ(writeDiscrete(0, tags, 1, "batch", 0, nullptr), TESSEL2_NOT_SUPPORTED);
}

}  // namespace

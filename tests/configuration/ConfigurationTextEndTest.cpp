// Where the text of a configuration file ends for the XML parser. The
// parser steps over the bytes that a UTF-8 lead byte announces without
// looking at them, so a sequence cut short by a NUL byte or by the end of the
// file must not carry it past the end of the text.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Exception.h"
#include "configuration/Configuration.h"
#include "ConfigurationTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESSEL_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSEL_TEST_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef TESSEL_TEST_ADDRESS_SANITIZER
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace tessel {
namespace {

using testing::ConfigurationFileTest;
using testing::MessagesAt;

const char kNotValid[] = "The configuration file could not be loaded. It is not a valid XML file. Row ";

// The message the constructor throws, or "loaded: DSN <dsn>, QueryTimeout
// <timeout>" when it reads the file.
std::string LoadOutcome(const std::string& connection) {
    try {
        Configuration configuration(connection);
        return "loaded: DSN " + configuration.DSN() + ", QueryTimeout " +
               std::to_string(configuration.QueryTimeout());
    } catch (const Exception& failure) {
        // Without the file's path, which differs between connections.
        const std::string message = failure.Message();
        const std::string pathEnd = "Configuration.xml: ";
        const std::size_t at = message.find(pathEnd);
        return at == std::string::npos ? message : message.substr(at + pathEnd.size());
    }
}

const std::string kHead =
    "<?xml version=\"1.0\" ?>\n<settings>\n    <setting key=\"LogLevel\" value=\"4\" />\n";
const std::string kTail =
    "\" />\n    <setting key=\"QueryTimeout\" value=\"7\" />\n</settings>\n";

class ConfigurationTextEndTest : public ConfigurationFileTest {};

// The text ends at the first NUL byte, as it would for a file cut off there,
// whether or not an unfinished UTF-8 sequence stands before it. A complete
// document followed by NUL bytes (a file padded after a crash) still loads.
TEST_F(ConfigurationTextEndTest, TheTextEndsAtTheFirstNulByte) {
    const std::string nul(1, '\0');
    const std::string complete = kHead + "    <setting key=\"DSN\" value=\"Plant" + kTail;
    struct Case {
        std::string file;
        std::string cutAtNul;
    };
    const std::vector<Case> cases = {
        // Two-, three- and four-byte lead bytes, each left without its
        // continuation bytes.
        {kHead + "    <setting key=\"DSN\" value=\"Plant\xD0" + nul + kTail,
         kHead + "    <setting key=\"DSN\" value=\"Plant\xD0"},
        {kHead + "    <setting key=\"DSN\" value=\"Plant\xE2\x82" + nul + "\xAC" + kTail,
         kHead + "    <setting key=\"DSN\" value=\"Plant\xE2\x82"},
        {kHead + "    <!-- note -->\n    text\xF0" + nul + "\x9F\x98<setting key=\"DSN\" value=\"Plant" + kTail,
         kHead + "    <!-- note -->\n    text\xF0"},
        {complete + nul + nul + "\xD0" + nul + "<junk", complete},
    };
    for (const Case& entry : cases) {
        WriteConfiguration("Cut", entry.cutAtNul);
        // The same outcome, apart from the file that a refusal names.
        std::string expected = LoadOutcome("Cut");
        const std::string cutName = "Verdanta_CutConfiguration.xml";
        if (const auto at = expected.find(cutName); at != std::string::npos) {
            expected.replace(at, cutName.size(), "Verdanta_NulByteConfiguration.xml");
        }
        WriteConfiguration("NulByte", entry.file);
        EXPECT_EQ(LoadOutcome("NulByte"), expected) << ::testing::PrintToString(entry.file);
    }
    WriteConfiguration("Cut", complete);
    EXPECT_EQ(LoadOutcome("Cut"), "loaded: DSN Plant, QueryTimeout 7");
}

#ifdef TESSEL_TEST_ADDRESS_SANITIZER

// Bytes that an earlier allocation left behind the end of a heap block: a
// tag with a name. The parser copies a name it reads with memcpy, which the
// address sanitizer checks, so reading this name reports the over-read.
constexpr char kLeftBehind[] = "<abcdef";
std::atomic<std::size_t> plantFrom{0};
std::atomic<std::size_t> plantTo{0};

// Writes the bytes into the part of the block's last 8-byte granule that
// lies behind the requested size: memory of the block that is poisoned but
// owned, so nothing else is overwritten.
__attribute__((no_sanitize_address)) void PlantBehindBlock(const volatile void* block, std::size_t size) {
    if (size < plantFrom.load() || size > plantTo.load()) {
        return;
    }
    const auto end = reinterpret_cast<std::uintptr_t>(block) + size;
    const std::uintptr_t granuleEnd = (end + 7) & ~std::uintptr_t{7};
    volatile char* behind = reinterpret_cast<volatile char*>(end);
    for (std::size_t i = 0; end + i < granuleEnd && i + 1 < sizeof kLeftBehind; ++i) {
        behind[i] = kLeftBehind[i];
    }
}

void IgnoreFree(const volatile void*) {}

// Plants the bytes behind every heap block of a size in [from, to] made
// while it lives.
class ScopedLeftBehindBytes {
public:
    ScopedLeftBehindBytes(std::size_t from, std::size_t to) {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(PlantBehindBlock, IgnoreFree) != 0;
        EXPECT_TRUE(installed);
        plantFrom = from;
        plantTo = to;
    }
    ~ScopedLeftBehindBytes() {
        plantTo = 0;
        plantFrom = 0;
    }
};

// The state the fuzzer found: a file whose last byte opens a UTF-8 sequence,
// read into a block whose bytes behind the end were left by an earlier
// input. The parser must stop at the end of the text, not step over the
// terminator into those bytes.
TEST_F(ConfigurationTextEndTest, AFileEndingInAnOpenSequenceIsNotReadBeyondItsBuffer) {
    std::string file = kHead + "    <agpaths>\n    text ";
    // A length of a multiple of 8 leaves 7 bytes of the last granule behind
    // the terminator of a buffer of the file's length.
    while ((file.size() + 1) % 8 != 0) {
        file += 'x';
    }
    file += "\xD0";
    ASSERT_EQ(file.size() % 8, 0u);
    WriteConfiguration("Open", file);
    std::string outcome;
    {
        const ScopedLeftBehindBytes leftBehind(file.size() + 1, file.size() + 64);
        outcome = LoadOutcome("Open");
    }
    EXPECT_EQ(outcome.rfind(kNotValid, 0), 0u) << outcome;
    EXPECT_EQ(MessagesAt(Log("Open"), "Error"), std::vector<std::string>{outcome});
}

#endif

}  // namespace
}  // namespace tessel

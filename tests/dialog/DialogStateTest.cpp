// The configuration dialog's rules without a window: the OK rule, the
// character limits of user name and password, and the unlimited data source.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "configuration/ConfigurationDialogState.h"

namespace tessel {
namespace {

struct CutCase {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
};

void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.name;
}

class CutToCharactersTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutToCharactersTest, KeepsWholeCharactersUpToTheLimit)
{
    EXPECT_EQ(CutToCharacters(GetParam().text, GetParam().limit), GetParam().expected);
}

const std::string k64(64, 'a');
// "ä" is two bytes and "€" three: the limit counts characters, not bytes.
const std::string kUmlauts64 = [] {
    std::string text;
    for (int i = 0; i < 64; ++i) {
        text += "\xC3\xA4";
    }
    return text;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, CutToCharactersTest,
    ::testing::Values(CutCase{"Empty", "", 64, ""}, CutCase{"Shorter", "operator", 64, "operator"},
                      CutCase{"Exactly64", k64, 64, k64}, CutCase{"Seventy", k64 + "bcdefg", 64, k64},
                      CutCase{"TwoByteCharacters", kUmlauts64 + "\xC3\xA4x", 64, kUmlauts64},
                      CutCase{"NoSplitInsideACharacter", "ab\xE2\x82\xAC" "cd", 3, "ab\xE2\x82\xAC"},
                      CutCase{"ZeroLimit", "abc", 0, ""}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(ConfigurationDialogStateTest, OkFollowsTheDataSourceField)
{
    ConfigurationDialogState state;
    EXPECT_FALSE(state.CanAccept());
    state.SetDataSource("P");
    EXPECT_TRUE(state.CanAccept());
    state.SetDataSource("");
    EXPECT_FALSE(state.CanAccept());
    // Only the data source counts; credentials alone do not allow OK.
    state.SetUserName("operator");
    state.SetPassword("secret");
    EXPECT_FALSE(state.CanAccept());
    state.SetDataSource(" ");
    EXPECT_TRUE(state.CanAccept());
}

TEST(ConfigurationDialogStateTest, SettersCutCredentialsButNotTheDataSource)
{
    ConfigurationDialogState state;
    const std::string seventy = k64 + "123456";
    const std::string longDataSource(1000, 'd');
    state.SetDataSource(longDataSource);
    state.SetUserName(seventy);
    state.SetPassword(seventy);
    EXPECT_EQ(state.DataSource(), longDataSource);
    EXPECT_EQ(state.UserName(), k64);
    EXPECT_EQ(state.Password(), k64);
}

TEST(ConfigurationDialogStateTest, StoredCredentialsBeyondTheLimitAreKeptUntilEdited)
{
    // A file written by another tool may hold longer texts; shown and saved
    // whole while the user leaves them alone, cut like typed text once edited.
    std::string umlauts70;
    for (int i = 0; i < 70; ++i) {
        umlauts70 += "\xC3\xA4";
    }
    ConfigurationDialogState state(std::string(100, 'd'), umlauts70, std::string(65, 'p'));
    EXPECT_EQ(state.DataSource(), std::string(100, 'd'));
    EXPECT_EQ(state.UserName(), umlauts70);
    EXPECT_EQ(state.Password(), std::string(65, 'p'));
    EXPECT_EQ(state.UserNameFieldLimit(), 70u);
    EXPECT_EQ(state.PasswordFieldLimit(), 65u);

    // The field reporting its unchanged text keeps it whole.
    state.SetUserName(umlauts70);
    state.SetPassword(std::string(65, 'p'));
    EXPECT_EQ(state.UserName(), umlauts70);
    EXPECT_EQ(state.Password(), std::string(65, 'p'));

    // An edit is typed text: cut to the limit, and the field takes the limit.
    state.SetUserName(umlauts70 + "x");
    state.SetPassword(std::string(64, 'p') + "q");
    EXPECT_EQ(state.UserName(), kUmlauts64);
    EXPECT_EQ(state.Password(), std::string(64, 'p'));
    EXPECT_EQ(state.UserNameFieldLimit(), kMaxCredentialCharacters);
    EXPECT_EQ(state.PasswordFieldLimit(), kMaxCredentialCharacters);

    // Stored texts within the limit change nothing.
    const ConfigurationDialogState shortOnes("dsn", "operator", "s3cret");
    EXPECT_EQ(shortOnes.UserNameFieldLimit(), kMaxCredentialCharacters);
    EXPECT_EQ(shortOnes.PasswordFieldLimit(), kMaxCredentialCharacters);
}

}  // namespace
}  // namespace tessel

// The wide entry points through the driver manager: connecting with a data
// source, user and password beyond ASCII, statements and column names in
// UTF-16, SQL_C_WCHAR data, diagnostics, and lengths counted in characters
// or in bytes as each call counts them.
#include "EmulatorSite.h"
#include "OdbcTestClient.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace emulator_test {
namespace {

// Prüfstand Ñ, Jürgen, Pässwort °C, Größe, ä°C 試験 😀.
const char kSource[] = "Pr\xC3\xBC" "fstand \xC3\x91";
// Connect builds the connection string from kWideSource, while the source is registered under
// kSource. A successful connect therefore requires the two to name the same data source.
const std::u16string kWideSource = u"Pr\u00FCfstand \u00D1";
const std::u16string kUser = u"J\u00FCrgen";
const std::u16string kPassword = u"P\u00E4sswort \u00B0C";
const std::u16string kColumn = u"Gr\u00F6\u00DFe";
// kValue ends with the surrogate pair D83D DE00. kValueUtf8 holds the bytes stored in T, which the
// WHERE clause and SQLGetData must match.
const std::u16string kValue = u"\u00E4\u00B0C \u8A66\u9A13 \xD83D\xDE00";
const char kValueUtf8[] = "\xC3\xA4\xC2\xB0" "C \xE8\xA9\xA6\xE9\xA8\x93 \xF0\x9F\x98\x80";

// Copies the UTF-16 units and appends a terminator. Callers pass either size() - 1 or SQL_NTS as
// the length.
std::vector<SQLWCHAR> Wide(const std::u16string& text) {
    std::vector<SQLWCHAR> units(text.begin(), text.end());
    units.push_back(0);
    return units;
}

// Takes an explicit count, so the units need no terminator.
std::u16string FromWide(const SQLWCHAR* units, size_t count) { return std::u16string(units, units + count); }

class WideCalls : public ::testing::Test {
protected:
    // Registers one data source. Its table T holds the single row, and the row added to
    // EMULATOR_USERS is the login the successful connects use.
    static void SetUpTestSuite() {
        EmulatorSite& site = EmulatorSite::Create();
        site.Register({{kSource,
                        site.MakeDatabase("wide.db", "CREATE TABLE T (V VARCHAR(40));"
                                                     "INSERT INTO T VALUES ('" + std::string(kValueUtf8) + "');"
                                                     "INSERT INTO EMULATOR_USERS VALUES ('J\xC3\xBCrgen', "
                                                     "'P\xC3\xA4sswort \xC2\xB0" "C');"),
                        ""}});
    }
    static void TearDownTestSuite() { EmulatorSite::Destroy(); }

    // The input length is SQL_NTS. The output buffer length 256 counts characters in this wide
    // call. SQL_DRIVER_NOPROMPT makes a refused login return SQL_ERROR instead of prompting.
    SQLRETURN Connect(const std::u16string& password) {
        std::vector<SQLWCHAR> in = Wide(u"DSN=" + kWideSource + u";UID=" + kUser + u";PWD=" + password + u";");
        SQLWCHAR out[256];
        SQLSMALLINT outLength = 0;
        return SQLDriverConnectW(connection_.Handle(), nullptr, in.data(), SQL_NTS, out, 256, &outLength,
                                 SQL_DRIVER_NOPROMPT);
    }

    OdbcConnection connection_;
};

TEST_F(WideCalls, ConnectReadAndDescribeInUtf16) {
    ASSERT_EQ(Connect(kPassword), SQL_SUCCESS);
    OdbcStatement statement(connection_);
    std::vector<SQLWCHAR> sql = Wide(u"SELECT V AS \"" + kColumn + u"\" FROM T WHERE V = '" + kValue + u"'");
    // SQLExecDirectW takes its length in characters, excluding the terminator.
    ASSERT_EQ(SQLExecDirectW(statement.Handle(), sql.data(), static_cast<SQLINTEGER>(sql.size() - 1)), SQL_SUCCESS);

    SQLWCHAR name[16];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    // Here both the buffer length 16 and the returned nameLength count characters.
    ASSERT_EQ(SQLDescribeColW(statement.Handle(), 1, name, 16, &nameLength, &type, &size, &digits, &nullable),
              SQL_SUCCESS);
    EXPECT_EQ(FromWide(name, static_cast<size_t>(nameLength)), kColumn);
    // Attribute texts count bytes.
    SQLWCHAR label[16];
    SQLSMALLINT labelBytes = 0;
    // SQLColAttributeW takes its buffer length and returns its text length in bytes, so sizeof
    // label is passed.
    ASSERT_EQ(SQLColAttributeW(statement.Handle(), 1, SQL_DESC_LABEL, label, sizeof label, &labelBytes, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(labelBytes, static_cast<SQLSMALLINT>(kColumn.size() * sizeof(SQLWCHAR)));
    EXPECT_EQ(FromWide(label, kColumn.size()), kColumn);

    ASSERT_EQ(SQLFetch(statement.Handle()), SQL_SUCCESS);
    SQLWCHAR value[32];
    SQLLEN valueBytes = 0;
    // For SQL_C_WCHAR data, SQLGetData counts the buffer and indicator in bytes; hence the
    // division by sizeof(SQLWCHAR).
    ASSERT_EQ(SQLGetData(statement.Handle(), 1, SQL_C_WCHAR, value, sizeof value, &valueBytes), SQL_SUCCESS);
    EXPECT_EQ(FromWide(value, static_cast<size_t>(valueBytes) / sizeof(SQLWCHAR)), kValue);
}

TEST_F(WideCalls, ARefusedLoginIsReportedInUtf16) {
    // The password differs from kPassword, so the login is refused with SQLSTATE 28000. The
    // message must quote the user name in UTF-16.
    ASSERT_EQ(Connect(u"Passwort \u00B0C"), SQL_ERROR);
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR message[256];
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQLGetDiagRecW(SQL_HANDLE_DBC, connection_.Handle(), 1, state, &native, message, 256, &length),
              SQL_SUCCESS);
    EXPECT_EQ(FromWide(state, 5), u"28000");
    EXPECT_NE(FromWide(message, static_cast<size_t>(length)).find(u"'" + kUser + u"'"), std::u16string::npos);
}

TEST_F(WideCalls, ACutTextNeverSplitsASurrogatePair) {
    ASSERT_EQ(Connect(kPassword), SQL_SUCCESS);
    OdbcStatement statement(connection_);
    std::vector<SQLWCHAR> sql = Wide(u"SELECT V AS \"a\xD83D\xDE00\" FROM T");
    ASSERT_EQ(SQLExecDirectW(statement.Handle(), sql.data(), SQL_NTS), SQL_SUCCESS);
    // Room for two characters and the terminator: "a" and half a pair.
    SQLWCHAR name[3] = {0x7777, 0x7777, 0x7777};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT type = 0;
    EXPECT_EQ(SQLDescribeColW(statement.Handle(), 1, name, 3, &nameLength, &type, nullptr, nullptr, nullptr),
              SQL_SUCCESS_WITH_INFO);
    // nameLength gives the full name, 3 units ("a" and the pair), even though the call returned
    // SQL_SUCCESS_WITH_INFO.
    EXPECT_EQ(nameLength, 3);
    EXPECT_EQ(name[0], u'a');
    // The terminator follows "a" directly: the lone high surrogate that would fit in name[1] is
    // not written there.
    EXPECT_EQ(name[1], 0);
}

}  // namespace
}  // namespace emulator_test

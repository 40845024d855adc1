// Text beyond ASCII through the driver manager: a data source, user and
// password with such characters, statements that name them and values that
// hold them, and the driver's messages about them. All of it stays UTF-8 on
// the adapter's side.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DatabaseSite.h"
#include "LogReader.h"
#include "common/Exception.h"
#include "common/ValueVector.h"
#include "database/Database.h"
#include "database/OpenDBConnection.h"
#include "database/QueryRequest.h"
#include "logging/Logger.h"

namespace {

using namespace tessel;
using namespace tessel::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class UnicodeText : public ::testing::Test {
protected:
    // Opens the Unicode source with its account; the failure's text otherwise.
    ::testing::AssertionResult Open()
    {
        try {
            if (OpenDBConnection(logger_, database_, kUnicodeSource, kUnicodeUser, kUnicodePassword)) {
                return ::testing::AssertionSuccess();
            }
            return ::testing::AssertionFailure() << "not opened";
        } catch (const Exception& error) {
            return ::testing::AssertionFailure() << error.Message();
        }
    }

    TemporaryDataFolder data_;
    Logger logger_{"Verdanta_Unicode", kLogFileSizeLimit, 4};
    Database database_;
};

TEST_F(UnicodeText, ADataSourceUserAndPasswordBeyondAsciiLogIn)
{
    EMULATOR_ONLY_TEST("its accounts");
    ASSERT_TRUE(Open());
    database_.Close();

    // The password differs only in one letter's form (a for ä): refused. The
    // driver's message names the user, whose letters arrive as they were.
    const std::string nearMiss = "Passwort \xC2\xB0" "C \xE5\xAF\x86\xE7\xA0\x81";
    try {
        OpenDBConnection(logger_, database_, kUnicodeSource, kUnicodeUser, nearMiss);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_THAT(error.Message(), HasSubstr(std::string("DSN=") + kUnicodeSource + ";Uid=" + kUnicodeUser + ";: "));
        EXPECT_THAT(error.Message(), HasSubstr(std::string("login failed for user '") + kUnicodeUser + "'"));
        EXPECT_THAT(error.Message(), Not(HasSubstr(nearMiss)));
    }
    EXPECT_FALSE(database_.IsOpen());
}

TEST_F(UnicodeText, StatementsAndValuesKeepEveryCharacter)
{
    EMULATOR_ONLY_TEST("its accounts");
    // Long enough to come in several pieces, with surrogate pairs among them.
    std::string longText;
    for (int i = 0; i < 2500; ++i) {
        longText += i % 3 == 0 ? "\xF0\x9F\x98\x80" : i % 3 == 1 ? "\xE8\xA9\xA6" : "\xC3\xA4";
    }
    const std::string degrees = "Temp \xC2\xB0" "C";
    const std::string cjk = "\xE5\x9F\xB9\xE5\x85\xBB\xE7\xBD\x90 1";  // 培养罐 1
    DatabaseSite::Execute(kUnicodeSource, "DELETE FROM TEXTS; INSERT INTO TEXTS VALUES ('" + degrees +
                                              "', 'K\xC3\xBChlung'), ('" + cjk + "', '" + cjk +
                                              "'), ('long', '" + longText + "'), ('ASCII', 'plain');");
    ASSERT_TRUE(Open());
    DatabaseSite::TakeTrace();

    // Each statement selects by a name: a name that arrived altered would
    // select nothing and leave the cell empty.
    const std::pair<std::string, std::string> rows[] = {
        {degrees, "K\xC3\xBChlung"}, {cjk, cjk}, {"long", longText}, {"ASCII", "plain"}};
    std::string statements;
    for (const auto& [name, value] : rows) {
        SCOPED_TRACE(name);
        const std::string statement = "SELECT V FROM TEXTS WHERE NAME = '" + name + "'";
        ValueVector vector(1);
        RetrieveVecData(logger_, QueryRequest::Plain(database_, statement, 0), vector, {0}, true);
        ASSERT_TRUE(std::holds_alternative<std::string>(vector.At(0)));
        EXPECT_TRUE(std::get<std::string>(vector.At(0)) == value) << "the text differs";
        statements += statement + "\n";
    }
    // The driver received the statements as they were written.
    EXPECT_EQ(DatabaseSite::TakeTrace(), statements);
}

}  // namespace

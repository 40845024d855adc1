// Every field kind from a column of its SQL type, through the emulator: what
// a cell becomes, what ReadFieldAsFloat and ReadFieldAsText give, and the
// Error entries of the kinds a cell cannot hold.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <variant>

#include "DatabaseSite.h"
#include "LogReader.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "common/ValueVector.h"
#include "database/FieldConversion.h"
#include "database/OpenDBConnection.h"
#include "database/RecordSet.h"
#include "logging/Logger.h"

namespace {

using namespace tessel;
using namespace tessel::testing;

// One row of the kind table: the column, its expected FieldKind, the cell WriteFieldToVector
// leaves, the ReadFieldAsFloat and ReadFieldAsText results, and the Error log entry if one is
// expected.
struct Expected {
    const char* column;
    int kind;
    std::variant<std::monostate, float, std::string> cell;
    float asFloat;
    const char* asText;
    const char* error;  // the Error entry, or nullptr
};

class FieldKinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenDBConnection(logger_, database_, kKindsSource, "", ""));
        // Empties the log, so the Error check counts only this test's entries.
        WriteFile(logger_.Path(), "");  // only the entries of the test itself
    }

    TemporaryDataFolder data_;
    Logger logger_{"Verdanta_Kinds", kLogFileSizeLimit, 4};
    Database database_;
};

TEST_F(FieldKinds, EachKindBecomesTheCellOfItsTable)
{
    EMULATOR_ONLY_TEST("its column types");
    const std::string longText(9000, 'x');
    // Every case reads the full row (K_BIT = 1). Texts and timestamps read as 0 through
    // ReadFieldAsFloat, except the numeric and big integer columns, whose text is parsed.
    const Expected cases[] = {
        {"K_BIT", 1, 1.0f, 1.0f, "1", nullptr},
        {"K_TINY", 2, 200.0f, 200.0f, "200", nullptr},
        {"K_SMALL", 3, -12345.0f, -12345.0f, "-12345", nullptr},
        {"K_INT", 4, 2000000001.0f, 2000000001.0f, "2000000001", nullptr},
        {"K_REAL", 5, 1.25f, 1.25f, "1.25", nullptr},
        {"K_DOUBLE", 6, 2.5f, 2.5f, "2.5", nullptr},
        {"K_TIMESTAMP", 7, std::string("2014-03-05 14:07:09"), 0.0f, "2014-03-05 14:07:09", nullptr},
        // Before 1970: a text of length 0, not an empty cell.
        {"K_DATE", 7, std::string(), 0.0f, "1969-07-20 00:00:00", nullptr},
        {"K_TEXT", 8, std::string("Growth"), 0.0f, "Growth", nullptr},
        // Decimal and numeric arrive as text; as a float they are read as a number.
        {"K_NUMERIC", 8, std::string("12.5"), 12.5f, "12.5", nullptr},
        {"K_BIG", 8, std::string("9007199254740993"), 9007199254740993.0f, "9007199254740993", nullptr},
        {"K_BINARY", 9, std::monostate(), 0.0f, "00FF10",
         "Write value from field index 0 to vector index 0, binary type is not supported"},
        {"K_WIDE", 11, std::string("pH \xF0\x9F\x98\x80 ok"), 0.0f, "pH \xF0\x9F\x98\x80 ok", nullptr},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.column);
        RecordSet records(database_, std::string("SELECT ") + c.column + " FROM KINDS WHERE K_BIT = 1");
        ASSERT_TRUE(records.Next());
        EXPECT_EQ(FieldKind(records.Field(0)), c.kind);
        ValueVector vector(1);
        vector.SetFloat(0, -1.0f);  // replaced in every case
        WriteFieldToVector(logger_, records, 0, vector, 0, true);
        const ValueCell& cell = vector.At(0);
        // Comparing variant indices first catches a cell of the wrong kind, including the empty
        // cell expected for binary.
        EXPECT_EQ(cell.index(), c.cell.index());
        if (const float* number = std::get_if<float>(&cell)) {
            EXPECT_EQ(*number, std::get<float>(c.cell));
        } else if (const std::string* text = std::get_if<std::string>(&cell)) {
            EXPECT_EQ(*text, std::get<std::string>(c.cell));
        }
        EXPECT_EQ(ReadFieldAsFloat(records, 0), c.asFloat);
        EXPECT_EQ(ReadFieldAsText(records, 0), c.asText);
    }
    // Of all the cases, only binary is expected to leave an Error entry.
    std::vector<std::string> errors;
    for (const LogEntry& entry : ReadLogEntries(logger_.Path())) {
        if (entry.level == "Error") {
            errors.push_back(entry.message);
        }
    }
    EXPECT_THAT(errors, ::testing::ElementsAre(
                            "Write value from field index 0 to vector index 0, binary type is not supported"));
}

TEST_F(FieldKinds, NullsEmptyTheCellWithoutAnEntry)
{
    // The second KINDS row is NULL in all 14 columns. Each column must read as kind 0, empty a
    // cell that held 'old', give 0, empty text and kNoTime, and log nothing.
    RecordSet records(database_, "SELECT * FROM KINDS WHERE K_BIT IS NULL");
    ASSERT_TRUE(records.Next());
    ASSERT_EQ(records.ColumnCount(), 14u);
    for (std::int32_t field = 0; field < 14; ++field) {
        SCOPED_TRACE(field);
        EXPECT_EQ(FieldKind(records.Field(field)), 0);
        ValueVector vector(1);
        vector.SetText(0, "old");
        WriteFieldToVector(logger_, records, field, vector, 0, true);
        EXPECT_EQ(vector.TypeAt(0), ValueType::Empty);
        EXPECT_EQ(ReadFieldAsFloat(records, field), 0.0f);
        EXPECT_EQ(ReadFieldAsText(records, field), "");
        EXPECT_EQ(ReadFieldAsTime(records, static_cast<std::int16_t>(field), true), kNoTime);
    }
    EXPECT_TRUE(ReadLogEntries(logger_.Path()).empty());
    // Only one row has K_BIT NULL, so a second Next finds none.
    EXPECT_FALSE(records.Next());
}

TEST_F(FieldKinds, LongTextArrivesWhole)
{
    RecordSet records(database_, "SELECT K_LONG, K_DOUBLE FROM KINDS WHERE K_BIT = 1");
    ASSERT_TRUE(records.Next());
    EXPECT_EQ(ReadFieldAsText(records, 0), std::string(9000, 'x'));
    // Reading a field again gives the same value; the row does not move.
    EXPECT_EQ(ReadFieldAsText(records, 0), std::string(9000, 'x'));
    EXPECT_EQ(ReadFieldAsFloat(records, 1), 2.5f);
}

TEST_F(FieldKinds, LongTextsArriveWholeInPiecesOfAnyCut)
{
    // Wide texts of non-ASCII characters, surrogate pairs among them, whose
    // pieces end at every place of a pair: the driver stops a piece short
    // rather than split a pair. And a driver that gives SQL_NO_TOTAL tells
    // only that more is to come, never how much.
    std::string wide;
    // Each group of three characters is a four-byte, a two-byte and a one-byte UTF-8 sequence,
    // 3000 characters in all. The rows below with one to three leading 'a' shift where the piece
    // boundaries fall.
    for (int i = 0; i < 3000; ++i) {
        wide += i % 3 == 0 ? "\xF0\x9F\x98\x80" : i % 3 == 1 ? "\xC3\xA9" : "a";
    }
    DatabaseSite::Execute(kKindsSource, "CREATE TABLE IF NOT EXISTS LONG_WIDE (W NVARCHAR(20000)); "
                                        "DELETE FROM LONG_WIDE; INSERT INTO LONG_WIDE VALUES ('" + wide + "'), ('a" +
                                            wide + "'), ('aa" + wide + "'), ('aaa" + wide + "');");
    // Runs once with the driver reporting remaining lengths and once with the no_total fault
    // switched on.
    for (const bool noTotal : {false, true}) {
        SCOPED_TRACE(noTotal ? "no total" : "remaining lengths");
        DatabaseSite::Execute(kKindsSource, noTotal ? "INSERT INTO EMULATOR_FAULTS (KIND) VALUES ('no_total');"
                                                    : "DELETE FROM EMULATOR_FAULTS;");
        {
            // The narrow long text is checked under the same switch. Its block closes that record
            // set before the wide one opens.
            RecordSet records(database_, "SELECT K_LONG FROM KINDS WHERE K_BIT = 1");
            ASSERT_TRUE(records.Next());
            EXPECT_EQ(ReadFieldAsText(records, 0), std::string(9000, 'x'));
        }
        RecordSet records(database_, "SELECT W FROM LONG_WIDE");
        for (const std::string& expected : {wide, "a" + wide, "aa" + wide, "aaa" + wide}) {
            ASSERT_TRUE(records.Next());
            ValueVector vector(1);
            WriteFieldToVector(logger_, records, 0, vector, 0, true);
            EXPECT_TRUE(std::get<std::string>(vector.At(0)) == expected) << "the wide text differs";
        }
    }
    // Clears the switch, so later tests on Kinds read lengths normally.
    DatabaseSite::Execute(kKindsSource, "DELETE FROM EMULATOR_FAULTS;");
}

TEST_F(FieldKinds, AFieldOutsideTheRowIsADatabaseError)
{
    RecordSet records(database_, "SELECT K_INT FROM KINDS");
    ASSERT_TRUE(records.Next());
    ValueVector vector(1);
    // The statement has one column, so indices 1 and -1 both lie outside the row and throw
    // DatabaseError.
    EXPECT_THROW(WriteFieldToVector(logger_, records, 1, vector, 0, true), DatabaseError);
    EXPECT_THROW(ReadFieldAsFloat(records, -1), DatabaseError);
}

TEST(FieldValues, MissingValuesAndUnknownKindsAreReported)
{
    TemporaryDataFolder data;
    Logger logger("Verdanta_Missing", kLogFileSizeLimit, 4);
    // Fields of the time and text kinds built with no value. Each must empty the target cell and
    // log an Error ending in the kind's own phrase.
    const std::pair<FieldValue, const char*> cases[] = {
        {FieldValue(std::in_place_index<7>, TimestampField{}), "could not decode date"},
        {FieldValue(std::in_place_index<8>, NarrowTextField{}), "could not decode string"},
        {FieldValue(std::in_place_index<10>, AnsiTextField{}), "could not decode astring"},
        {FieldValue(std::in_place_index<11>, WideTextField{}), "could not decode wstring"},
    };
    for (const auto& [value, ending] : cases) {
        ValueVector vector(3);
        vector.SetFloat(2, 1.0f);
        // Field index 5 appears only in the message, since the value itself is passed in.
        WriteFieldValueToVector(logger, value, 5, vector, 2, true);
        EXPECT_EQ(vector.TypeAt(2), ValueType::Empty);
    }
    const std::vector<LogEntry> entries = ReadLogEntries(logger.Path());
    ASSERT_EQ(entries.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].level, "Error");
        EXPECT_EQ(entries[i].message,
                  std::string("Write value from field index 5 to vector index 2, ") + cases[i].second);
    }
    // An unpaired surrogate is dropped; a pair becomes one code point.
    EXPECT_EQ(WideToUtf8(u"a\xD800" "b\xDC00" "c"), "abc");
    // A surrogate pair followed by a two-byte character: the pair becomes one four-byte sequence.
    EXPECT_EQ(WideToUtf8(u"\xD83D\xDE00\x00E9"), "\xF0\x9F\x98\x80\xC3\xA9");
    // Leading spaces are skipped and parsing stops at the first character that is not part of a
    // number, so -7.5e1 gives -75. Text with no number gives 0.
    EXPECT_EQ(FieldAsFloat(FieldValue(std::in_place_index<11>, WideTextField{u"  -7.5e1xyz"})), -75.0f);
    EXPECT_EQ(FieldAsFloat(FieldValue(std::in_place_index<8>, NarrowTextField{"abc"})), 0.0f);
}

}  // namespace

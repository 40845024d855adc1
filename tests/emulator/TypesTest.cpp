// Types and conversions: the column types the driver reports (the server's
// types for the adapter's statements, declared types for tables a test
// creates), SQLGetData conversions with truncation and SQL_NO_DATA, and
// block fetches into bound row arrays.
#include "EmulatorSite.h"
#include "OdbcTestClient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sqlucode.h>

namespace emulator_test {
namespace {

const char* const kCreateKinds =
    "CREATE TABLE KINDS (b BIT, ti TINYINT, si SMALLINT, i INTEGER, bi BIGINT, r REAL, f FLOAT, d DOUBLE, "
    "dt DATE, tm TIME, ts TIMESTAMP, c CHAR(4), vc VARCHAR(20), dec DECIMAL(10,3), num NUMERIC(8,2), "
    "bin BINARY(4), vb VARBINARY(16), nc NCHAR(3), nvc NVARCHAR(12), n INTEGER);"
    "INSERT INTO KINDS VALUES (1, 100, -200, 123456, 9007199254740993, 1.25, 2.5, 3.75, '2024-03-01', "
    "'08:15:30', '2024-03-01 08:15:30.25', 'ab', 'h\xC3\xA9llo \xF0\x9F\x98\x80', '12.345', '99.50', X'DEADBEEF', "
    "X'00FF', 'xyz', 'Gr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x98\x80', NULL);";

// Suite-level setup runs once for every test in the suite. The three data sources stay registered
// until the suite ends.
class Types : public ::testing::Test {
protected:
    // EmuTypes and EmuBadRow are built on separate database files. The UPDATE in the bad-row test
    // therefore changes only badrow.db, and the rows the EmuTypes tests expect stay as they are.
    static void SetUpTestSuite() {
        EmulatorSite& site = EmulatorSite::Create();
        site.Register({{"EmuTypes", site.MakeSmallDatabase("types.db"), ""},
                       {"EmuKinds", site.MakeDatabase("kinds.db", kCreateKinds), ""},
                       {"EmuBadRow", site.MakeSmallDatabase("badrow.db"), ""}});
    }
    // Destroy runs after the last test of the suite, so each test can still open any of the three
    // sources.
    static void TearDownTestSuite() { EmulatorSite::Destroy(); }
};

// The four SQLDescribeCol outputs the tests compare. SQLDescribeCol also returns a nullable flag,
// but it is not kept.
struct DescribedColumn {
    std::string name;
    SQLSMALLINT type;
    SQLULEN size;
    SQLSMALLINT digits;
};

// Reads the column count, then calls SQLDescribeCol once per column. Return codes are not checked:
// if the count call fails, count stays 0 and the result is empty, which the callers' size
// assertions report.
std::vector<DescribedColumn> Describe(OdbcStatement& statement) {
    SQLSMALLINT count = 0;
    SQLNumResultCols(statement.Handle(), &count);
    std::vector<DescribedColumn> columns;
    // ODBC numbers result columns from 1, so the loop runs 1..count inclusive.
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        SQLCHAR name[128];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(statement.Handle(), c, name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
        // The name is taken as a NUL-terminated string; nameLength is not used.
        columns.push_back({reinterpret_cast<char*>(name), type, size, digits});
    }
    return columns;
}

// ---------------------------------------------------------------------------
// Types of the server's answers.

struct ServerTypesCase {
    // The statement text, sent unchanged through ExecDirect.
    const char* sql;
    // Expected column name and SQL type, in result order. An unaliased function call is named by
    // its own text, for example "N_PARAM('T1')"; an AS alias replaces it.
    std::vector<std::pair<std::string, SQLSMALLINT>> columns;
};

// Each query shape gets its own statement. The reported names and SQL types must match the
// server's function and column types, whatever values the rows hold.
TEST_F(Types, AdapterStatementsReportTheServerTypes) {
    const ServerTypesCase cases[] = {
        {"SELECT TOP 1 TIME,N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' AND "
         "TIME<='2024-03-01 08:00:00' ORDER BY TIME DESC;",
         {{"TIME", SQL_TYPE_TIMESTAMP}, {"N_PARAM('T1')", SQL_DOUBLE}, {"N_PARAM('T2')", SQL_DOUBLE}}},
        // All values NULL: the type still comes from the function, not the data.
        {"SELECT N_PARAM('Titer') FROM AG_D_DATA WHERE AG_PATH='P1' AND PS_NAME='B2' AND PARAMETER='Titer';",
         {{"N_PARAM('Titer')", SQL_DOUBLE}}},
        {"SELECT PS_NAME AS BATCH_ID, d_param('Parameter Set Date') AS 'Start_Time', d_param('Batch End') AS "
         "'End_Time' from AG_D_DATA where AG_PATH='P1' and PS_NAME='B2';",
         {{"BATCH_ID", SQL_VARCHAR}, {"Start_Time", SQL_TYPE_TIMESTAMP}, {"End_Time", SQL_TYPE_TIMESTAMP}}},
        {"SELECT TOP 1 a.DATE_VALUE, b.TEXT_VALUE FROM SCHEMA.OAUSER.AG_D_DATA a, SCHEMA.OAUSER.AG_D_DATA b WHERE "
         "a.AG_PATH='P1' AND b.PARAMETER='Operator' AND a.AG_PATH=b.AG_PATH AND a.PS_NAME=b.PS_NAME AND "
         "a.DATE_VALUE<='2024-03-01 08:04:00' ORDER BY a.DATE_VALUE DESC;",
         {{"DATE_VALUE", SQL_TYPE_TIMESTAMP}, {"TEXT_VALUE", SQL_VARCHAR}}},
        {"SELECT AVG(NUMBER_VALUE) FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='P1') AND (PARAMETER='R1') AND "
         "PS_NAME='B1' GROUP BY replicate_id('Sample') ORDER BY cast(replicate_id('Sample') as int);",
         {{"AVG(NUMBER_VALUE)", SQL_DOUBLE}}},
        {"SELECT AG_R_DATA.NUMBER_VALUE FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='P1') AND (PARAMETER='R1') AND "
         "PS_NAME='B1';",
         {{"NUMBER_VALUE", SQL_DOUBLE}}},
        {"SELECT AG_PATH FROM AG_MANIFEST WHERE IS_VALID=1 and IS_SHARED=1;", {{"AG_PATH", SQL_VARCHAR}}},
    };
    OdbcConnection connection;
    connection.Open("DSN=EmuTypes");
    for (const ServerTypesCase& c : cases) {
        // A new statement per case, so no earlier result set is still open on the handle when the
        // next ExecDirect runs.
        OdbcStatement statement(connection);
        ASSERT_TRUE(SQL_SUCCEEDED(statement.ExecDirect(c.sql))) << statement.Diagnostic();
        const auto columns = Describe(statement);
        ASSERT_EQ(columns.size(), c.columns.size()) << c.sql;
        for (size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].name, c.columns[i].first) << c.sql;
            EXPECT_EQ(columns[i].type, c.columns[i].second) << c.sql << " column " << i + 1;
        }
    }
}

// ---------------------------------------------------------------------------
// Declared types of tables a test creates.

TEST_F(Types, DeclaredTypesMapToOdbcTypes) {
    // The size column is the ODBC column size: decimal precision for numbers (3 for TINYINT, 19
    // for BIGINT, 7 for REAL, 15 for FLOAT and DOUBLE), the declared length for character and
    // binary columns, and 10/8/19 for the date, time and timestamp text forms. Digits is the
    // declared scale, so DECIMAL(10,3) gives 10 and 3. The timestamp reports 19 and 0 even though
    // the stored value has a fraction.
    const DescribedColumn expected[] = {
        {"b", SQL_BIT, 1, 0},          {"ti", SQL_TINYINT, 3, 0},        {"si", SQL_SMALLINT, 5, 0},
        {"i", SQL_INTEGER, 10, 0},     {"bi", SQL_BIGINT, 19, 0},        {"r", SQL_REAL, 7, 0},
        {"f", SQL_FLOAT, 15, 0},       {"d", SQL_DOUBLE, 15, 0},         {"dt", SQL_TYPE_DATE, 10, 0},
        {"tm", SQL_TYPE_TIME, 8, 0},   {"ts", SQL_TYPE_TIMESTAMP, 19, 0}, {"c", SQL_CHAR, 4, 0},
        {"vc", SQL_VARCHAR, 20, 0},    {"dec", SQL_DECIMAL, 10, 3},      {"num", SQL_NUMERIC, 8, 2},
        {"bin", SQL_BINARY, 4, 0},     {"vb", SQL_VARBINARY, 16, 0},     {"nc", SQL_WCHAR, 3, 0},
        {"nvc", SQL_WVARCHAR, 12, 0},  {"n", SQL_INTEGER, 10, 0},
    };
    OdbcConnection connection;
    connection.Open("DSN=EmuKinds");
    OdbcStatement statement(connection);
    ASSERT_TRUE(SQL_SUCCEEDED(statement.ExecDirect("SELECT * FROM KINDS"))) << statement.Diagnostic();
    const auto columns = Describe(statement);
    // Asserted rather than expected, so the loop never indexes past the end of expected.
    ASSERT_EQ(columns.size(), std::size(expected));
    for (size_t i = 0; i < columns.size(); ++i) {
        // Tags every failure in this iteration with the column name, so one failed comparison is
        // not confused with another.
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(columns[i].name, expected[i].name);
        EXPECT_EQ(columns[i].type, expected[i].type);
        EXPECT_EQ(columns[i].size, expected[i].size);
        EXPECT_EQ(columns[i].digits, expected[i].digits);
    }
}

// ---------------------------------------------------------------------------
// SQLGetData conversions.

// Fetches the KINDS row and reads one column as one C type; renders the
// value as text so cases fit in a table.
class KindsRow {
public:
    // Opens its own connection, runs a SELECT with the columns in a fixed order, and fetches its
    // single row, so Get can call SQLGetData at once. The checks are EXPECT rather than ASSERT
    // because gtest's ASSERT macros cannot be used in a constructor. A failure here is recorded,
    // and the later Get calls then report errors.
    KindsRow() {
        connection_.Open("DSN=EmuKinds");
        statement_ = std::make_unique<OdbcStatement>(connection_);
        EXPECT_TRUE(SQL_SUCCEEDED(statement_->ExecDirect(
            "SELECT b, ti, si, i, bi, r, f, d, dt, tm, ts, c, vc, dec, num, bin, vb, nc, nvc, n FROM KINDS")));
        EXPECT_EQ(SQLFetch(statement_->Handle()), SQL_SUCCESS);
    }

    // Maps a column name to its 1-based ordinal in the constructor's SELECT list; the two lists
    // must stay in the same order. Example: "vc" is at index 12, so it returns 13. An unknown name
    // records a failure and returns 1, so the caller still makes a valid call.
    static SQLUSMALLINT Column(const std::string& name) {
        static const char* const names[] = {"b",  "ti", "si", "i", "bi",  "r",   "f",   "d",  "dt",  "tm",
                                            "ts", "c",  "vc", "dec", "num", "bin", "vb", "nc", "nvc", "n"};
        for (SQLUSMALLINT i = 0; i < std::size(names); ++i) {
            if (name == names[i]) return i + 1;
        }
        ADD_FAILURE() << "no column " << name;
        return 1;
    }

    // Returns the rendered value, or "ERROR <state>".
    std::string Get(const std::string& column, SQLSMALLINT cType, std::string* state = nullptr) {
        // 256 bytes covers every value in the KINDS row. The alignment gives the driver a suitably
        // aligned target for structs such as SQL_TIMESTAMP_STRUCT.
        alignas(16) unsigned char buffer[256];
        // Filling with 0xAB makes any byte the driver did not write non-zero, so a zero seen in
        // the result came from the driver.
        std::memset(buffer, 0xAB, sizeof buffer);
        SQLLEN indicator = 0;
        // Passes the whole buffer length. For fixed-size C types ODBC ignores the length, and the
        // driver writes only the size of the type.
        const SQLRETURN rc = SQLGetData(statement_->Handle(), Column(column), cType, buffer, sizeof buffer, &indicator);
        // Records the SQLSTATE of the first diagnostic record, or "" when the call left none. This
        // covers warnings returned with a succeeding call, such as 01S07, as well as errors.
        if (state) {
            const auto records = ReadDiagnostics(SQL_HANDLE_STMT, statement_->Handle());
            *state = records.empty() ? "" : records[0].state;
        }
        // On failure, returns "ERROR " plus the first five characters of the first diagnostic,
        // which is the SQLSTATE. Example: an invalid cast gives "ERROR 22018".
        if (!SQL_SUCCEEDED(rc)) return "ERROR " + FirstDiagnostic(SQL_HANDLE_STMT, statement_->Handle()).substr(0, 5);
        // A NULL value is reported before rendering, so the buffer, still holding the 0xAB fill,
        // is never read.
        if (indicator == SQL_NULL_DATA) return "NULL";
        // With SQL_C_DEFAULT the driver chooses the C type. DefaultOf supplies the layout the test
        // expects that choice to have, so Render decodes the bytes correctly.
        return Render(cType == SQL_C_DEFAULT ? DefaultOf(column) : cType, buffer, indicator);
    }

    SQLHSTMT Handle() const { return statement_->Handle(); }

private:
    // The test's expectation of the driver's default C type for the columns used in the
    // SQL_C_DEFAULT cases; any other column is read as SQL_C_CHAR. If the driver chooses
    // differently, those cases render the bytes under the wrong layout and fail. Example: "nvc"
    // gives SQL_C_WCHAR, which renders as UTF-16 units.
    static SQLSMALLINT DefaultOf(const std::string& column) {
        if (column == "i") return SQL_C_SLONG;
        if (column == "d") return SQL_C_DOUBLE;
        if (column == "ts") return SQL_C_TYPE_TIMESTAMP;
        if (column == "bin") return SQL_C_BINARY;
        if (column == "nvc") return SQL_C_WCHAR;
        return SQL_C_CHAR;
    }

    // Turns the raw bytes into comparable text according to the C type. Each case uses memcpy into
    // a local variable, so it does not depend on the buffer's alignment. For SQL_C_WCHAR and
    // SQL_C_BINARY the indicator is the byte length.
    static std::string Render(SQLSMALLINT cType, const unsigned char* b, SQLLEN indicator) {
        char text[128];
        switch (cType) {
        // Relies on the NUL terminator the driver writes after character data.
        case SQL_C_CHAR: return reinterpret_cast<const char*>(b);
        case SQL_C_WCHAR: {
            std::string units;
            // indicator / 2 UTF-16 units, each printed as four hex digits and separated by spaces.
            // A surrogate pair appears as two units, for example "D83D DE00".
            for (SQLLEN i = 0; i < indicator / 2; ++i) {
                char16_t u;
                std::memcpy(&u, b + 2 * i, 2);
                std::snprintf(text, sizeof text, "%s%04X", i ? " " : "", static_cast<unsigned>(u));
                units += text;
            }
            return units;
        }
        // Binary data is printed as uppercase hex with no separators, indicator bytes long; the
        // value bytes X'DEADBEEF' become "DEADBEEF".
        case SQL_C_BINARY: {
            std::string hex;
            for (SQLLEN i = 0; i < indicator; ++i) {
                std::snprintf(text, sizeof text, "%02X", b[i]);
                hex += text;
            }
            return hex;
        }
        // %.17g prints enough digits to identify the double exactly. That is why DECIMAL 12.345
        // read as a double shows as 12.345000000000001.
        case SQL_C_DOUBLE: { double v; std::memcpy(&v, b, sizeof v); std::snprintf(text, sizeof text, "%.17g", v); return text; }
        // %.9g does the same for a float, so 1.25, which is exact in binary, prints as "1.25".
        case SQL_C_FLOAT: { float v; std::memcpy(&v, b, sizeof v); std::snprintf(text, sizeof text, "%.9g", v); return text; }
        case SQL_C_SLONG: { SQLINTEGER v; std::memcpy(&v, b, sizeof v); return std::to_string(v); }
        case SQL_C_SSHORT: { SQLSMALLINT v; std::memcpy(&v, b, sizeof v); return std::to_string(v); }
        case SQL_C_UTINYINT: return std::to_string(b[0]);
        case SQL_C_STINYINT: return std::to_string(static_cast<signed char>(b[0]));
        case SQL_C_BIT: return std::to_string(b[0]);
        case SQL_C_SBIGINT: { SQLBIGINT v; std::memcpy(&v, b, sizeof v); return std::to_string(v); }
        case SQL_C_UBIGINT: { SQLUBIGINT v; std::memcpy(&v, b, sizeof v); return std::to_string(v); }
        case SQL_C_TYPE_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT t;
            std::memcpy(&t, b, sizeof t);
            // fraction is in nanoseconds and is printed with nine digits: 30.25 seconds gives
            // second 30 and fraction 250000000.
            std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%09u", t.year, t.month, t.day, t.hour,
                          t.minute, t.second, static_cast<unsigned>(t.fraction));
            return text;
        }
        // Any other C type yields "unrendered", so an unexpected type shows up in the failure
        // message instead of misread bytes.
        default: return "unrendered";
        }
    }

    // connection_ is declared before statement_. Members are destroyed in reverse order, so the
    // statement is freed before its connection closes.
    OdbcConnection connection_;
    std::unique_ptr<OdbcStatement> statement_;
};

struct ConversionCase {
    const char* column;
    SQLSMALLINT cType;
    const char* expected;
    // SQLSTATE of the first diagnostic; "" means the call left no record.
    const char* state;  // SQLSTATE of the first diagnostic, "" for none
};

// Each case builds a new KindsRow. SQLGetData delivers a column's data only once per fetched row
// (see FixedSizeDataIsDeliveredOnce), and the cases read the same columns several times as
// different C types.
TEST_F(Types, GetDataConvertsEachColumnToTheRequestedCType) {
    // Warning and error cases: FLOAT 2.5 read as SQL_C_SLONG gives 2 with 01S07 (fractional
    // truncation). BIGINT 9007199254740993 as SQL_C_SSHORT and SMALLINT -200 as SQL_C_UTINYINT are
    // out of range (22003). Text or timestamp read as a number is an invalid cast (22018). DOUBLE
    // to timestamp and VARBINARY to DOUBLE are conversions ODBC does not allow (07006).
    const ConversionCase cases[] = {
        {"b", SQL_C_BIT, "1", ""},
        {"ti", SQL_C_UTINYINT, "100", ""},
        {"si", SQL_C_SSHORT, "-200", ""},
        {"i", SQL_C_SLONG, "123456", ""},
        {"bi", SQL_C_SBIGINT, "9007199254740993", ""},
        {"r", SQL_C_FLOAT, "1.25", ""},
        {"d", SQL_C_DOUBLE, "3.75", ""},
        {"i", SQL_C_DOUBLE, "123456", ""},
        {"dec", SQL_C_CHAR, "12.345", ""},
        {"dec", SQL_C_DOUBLE, "12.345000000000001", ""},
        {"num", SQL_C_CHAR, "99.5", ""},  // NUMERIC affinity stores 99.50 as a number
        {"d", SQL_C_CHAR, "3.75", ""},
        {"bi", SQL_C_CHAR, "9007199254740993", ""},
        {"ts", SQL_C_CHAR, "2024-03-01 08:15:30.25", ""},
        {"ts", SQL_C_TYPE_TIMESTAMP, "2024-03-01 08:15:30.250000000", ""},
        {"dt", SQL_C_TYPE_TIMESTAMP, "2024-03-01 00:00:00.000000000", ""},
        {"vc", SQL_C_CHAR, "h\xC3\xA9llo \xF0\x9F\x98\x80", ""},
        {"vc", SQL_C_WCHAR, "0068 00E9 006C 006C 006F 0020 D83D DE00", ""},
        {"nvc", SQL_C_WCHAR, "0047 0072 00FC 00DF 0065 0020 D83D DE00", ""},
        {"bin", SQL_C_BINARY, "DEADBEEF", ""},
        {"bin", SQL_C_CHAR, "DEADBEEF", ""},
        {"vc", SQL_C_BINARY, "68C3A96C6C6F20F09F9880", ""},
        {"i", SQL_C_DEFAULT, "123456", ""},
        {"d", SQL_C_DEFAULT, "3.75", ""},
        {"ts", SQL_C_DEFAULT, "2024-03-01 08:15:30.250000000", ""},
        {"nvc", SQL_C_DEFAULT, "0047 0072 00FC 00DF 0065 0020 D83D DE00", ""},
        {"bin", SQL_C_DEFAULT, "DEADBEEF", ""},
        {"n", SQL_C_DOUBLE, "NULL", ""},
        {"n", SQL_C_CHAR, "NULL", ""},
        // Warnings and errors.
        {"f", SQL_C_SLONG, "2", "01S07"},
        {"vc", SQL_C_SLONG, "ERROR 22018", "22018"},
        {"ts", SQL_C_DOUBLE, "ERROR 22018", "22018"},
        {"bi", SQL_C_SSHORT, "ERROR 22003", "22003"},
        {"si", SQL_C_UTINYINT, "ERROR 22003", "22003"},
        {"d", SQL_C_TYPE_TIMESTAMP, "ERROR 07006", "07006"},
        {"vb", SQL_C_DOUBLE, "ERROR 07006", "07006"},
    };
    for (const ConversionCase& c : cases) {
        // Labels each case by its column and numeric C type, because the same column appears in
        // several cases.
        SCOPED_TRACE(std::string(c.column) + " as C type " + std::to_string(c.cType));
        KindsRow row;
        std::string state;
        EXPECT_EQ(row.Get(c.column, c.cType, &state), c.expected);
        EXPECT_EQ(state, c.state);
    }
}

TEST_F(Types, CharDataComesInPiecesThenNoData) {
    KindsRow row;
    // "héllo 😀" is 11 bytes of UTF-8; a 5-byte buffer takes 4 and a NUL.
    const struct {
        SQLRETURN rc;
        SQLLEN indicator;
        const char* text;
    } pieces[] = {{SQL_SUCCESS_WITH_INFO, 11, "h\xC3\xA9l"}, {SQL_SUCCESS_WITH_INFO, 7, "lo \xF0"},
                  {SQL_SUCCESS, 3, "\x9F\x98\x80"}};
    // Each call returns the next piece. The indicator holds the bytes still remaining before that
    // call: 11, then 7, then 3. A piece that does not fit returns SQL_SUCCESS_WITH_INFO with
    // 01004. The second piece ends partway through a multi-byte UTF-8 sequence, because SQL_C_CHAR
    // pieces are cut by bytes.
    for (const auto& piece : pieces) {
        char buffer[5];
        SQLLEN indicator = 0;
        EXPECT_EQ(SQLGetData(row.Handle(), KindsRow::Column("vc"), SQL_C_CHAR, buffer, sizeof buffer, &indicator), piece.rc);
        EXPECT_EQ(indicator, piece.indicator);
        EXPECT_STREQ(buffer, piece.text);
        if (piece.rc == SQL_SUCCESS_WITH_INFO) {
            EXPECT_EQ(FirstDiagnostic(SQL_HANDLE_STMT, row.Handle()).substr(0, 5), "01004");
        }
    }
    char buffer[5];
    SQLLEN indicator = 0;
    // Once the last piece has been returned, a further call on the same column returns
    // SQL_NO_DATA.
    EXPECT_EQ(SQLGetData(row.Handle(), KindsRow::Column("vc"), SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_NO_DATA);
}

TEST_F(Types, WideDataNeverSplitsASurrogatePair) {
    KindsRow row;
    // "Grüße 😀" is 8 UTF-16 units; a 16-byte buffer holds 7 units and a NUL,
    // which would end on D83D: the first piece stops before the pair.
    std::u16string whole;
    std::vector<SQLLEN> indicators;
    // Capped at 10 calls, so a driver that never returns SQL_NO_DATA cannot make the test loop
    // forever.
    for (int call = 0; call < 10; ++call) {
        char16_t buffer[8];
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(row.Handle(), KindsRow::Column("nvc"), SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) break;
        ASSERT_TRUE(SQL_SUCCEEDED(rc));
        indicators.push_back(indicator);
        // Appending relies on the terminator the driver writes after each piece.
        whole += buffer;
        // The call that returns SQL_SUCCESS carries the last piece, the surrogate pair. The
        // earlier piece is the six units before it.
        EXPECT_EQ(std::u16string(buffer), rc == SQL_SUCCESS ? u"\U0001F600" : u"Gr\u00FC\u00DFe ");
    }
    EXPECT_EQ(whole, u"Gr\u00FC\u00DFe \U0001F600");
    // The first call reports 16 bytes remaining, all 8 units. The second reports 4 bytes, the two
    // units of the pair. The third call ends the loop with SQL_NO_DATA.
    EXPECT_EQ(indicators, (std::vector<SQLLEN>{16, 4}));
}

TEST_F(Types, FixedSizeDataIsDeliveredOnce) {
    KindsRow row;
    double value = 0;
    SQLLEN indicator = 0;
    // The buffer length of 0 is ignored because SQL_C_DOUBLE is fixed-size.
    EXPECT_EQ(SQLGetData(row.Handle(), KindsRow::Column("d"), SQL_C_DOUBLE, &value, 0, &indicator), SQL_SUCCESS);
    EXPECT_EQ(value, 3.75);
    // A fixed-size value counts as delivered after one call, so reading it again returns
    // SQL_NO_DATA.
    EXPECT_EQ(SQLGetData(row.Handle(), KindsRow::Column("d"), SQL_C_DOUBLE, &value, 0, &indicator), SQL_NO_DATA);
    // A NULL counts as delivered in the same way: SQL_NULL_DATA on the first call, SQL_NO_DATA on
    // the second.
    EXPECT_EQ(SQLGetData(row.Handle(), KindsRow::Column("n"), SQL_C_DOUBLE, &value, 0, &indicator), SQL_SUCCESS);
    EXPECT_EQ(indicator, SQL_NULL_DATA);
    EXPECT_EQ(SQLGetData(row.Handle(), KindsRow::Column("n"), SQL_C_DOUBLE, &value, 0, &indicator), SQL_NO_DATA);
}

TEST_F(Types, NullWithoutIndicatorIsAnError) {
    KindsRow row;
    double value = 0;
    // With no indicator pointer, a NULL has nowhere to be reported, so the call fails with 22002.
    EXPECT_EQ(SQLGetData(row.Handle(), KindsRow::Column("n"), SQL_C_DOUBLE, &value, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(FirstDiagnostic(SQL_HANDLE_STMT, row.Handle()).substr(0, 5), "22002");
}

// ---------------------------------------------------------------------------
// Block fetches.

const char* const kRange =
    "SELECT TIME,N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' AND "
    "TIME<='2024-03-01 08:06:00' AND TIME>'2024-03-01 08:02:30' ORDER BY TIME ASC;";

// Uses column-wise binding, the default: each column is bound to its own array of kRows elements.
// The range returns four rows, 08:03 through 08:06, so the first fetch fills three slots and the
// second fills one.
TEST_F(Types, ColumnWiseRowArrays) {
    OdbcConnection connection;
    connection.Open("DSN=EmuTypes");
    OdbcStatement statement(connection);
    SQLHSTMT h = statement.Handle();
    constexpr SQLULEN kRows = 3;
    char times[kRows][20];
    SQLLEN timeInd[kRows], t1Ind[kRows], t2Ind[kRows];
    double t1[kRows], t2[kRows];
    SQLULEN fetched = 0;
    SQLUSMALLINT status[kRows];
    // ODBC passes integer attribute values in the pointer argument, hence the cast of kRows.
    ASSERT_EQ(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0), SQL_SUCCESS);
    SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, status, 0);
    ASSERT_TRUE(SQL_SUCCEEDED(statement.ExecDirect(kRange))) << statement.Diagnostic();
    // Binding after execution is valid; the bindings take effect at the next fetch. Each 20-byte
    // slot holds the 19-character timestamp text and its NUL.
    SQLBindCol(h, 1, SQL_C_CHAR, times, sizeof times[0], timeInd);
    SQLBindCol(h, 2, SQL_C_DOUBLE, t1, sizeof t1[0], t1Ind);
    SQLBindCol(h, 3, SQL_C_DOUBLE, t2, sizeof t2[0], t2Ind);

    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
    EXPECT_EQ(fetched, 3u);
    EXPECT_STREQ(times[0], "2024-03-01 08:03:00");
    EXPECT_STREQ(times[2], "2024-03-01 08:05:00");
    EXPECT_EQ(t1[1], 5.5);
    EXPECT_EQ(t2[2], 60.0);
    EXPECT_EQ(std::vector<SQLUSMALLINT>(status, status + kRows),
              (std::vector<SQLUSMALLINT>{SQL_ROW_SUCCESS, SQL_ROW_SUCCESS, SQL_ROW_SUCCESS}));

    // The second block has one row. The status array marks slots 1 and 2 as SQL_ROW_NOROW, and
    // fetched reports 1.
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
    EXPECT_EQ(fetched, 1u);
    EXPECT_STREQ(times[0], "2024-03-01 08:06:00");
    // T1 is NULL at 08:06, which shows only in the indicator. T2 in the same row still has its
    // value.
    EXPECT_EQ(t1Ind[0], SQL_NULL_DATA);
    EXPECT_EQ(t2[0], 70.0);
    EXPECT_EQ(std::vector<SQLUSMALLINT>(status, status + kRows),
              (std::vector<SQLUSMALLINT>{SQL_ROW_SUCCESS, SQL_ROW_NOROW, SQL_ROW_NOROW}));

    // After the short block no rows remain, so the next fetch returns SQL_NO_DATA.
    EXPECT_EQ(SQLFetch(h), SQL_NO_DATA);
}

// SQL_ATTR_ROW_BIND_TYPE = sizeof(Record) selects row-wise binding. The driver finds row k's field
// at the address bound for records[0] plus k * sizeof(Record). This is why only records[0] member
// addresses are bound.
TEST_F(Types, RowWiseRowArraysAndTruncatedBoundText) {
    OdbcConnection connection;
    connection.Open("DSN=EmuTypes");
    OdbcStatement statement(connection);
    SQLHSTMT h = statement.Handle();
    struct Record {
        SQL_TIMESTAMP_STRUCT time;
        SQLLEN timeInd;
        char t2[3];  // "40" fits, "100" would not; 8.5-style values truncate
        SQLLEN t2Ind;
    } records[2];
    SQLULEN fetched = 0;
    SQLUSMALLINT status[2];
    SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(2), 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(Record)), 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, status, 0);
    // The range after 08:02 and up to 08:04 selects two rows, 08:03 and 08:04. Their N_PARAM('T1')
    // value goes into the t2 field.
    ASSERT_TRUE(SQL_SUCCEEDED(statement.ExecDirect(
        "SELECT TIME, N_PARAM('T1') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T1' AND "
        "TIME<='2024-03-01 08:04:00' AND TIME>'2024-03-01 08:02:00' ORDER BY TIME ASC;")));
    SQLBindCol(h, 1, SQL_C_TYPE_TIMESTAMP, &records[0].time, sizeof records[0].time, &records[0].timeInd);
    SQLBindCol(h, 2, SQL_C_CHAR, records[0].t2, sizeof records[0].t2, &records[0].t2Ind);

    // 4.5 and 5.5 are three characters: both truncate to two.
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(FirstDiagnostic(SQL_HANDLE_STMT, h).substr(0, 5), "01004");
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(records[0].time.minute, 3);
    EXPECT_EQ(records[1].time.minute, 4);
    EXPECT_STREQ(records[0].t2, "4.");
    // The indicator gives the full length of the value, 3, even though only two characters and the
    // NUL were stored.
    EXPECT_EQ(records[0].t2Ind, 3);
    EXPECT_STREQ(records[1].t2, "5.");
    // Each truncated row carries the warning in its own status, as well as in the fetch's
    // SQL_SUCCESS_WITH_INFO return.
    EXPECT_EQ(status[0], SQL_ROW_SUCCESS_WITH_INFO);
    EXPECT_EQ(status[1], SQL_ROW_SUCCESS_WITH_INFO);
}

// A value the server holds but cannot give as a number ('n/a' in
// NUMBER_VALUE): in a block only its row is marked as an error, with a record
// that names the row, and the rows around it arrive; read row by row,
// SQLGetData fails for that field.
TEST_F(Types, AFieldThatCannotBeConvertedFailsOnlyItsRow) {
    OdbcConnection connection;
    connection.Open("DSN=EmuBadRow");
    // A temporary statement replaces the T1 value at 08:04 with text that cannot be read as a
    // number. The first kRange block contains this row in its middle slot.
    ASSERT_EQ(OdbcStatement(connection).ExecDirect("UPDATE AG_C_DATA SET NUMBER_VALUE='n/a' WHERE AG_PATH='P1' AND "
                                                   "PARAMETER='T1' AND TIME='2024-03-01 08:04:00'"),
              SQL_SUCCESS);

    OdbcStatement block(connection);
    SQLHSTMT h = block.Handle();
    constexpr SQLULEN kRows = 3;
    double t1[kRows] = {};
    SQLLEN t1Ind[kRows];
    SQLULEN fetched = 0;
    SQLUSMALLINT status[kRows];
    SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, status, 0);
    ASSERT_TRUE(SQL_SUCCEEDED(block.ExecDirect(kRange))) << block.Diagnostic();
    // Only column 2 is bound, so the conversion of T1 is the only one that can fail.
    SQLBindCol(h, 2, SQL_C_DOUBLE, t1, sizeof t1[0], t1Ind);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(fetched, 3u);
    EXPECT_EQ(std::vector<SQLUSMALLINT>(status, status + kRows),
              (std::vector<SQLUSMALLINT>{SQL_ROW_SUCCESS, SQL_ROW_ERROR, SQL_ROW_SUCCESS}));
    EXPECT_EQ(t1[0], 4.5);
    EXPECT_EQ(t1[2], 6.5);
    SQLCHAR state[6] = {};
    // The first diagnostic record belongs to the failing row. SQL_DIAG_ROW_NUMBER counts rows from
    // 1 within the row set, so the middle row is 2.
    SQLGetDiagRec(SQL_HANDLE_STMT, h, 1, state, nullptr, nullptr, 0, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(state), "22018");
    SQLLEN row = 0;
    SQLGetDiagField(SQL_HANDLE_STMT, h, 1, SQL_DIAG_ROW_NUMBER, &row, 0, nullptr);
    EXPECT_EQ(row, 2);

    OdbcStatement single(connection);
    ASSERT_TRUE(SQL_SUCCEEDED(single.ExecDirect(kRange))) << single.Diagnostic();
    std::vector<SQLRETURN> results;
    // Row by row over the same four rows. A failed SQLGetData does not stop the loop; the next
    // SQLFetch still moves on. The 08:06 row has a NULL T1, which returns SQL_SUCCESS with
    // SQL_NULL_DATA.
    while (SQL_SUCCEEDED(SQLFetch(single.Handle()))) {
        double value = 0;
        SQLLEN indicator = 0;
        results.push_back(SQLGetData(single.Handle(), 2, SQL_C_DOUBLE, &value, 0, &indicator));
        if (results.back() == SQL_ERROR) {
            EXPECT_EQ(single.Diagnostic().substr(0, 5), "22018");
        }
    }
    EXPECT_EQ(results, (std::vector<SQLRETURN>{SQL_SUCCESS, SQL_ERROR, SQL_SUCCESS, SQL_SUCCESS}));
}

}  // namespace
}  // namespace emulator_test

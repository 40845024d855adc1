// A historical read longer than one fetch block whose stored value the
// driver cannot give as a number ('n/a' in NUMBER_VALUE of a double tag),
// seen from a host: the read answers 1 and names the driver's error, never 0
// with the value of another row in the bad row's place.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HostTest.h"

namespace {

using namespace tessel::testing;
using ::testing::Contains;
using ::testing::HasSubstr;

constexpr uint32_t kPoints = 1100;

class BadRow : public HostTest {
protected:
    void SetUp() override
    {
        // Path L1, one double tag V sampled every minute from 08:00 with the
        // values 0, 1, 2, ...
        BrowseSite::Execute("Faults", "DELETE FROM AG_MANIFEST; DELETE FROM AG_PARAMETER_PROPERTIES; "
                                      "DELETE FROM AG_C_DATA; DELETE FROM EMULATOR_FAULTS;"
                                      "INSERT INTO AG_MANIFEST VALUES ('L1', 1, 1);"
                                      "INSERT INTO AG_PARAMETER_PROPERTIES VALUES ('L1', 'V', 'double', 'C', 'G1');"
                                      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                          std::to_string(kPoints - 1) +
                                          ") INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE) "
                                          "SELECT 'L1', 'V', datetime(" +
                                          std::to_string(k0800) + " + 60 * i, 'unixepoch'), i FROM n;");
    }

    // The grid read of V at 08:00, 08:01, ...: its status and the values.
    tessel2_status Read(std::vector<Cell>& values)
    {
        const tessel2_connection connection = Open("Rows", "Faults");
        const tessel2_tag tag = TagOf(connection, "L1", "V");
        std::vector<tessel2_vector> rows(kPoints);
        const tessel2_status status = readHistoricalEx(connection, &tag, 1, k0800, 60, kPoints, rows.data());
        values.clear();
        if (status == TESSEL2_OK) {
            for (tessel2_vector row : rows) {
                values.push_back(TakeCells(row).at(0));
            }
        }
        return status;
    }
};

TEST_F(BadRow, AValueTheDriverCannotConvertFailsTheReadInsteadOfRepeatingAnother)
{
    EMULATOR_ONLY_TEST("fault switches");
    std::vector<Cell> values;
    ASSERT_EQ(Read(values), TESSEL2_OK);
    ASSERT_EQ(values.size(), kPoints);
    for (uint32_t i : {0u, 1023u, 1024u, 1025u, 1079u, kPoints - 1}) {
        EXPECT_EQ(values[i], Cell(static_cast<float>(i))) << "grid row " << i;
    }

    // The 1,080th sample: the second fetch block of the range statement.
    BrowseSite::Execute("Faults", "UPDATE AG_C_DATA SET NUMBER_VALUE = 'n/a' WHERE TIME = datetime(" +
                                      std::to_string(k0800 + 60 * 1079) + ", 'unixepoch');");
    const std::size_t logged = LogEntries(ConnectionLog("Rows")).size();
    EXPECT_EQ(Read(values), TESSEL2_FAILED);
    EXPECT_THAT(EntriesAfter(ConnectionLog("Rows"), logged),
                Contains(::testing::AllOf(HasSubstr("Error: OffsetGroup::ReadHistoricalData: Exception caught: "),
                                          HasSubstr("Invalid character value for cast"))));
}

}  // namespace

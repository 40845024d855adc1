// Outside clients: unixODBC's isql (prepared and direct execution) and
// python3-pyodbc load the driver by DSN in their own process and read the
// adapter's statements.
//
// In the sanitizer build the driver depends on the ASan runtime, which must
// be the first library of a process; the child processes therefore run with
// that runtime (and the C++ runtime its exception interceptor needs)
// preloaded (EMULATOR_CHILD_PRELOAD), and without leak checking, which would
// report the clients' own allocations, not the driver's.
#include "EmulatorSite.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>

namespace emulator_test {
namespace {

// status stays -1 when popen fails or the child did not exit normally.
struct Outcome {
    int status = -1;
    std::string output;
};

// Runs the command through the shell with stderr merged into the output, so a test sees everything
// the client printed; the child inherits ODBCSYSINI and ODBCINI from Register, and the preload
// export applies to the same shell.
Outcome RunClient(const std::string& command) {
    std::string environment;
#ifdef EMULATOR_CHILD_PRELOAD
    environment = "export LD_PRELOAD=" EMULATOR_CHILD_PRELOAD " ASAN_OPTIONS=detect_leaks=0; ";
#endif
    Outcome outcome;
    FILE* raw = popen((environment + command + " 2>&1").c_str(), "r");
    if (!raw) return outcome;
    std::array<char, 4096> buffer;
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), raw)) > 0) outcome.output.append(buffer.data(), n);
    const int status = pclose(raw);
    // Only a normal exit yields its exit code; a signal death yields -1.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

class OutsideClients : public ::testing::Test {
protected:
    // The DSN and the isql input file are created once for the whole suite; the file lives in the
    // site folder and goes away with it.
    static void SetUpTestSuite() {
        EmulatorSite& site = EmulatorSite::Create();
        site.Register({{"EmuOutside", site.MakeSmallDatabase("outside.db"), ""}});
        std::ofstream(site.Path("isql-input.sql"))
            << "SELECT AG_PATH FROM AG_MANIFEST WHERE IS_VALID=1 and IS_SHARED=1;\n"
               "SELECT TOP 1 TIME,N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' "
               "AND TIME<='2024-03-01 08:02:30' ORDER BY TIME DESC;\n"
               "SELECT TIME,N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' "
               "AND TIME<='2024-03-01 08:06:00' AND TIME>'2024-03-01 08:04:30' ORDER BY TIME ASC;\n"
               "SELECT AVG(NUMBER_VALUE) FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='P1') AND (PARAMETER='R1') AND "
               "PS_NAME='B1' GROUP BY replicate_id('Sample') ORDER BY cast(replicate_id('Sample') as int);\n"
               "SELECT TEXT_VALUE FROM AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='Operator' AND PS_NAME='B2'\n";
    }
    static void TearDownTestSuite() { EmulatorSite::Destroy(); }
};

// isql prints with the | delimiter: a header line per result, then the rows. The empty field at
// 08:06 is the NULL T1 value, and the three averages come one per replicate group in cast order.
const char* const kIsqlRows =
    "AG_PATH\n"
    "P1\n"
    "P2\n"
    "TIME|N_PARAM('T1')|N_PARAM('T2')\n"
    "2024-03-01 08:02:00|3.5|30\n"
    "TIME|N_PARAM('T1')|N_PARAM('T2')\n"
    "2024-03-01 08:05:00|6.5|60\n"
    "2024-03-01 08:06:00||70\n"
    "AVG(NUMBER_VALUE)\n"
    "4\n"
    "2\n"
    "6\n"
    "TEXT_VALUE\n"
    "O'Brien\n";

TEST_F(OutsideClients, IsqlWithPrepareAndExecute) {
    // -c adds the column-name lines; -b runs in batch mode, so the output holds only results.
    const Outcome outcome = RunClient("isql -b -d'|' -c EmuOutside < " + EmulatorSite::Get().Path("isql-input.sql"));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, kIsqlRows);
}

TEST_F(OutsideClients, IsqlWithDirectExecution) {
    // -e makes isql execute directly instead of preparing, and the expected output stays
    // identical.
    const Outcome outcome = RunClient("isql -b -e -d'|' -c EmuOutside < " + EmulatorSite::Get().Path("isql-input.sql"));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, kIsqlRows);
}

TEST_F(OutsideClients, IsqlReportsDriverErrors) {
    // -v prints the driver's full diagnostic text, which must carry the emulator's prefix and the
    // missing table's name; the exit status is not checked.
    const Outcome outcome = RunClient("echo 'SELECT * FROM NO_SUCH_TABLE' | isql -b -v EmuOutside");
    EXPECT_NE(outcome.output.find("[Verdanta][Emulator]Syntax error or access violation: no such table: NO_SUCH_TABLE"),
              std::string::npos)
        << outcome.output;
}

TEST_F(OutsideClients, Pyodbc) {
    // The script's whole output is compared, type and value of every field, up to its final line
    // reporting a 42S02 error.
    const Outcome outcome = RunClient("/usr/bin/python3 " + FixturePath("pyodbc_client.py") + " EmuOutside");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output,
              "columns AG_PATH\n"
              "str:P1\n"
              "str:P2\n"
              "columns TIME,N_PARAM('T1'),N_PARAM('T2')\n"
              "datetime:2024-03-01 08:02:00 | float:3.5 | float:30.0\n"
              "columns TIME,N_PARAM('T1'),N_PARAM('T2')\n"
              "datetime:2024-03-01 08:05:00 | float:6.5 | float:60.0\n"
              "datetime:2024-03-01 08:06:00 | NoneType:None | float:70.0\n"
              "columns BATCH_ID,Start_Time,End_Time\n"
              "str:B1 | datetime:2024-03-01 08:00:00 | datetime:2024-03-01 08:03:00\n"
              "columns AVG(NUMBER_VALUE)\n"
              "float:4.0\n"
              "float:2.0\n"
              "float:6.0\n"
              "columns TEXT_VALUE\n"
              "str:O'Brien\n"
              "str:Ann\n"
              "error 42S02\n");
}

TEST_F(OutsideClients, RegisterScriptWritesAWorkingDataSource) {
    const EmulatorSite& site = EmulatorSite::Get();
    const std::string folder = site.Path("registered");
    // The register script gets the target folder, the suite's database file, a DSN name and the
    // driver, and must print exactly the two export lines.
    const Outcome registered = RunClient(std::string(EMULATOR_REGISTER_SCRIPT) + " " + folder + " " +
                                         site.Path("outside.db") + " --dsn Registered --driver " + DriverPath());
    ASSERT_EQ(registered.status, 0) << registered.output;
    EXPECT_EQ(registered.output, "export ODBCSYSINI=" + folder + "\nexport ODBCINI=" + folder + "/odbc.ini\n");
    // Only this child's environment points at the registered folder; without -c no header is
    // printed, so the output starts with the manifest rows.
    const Outcome outcome = RunClient("ODBCSYSINI=" + folder + " ODBCINI=" + folder +
                                      "/odbc.ini isql -b -d'|' Registered < " + site.Path("isql-input.sql"));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output.substr(0, 6), "P1\nP2\n") << outcome.output;
}

}  // namespace
}  // namespace emulator_test

// The fault sweep: a representative host run (open, browse, a current,
// historical, batch and discrete read, batch times, active batches, a write,
// close) is run once to record its statements; then, for every statement in
// turn, the emulator fails that statement: with a lost connection (08S01), a
// time-out (HYT00) and a plain error (HY000), by dropping the connection for
// good, and by failing the fetch of its rows. Each export must answer
// with 0 or with 1 and its line in the default log, the failing statement's
// cause must be in the connection's log, and a clean run afterwards must
// succeed again. The sanitizer build adds: no leak, no invalid access.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HostTest.h"

namespace {

using namespace tessel::testing;

// What one host run answered: each step's name and status, in order.
struct RunResult {
    std::vector<std::pair<std::string, tessel2_status>> steps;

    std::vector<std::string> Failed() const
    {
        std::vector<std::string> failed;
        for (const auto& [name, status] : steps) {
            if (status != TESSEL2_OK) {
                failed.push_back(name + "=" + std::to_string(status));
            }
        }
        return failed;
    }
};

class FaultSweep : public HostTest {
protected:
    void SetUp() override
    {
        WriteConfiguration(data_.Folder(), "Sweep", "Plant",
                           "    <discretetags>\n"
                           "        <discretetag Name=\"R1\" AGPath=\"P1\" GroupByReplicateID=\"Sample\" />\n"
                           "    </discretetags>\n");
    }

    // The host run. Every step is recorded; the steps after a failed open
    // have no connection to work on and are not taken.
    RunResult HostRun()
    {
        RunResult result;
        auto step = [&result](const char* name, tessel2_status status) {
            result.steps.emplace_back(name, status);
            return status;
        };
        tessel2_connection connection = 0;
        if (step("tessel2_connectionOpen", open("Sweep", &connection)) != TESSEL2_OK) {
            return result;
        }
        std::map<std::string, tessel2_tag> tags;
        tessel2_node node = 0;
        uint32_t nodes = 0;
        step("tessel2_connectionGetNumNodes", getNumNodes(connection, &nodes));
        for (uint32_t n = 0; n < nodes; ++n) {
            tessel2_node candidate = 0;
            getNode(connection, n, &candidate);
            uint32_t count = 0;
            nodeGetNumTags(candidate, &count);
            for (uint32_t t = 0; t < count; ++t) {
                tessel2_tag tag = 0;
                nodeGetTag(candidate, t, &tag);
                tessel2_string name = 0;
                tagGetName(tag, &name);
                uint32_t size = 0;
                stringCopy(name, nullptr, &size);
                std::string text(size, '\0');
                stringCopy(name, text.data(), &size);
                stringFree(name);
                if (n == 0) {
                    tags[text] = tag;
                    node = candidate;
                }
            }
        }
        const std::vector<tessel2_tag> continuous = {tags["T1"], tags["T2"], tags["S1"]};
        const std::vector<tessel2_tag> mixed = {tags["T1"], tags["Operator"], tags["Seed"], tags["R1"]};
        tessel2_vector vector = 0;
        if (step("tessel2_connectionReadCurrentData",
                 readCurrent(connection, continuous.data(), 3, &vector)) == TESSEL2_OK) {
            vectorFree(vector);
        }
        std::vector<tessel2_vector> rows(4);
        if (step("tessel2_connectionReadHistoricalDataEx",
                 readHistoricalEx(connection, mixed.data(), 4, k0800, 60, 4, rows.data())) == TESSEL2_OK) {
            for (tessel2_vector row : rows) {
                vectorFree(row);
            }
        }
        if (step("tessel2_connectionReadBatchDataEx",
                 readBatchEx(connection, mixed.data(), 4, "B1", k0800, &vector)) == TESSEL2_OK) {
            vectorFree(vector);
        }
        std::vector<tessel2_vector> replicates(4);
        if (step("tessel2_connectionReadDiscreteData",
                 readDiscrete(connection, mixed.data(), 4, "B1", k0800, replicates.data())) == TESSEL2_OK) {
            for (tessel2_vector replicate : replicates) {
                vectorFree(replicate);
            }
        }
        tessel2_time start = 0;
        tessel2_time end = 0;
        step("tessel2_nodeGetBatchTimes", getBatchTimes(node, "B1", k0800, &start, &end));
        if (step("tessel2_nodeGetActiveBatches", getActiveBatches(node, k0800, k0800 + 3600, &vector)) == TESSEL2_OK) {
            vectorFree(vector);
        }
        tessel2_vector row = 0;
        vectorCreate(4, &row);
        step("tessel2_connectionWriteHistoricalDataEx",
             writeHistoricalEx(connection, mixed.data(), 4, k0800, 60, 1, &row));
        vectorFree(row);
        step("tessel2_connectionClose", close(connection));
        return result;
    }

    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(FaultSweep, EveryStatementFailingInEveryWayIsAnsweredAndSurvived)
{
    EMULATOR_ONLY_TEST("fault switches");
    BrowseSite::TakeTrace();
    const RunResult clean = HostRun();
    ASSERT_THAT(clean.Failed(), ::testing::IsEmpty());
    const std::vector<std::string> statements = Lines(BrowseSite::TakeTrace());
    ASSERT_GT(statements.size(), 20u);

    // Which export sent each statement: the step whose turn it was.
    struct Fault {
        const char* kind;
        const char* sqlState;
        const char* message;
    };
    const Fault faults[] = {{"fail_statement", "08S01", "Communication link failure"},
                            {"fail_statement", "HYT00", "Query timeout expired"},
                            {"fail_statement", "HY000", "General error"},
                            // The link lost for good: every later call fails until a new connect.
                            {"drop_connection", "08S01", "Communication link failure"},
                            // The statement runs, then reading its rows fails.
                            {"fail_fetch", "08S01", "Link lost while fetching"}};
    int scenarios = 0;
    int survived = 0;
    const std::filesystem::path connectionLog = data_.Folder() / "Verdanta_SweepTesselLog.log";
    for (std::size_t k = 0; k < statements.size(); ++k) {
        for (const Fault& fault : faults) {
            ++scenarios;
            SCOPED_TRACE("statement " + std::to_string(k) + " (" + statements[k] + "): " + fault.kind + " " +
                         fault.sqlState);
            WriteFile(data_.DefaultLog(), "");
            WriteFile(connectionLog, "");
            // The statement's text picks it out; doubled quotes keep it a literal.
            std::string match;
            for (char c : statements[k]) {
                match += c;
                if (c == '\'') {
                    match += '\'';
                }
            }
            BrowseSite::Execute("Plant", std::string("DELETE FROM EMULATOR_FAULTS; INSERT INTO EMULATOR_FAULTS "
                                                     "(KIND, SQLSTATE, MESSAGE, MATCH) VALUES ('") +
                                             fault.kind + "', '" + fault.sqlState + "', '" + fault.message + "', '" +
                                             match + "');");
            const RunResult faulted = HostRun();
            const std::vector<std::string> failed = faulted.Failed();
            const std::string defaultLog = ReadFile(data_.DefaultLog());
            const std::string connectionText = ReadFile(connectionLog);

            bool ok = failed.size() == 1 && failed[0].size() > 2 && failed[0].substr(failed[0].size() - 2) == "=1";
            EXPECT_EQ(failed.size(), 1u) << ::testing::PrintToString(failed);
            if (ok) {
                // The export's own line, and nothing else, in the default log.
                const std::string name = failed[0].substr(0, failed[0].size() - 2);
                const std::string line = name == "tessel2_connectionOpen"
                                             ? "tessel2_connectionOpen: Operation failed with unknown error."
                                             : name + ": Operation failed.";
                ok = defaultLog.find("[Error]\n" + line + "\n\n") != std::string::npos &&
                     defaultLog.find("[Error]", defaultLog.find("[Error]") + 1) == std::string::npos;
                EXPECT_TRUE(ok) << defaultLog;
                // The cause in the connection's log, but for the manifest
                // statement, whose failure leaves the connection unlogged.
                if (statements[k].find("AG_MANIFEST") == std::string::npos) {
                    const bool logged = connectionText.find("[Error]") != std::string::npos &&
                                        connectionText.find(fault.message) != std::string::npos;
                    EXPECT_TRUE(logged) << connectionText;
                    ok = ok && logged;
                }
            }
            // The fault is spent: the next run works from the start.
            BrowseSite::Execute("Plant", "DELETE FROM EMULATOR_FAULTS;");
            const RunResult after = HostRun();
            EXPECT_THAT(after.Failed(), ::testing::IsEmpty());
            if (ok && after.Failed().empty()) {
                ++survived;
            }
        }
    }
    std::cout << "fault sweep: " << statements.size() << " statements, " << survived << " of " << scenarios
              << " scenarios survived\n";
    EXPECT_EQ(survived, scenarios);
}

}  // namespace

// Several host threads at once, each with its own connection, strings and
// vectors, all logging at the same time: into their connections' logs, into
// one shared connection log, and into the default log. Run under
// ThreadSanitizer by scripts/check-threads; in the other builds it checks
// that every thread gets its own answers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostTest.h"

namespace {

using namespace tessel::testing;

constexpr int kThreads = 4;
constexpr int kRounds = 15;

class ConcurrentHosts : public HostTest {
protected:
    // One round of a host: open, browse, read, build and free strings and
    // vectors, fail an open (default log), close. Returns what went wrong.
    std::string Round(const std::string& name)
    {
        tessel2_connection connection = 0;
        if (open(name.c_str(), &connection) != TESSEL2_OK) {
            return "open failed";
        }
        uint32_t nodes = 0;
        getNumNodes(connection, &nodes);
        std::vector<tessel2_tag> tags;
        for (uint32_t n = 0; n < nodes; ++n) {
            tessel2_node node = 0;
            getNode(connection, n, &node);
            uint32_t count = 0;
            nodeGetNumTags(node, &count);
            for (uint32_t t = 0; t < count && tags.size() < 6; ++t) {
                tessel2_tag tag = 0;
                nodeGetTag(node, t, &tag);
                tessel2_string tagName = 0;
                tagGetName(tag, &tagName);
                stringFree(tagName);
                tags.push_back(tag);
            }
        }
        std::string problem;
        std::vector<tessel2_vector> rows(5);
        if (readHistoricalEx(connection, tags.data(), static_cast<uint32_t>(tags.size()), 1709280000, 60, 5,
                             rows.data()) != TESSEL2_OK) {
            problem = "historical read failed";
        } else {
            float value = 0;
            if (vectorGetFloat(rows[1], 0, &value) != TESSEL2_OK || value != 2.5f) {
                problem = "wrong value";
            }
            for (tessel2_vector row : rows) {
                vectorFree(row);
            }
        }
        tessel2_vector current = 0;
        if (readCurrent(connection, tags.data(), static_cast<uint32_t>(tags.size()), &current) == TESSEL2_OK) {
            vectorFree(current);
        }
        tessel2_vector own = 0;
        vectorCreate(3, &own);
        vectorSetString(own, 1, name.c_str());
        tessel2_string text = 0;
        vectorGetString(own, 1, &text);
        uint32_t size = 0;
        stringCopy(text, nullptr, &size);
        if (size != name.size()) {
            problem = "wrong string";
        }
        stringFree(text);
        vectorFree(own);
        tessel2_connection failed = 0;
        if (open("Unreachable", &failed) != TESSEL2_FAILED) {
            problem = "an open that must fail did not";
        }
        close(connection);
        return problem;
    }
};

TEST_F(ConcurrentHosts, ThreadsWithTheirOwnConnectionsDoNotDisturbEachOther)
{
    // Thread t uses connection Host<t>; threads 0 and 1 also share the name
    // Shared, whose log file two connections then write at once.
    for (int t = 0; t < kThreads; ++t) {
        WriteConfiguration(data_.Folder(), "Host" + std::to_string(t), "Plant");
    }
    WriteConfiguration(data_.Folder(), "Shared", "Plant");
    WriteConfiguration(data_.Folder(), "Unreachable", "NoSuchSource");

    std::vector<std::string> problems(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &problems] {
            for (int round = 0; round < kRounds && problems[t].empty(); ++round) {
                problems[t] = Round(t < 2 && round % 2 == 0 ? "Shared" : "Host" + std::to_string(t));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_THAT(problems, ::testing::Each(""));
    // Every failed open left its whole line in the default log.
    const std::string defaultLog = ReadFile(data_.DefaultLog());
    std::size_t lines = 0;
    for (std::size_t at = defaultLog.find("tessel2_connectionOpen: Operation failed with unknown error.\n\n");
         at != std::string::npos;
         at = defaultLog.find("tessel2_connectionOpen: Operation failed with unknown error.\n\n", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, static_cast<std::size_t>(kThreads * kRounds));
}

}  // namespace

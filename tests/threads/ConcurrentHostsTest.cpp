// Several host threads at once, each with its own connection, strings and
// vectors, all logging at the same time: into their connections' logs, into
// one shared connection log, and into the default log. Run under
// ThreadSanitizer by scripts/check-threads; in the other builds it checks
// that every thread gets its own answers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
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
        // Where T1 (2.5 at 08:01) lands: a server lists offset groups in
        // its own order.
        uint32_t t1 = 0;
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
                uint32_t size = 0;
                std::string text;
                if (stringCopy(tagName, nullptr, &size) == TESSEL2_BUFFER_TOO_SMALL) {
                    text.resize(size);
                    stringCopy(tagName, text.data(), &size);
                }
                stringFree(tagName);
                if (text == "T1") {
                    t1 = static_cast<uint32_t>(tags.size());
                }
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
            if (vectorGetFloat(rows[1], t1, &value) != TESSEL2_OK || value != 2.5f) {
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

// The handles of a connection that one thread opens and closes again and
// again, as the others last saw them.
struct Published {
    std::atomic<tessel2_connection> connection {0};
    std::atomic<tessel2_node> node {0};
    std::array<std::atomic<tessel2_tag>, 3> tags {};
};

TEST_F(ConcurrentHosts, ClosingAConnectionWhileOtherThreadsUseItsHandles)
{
    // "Cycled" is opened and closed in a loop; "Steady" stays open. Browsers
    // walk Cycled's tree while it may be closed under them; one reader reads
    // Cycled's tags, through Cycled itself and through Steady (a tag is read
    // through its own connection). Every call must answer 0 with the right
    // data or 2, never touch a freed object.
    WriteConfiguration(data_.Folder(), "Cycled", "Plant");
    WriteConfiguration(data_.Folder(), "Steady", "Plant");
    tessel2_connection steady = 0;
    ASSERT_EQ(open("Steady", &steady), TESSEL2_OK);
    const std::vector<std::string> tagNames = {"T1", "T2", "T3"};
    const auto tagsOf = [this](tessel2_connection connection, const std::vector<std::string>& names) {
        std::vector<tessel2_tag> tags;
        for (const std::string& name : names) {
            tags.push_back(TagOf(connection, "P1", name));
        }
        return tags;
    };
    // What a read of the three tags gives when nothing disturbs it.
    const auto readRows = [this](tessel2_connection connection, const tessel2_tag* tags,
                                 std::vector<std::vector<Cell>>& rows) {
        std::vector<tessel2_vector> vectors(4);
        const tessel2_status status = readHistoricalEx(connection, tags, 3, k0800, 60, 4, vectors.data());
        if (status == TESSEL2_OK) {
            rows.clear();
            for (tessel2_vector vector : vectors) {
                rows.push_back(TakeCells(vector));
            }
        }
        return status;
    };
    std::vector<std::vector<Cell>> expected;
    ASSERT_EQ(readRows(steady, tagsOf(steady, tagNames).data(), expected), TESSEL2_OK);

    Published published;
    std::atomic<bool> done {false};
    std::vector<std::string> problems(4);
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int round = 0; round < 60 && problems[0].empty(); ++round) {
            tessel2_connection connection = 0;
            if (open("Cycled", &connection) != TESSEL2_OK) {
                problems[0] = "open failed";
                break;
            }
            tessel2_node node = 0;
            getNode(connection, 0, &node);
            const std::vector<tessel2_tag> tags = tagsOf(connection, tagNames);
            published.node = node;
            for (std::size_t i = 0; i < tags.size(); ++i) {
                published.tags[i] = tags[i];
            }
            published.connection = connection;
            std::this_thread::yield();
            if (close(connection) != TESSEL2_OK) {
                problems[0] = "close failed";
            }
        }
        done = true;
    });
    for (int browser = 1; browser <= 2; ++browser) {
        threads.emplace_back([&, browser] {
            std::string& problem = problems[browser];
            while (!done && problem.empty()) {
                tessel2_string name = 0;
                const tessel2_status nodeStatus = nodeGetName(published.node, &name);
                if (nodeStatus == TESSEL2_OK) {
                    if (TakeString(name) != "P1") {
                        problem = "a node answered with another object's name";
                    }
                } else if (nodeStatus != TESSEL2_INVALID_ARGUMENT) {
                    problem = "nodeGetName answered " + std::to_string(nodeStatus);
                }
                uint32_t count = 0;
                const tessel2_status countStatus = nodeGetNumTags(published.node, &count);
                if (countStatus != TESSEL2_OK && countStatus != TESSEL2_INVALID_ARGUMENT) {
                    problem = "nodeGetNumTags answered " + std::to_string(countStatus);
                }
                for (std::size_t i = 0; i < tagNames.size(); ++i) {
                    const tessel2_status tagStatus = tagGetName(published.tags[i], &name);
                    if (tagStatus == TESSEL2_OK) {
                        if (TakeString(name) != tagNames[i]) {
                            problem = "a tag answered with another object's name";
                        }
                    } else if (tagStatus != TESSEL2_INVALID_ARGUMENT) {
                        problem = "tagGetName answered " + std::to_string(tagStatus);
                    }
                }
            }
        });
    }
    threads.emplace_back([&] {
        std::string& problem = problems[3];
        for (int read = 0; !done && problem.empty(); ++read) {
            const tessel2_tag tags[3] = {published.tags[0], published.tags[1], published.tags[2]};
            if (tags[0] == 0 || tags[1] == 0 || tags[2] == 0) {
                std::this_thread::yield();
                continue;
            }
            std::vector<std::vector<Cell>> rows;
            const tessel2_status status = readRows(read % 2 == 0 ? published.connection.load() : steady, tags, rows);
            if (status == TESSEL2_OK && rows != expected) {
                problem = "a read answered with other values";
            } else if (status != TESSEL2_OK && status != TESSEL2_INVALID_ARGUMENT) {
                problem = "a read answered " + std::to_string(status);
            }
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_THAT(problems, ::testing::Each(""));
    EXPECT_EQ(close(steady), TESSEL2_OK);
}

// Opens that start at the same instant: each makes its ODBC environment while
// the others make theirs, which is where the driver manager reads its
// settings files.
TEST_F(ConcurrentHosts, OpensThatStartTogetherEachGetTheirConnection)
{
    constexpr int kOpeners = 8;
    for (int t = 0; t < kOpeners; ++t) {
        WriteConfiguration(data_.Folder(), "Opener" + std::to_string(t), "Plant");
    }
    // One connection stays open throughout, so the driver stays loaded and
    // the openers meet only in making their environments and connections.
    WriteConfiguration(data_.Folder(), "Keeper", "Plant");
    tessel2_connection keeper = 0;
    ASSERT_EQ(open("Keeper", &keeper), TESSEL2_OK);
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> waiting{kOpeners};
        std::array<tessel2_status, kOpeners> outcomes{};
        std::array<tessel2_connection, kOpeners> connections{};
        std::vector<std::thread> threads;
        for (int t = 0; t < kOpeners; ++t) {
            threads.emplace_back([&, t] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0) {
                    std::this_thread::yield();
                }
                outcomes[t] = open(("Opener" + std::to_string(t)).c_str(), &connections[t]);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (int t = 0; t < kOpeners; ++t) {
            EXPECT_EQ(outcomes[t], TESSEL2_OK) << "opener " << t << " in round " << round;
            if (outcomes[t] == TESSEL2_OK) {
                EXPECT_EQ(close(connections[t]), TESSEL2_OK);
            }
        }
    }
    EXPECT_EQ(close(keeper), TESSEL2_OK);
}

}  // namespace

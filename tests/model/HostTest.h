// The fixture of the host-level tests: the adapter loaded as a host loads it
// (dlopen, tessel2.h only), connections opened on the emulator's data sources
// by configuration, and readers for vectors, strings and log files. Times are
// read in UTC: TZ is set before anything converts a time.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "BrowseSite.h"
#include "support/HostLibrary.h"
#include "support/TestFolder.h"

namespace tessel::testing {

// Defined before anything converts a time: the value only means the named hour if the time zone is
// UTC, which SetUpTestSuite sets.
constexpr tessel2_time k0800 = 1709280000;  // 2024-03-01 08:00:00 UTC

// A cell as read through the exports.
using Cell = std::variant<std::monostate, float, std::string>;

// Every bound export below is read from the shared static library_ when a fixture object is
// constructed. So the suite's SetUpTestSuite must have loaded it before any test of the suite is
// built. A derived suite that overrides SetUpTestSuite has to call this one first.
class HostTest : public ::testing::Test {
protected:
    // The time zone is set before the adapter is loaded, so anything it converts from then on
    // reads times in UTC.
    static void SetUpTestSuite()
    {
        UseUtcTimeZone();
        library_ = std::make_unique<HostLibrary>();
    }
    // After this reset, any fixture constructed would dereference a null library_.
    static void TearDownTestSuite() { library_.reset(); }

    // Only connections that Open recorded are closed here. Handles opened through the raw open
    // export stay open. A failing close is a non-fatal failure and the loop goes on to the rest.
    void TearDown() override
    {
        for (tessel2_connection connection : opened_) {
            EXPECT_EQ(close(connection), TESSEL2_OK);
        }
    }

    // Opens connection `name` on data source `dsn`, with the extra settings
    // XML; closed at the end of the test. The trace is emptied afterwards.
    tessel2_connection Open(const std::string& name, const std::string& dsn, const std::string& innerXml = "")
    {
        // The configuration file has to exist before open, which looks the connection up by name.
        WriteConfiguration(data_.Folder(), name, dsn, innerXml);
        tessel2_connection connection = 0;
        // EXPECT rather than ASSERT: on failure the test goes on and the caller receives 0.
        EXPECT_EQ(open(name.c_str(), &connection), TESSEL2_OK);
        // A 0 handle is never recorded, so TearDown never closes one.
        if (connection != 0) {
            opened_.push_back(connection);
        }
        BrowseSite::TakeTrace();
        return connection;
    }

    // Only the connection's top-level nodes are listed. The return codes are not checked, so a
    // node that cannot be fetched stays 0 and its name comes back as "".
    std::vector<std::string> NodeNames(tessel2_connection connection)
    {
        std::vector<std::string> names;
        uint32_t nodes = 0;
        getNumNodes(connection, &nodes);
        for (uint32_t n = 0; n < nodes; ++n) {
            tessel2_node node = 0;
            getNode(connection, n, &node);
            names.push_back(Text(nodeGetName, node));
        }
        return names;
    }

    // The first node named `name`.
    tessel2_node NodeOf(tessel2_connection connection, const std::string& name)
    {
        const std::vector<std::string> names = NodeNames(connection);
        // The index into names is reused with getNode, which relies on the nodes keeping the order
        // in which NodeNames read them.
        for (uint32_t n = 0; n < names.size(); ++n) {
            if (names[n] == name) {
                tessel2_node node = 0;
                getNode(connection, n, &node);
                return node;
            }
        }
        // The 0 returned here flows into the caller's later export calls on purpose, without
        // stopping the test.
        ADD_FAILURE() << "no node " << name;
        return 0;
    }

    tessel2_tag TagOf(tessel2_connection connection, const std::string& path, const std::string& name)
    {
        // Only the tags directly on that node are searched. If NodeOf failed, the node is 0 and
        // its failures pass unchecked, with the count left at 0 unless the export writes it.
        const tessel2_node node = NodeOf(connection, path);
        uint32_t tags = 0;
        nodeGetNumTags(node, &tags);
        for (uint32_t t = 0; t < tags; ++t) {
            tessel2_tag tag = 0;
            nodeGetTag(node, t, &tag);
            if (Text(tagGetName, tag) == name) {
                return tag;
            }
        }
        ADD_FAILURE() << "no tag " << path << "/" << name;
        return 0;
    }

    // Getter is any export that takes a handle and a string out-parameter. A failing getter and an
    // empty name both yield "".
    template <class Getter>
    std::string Text(Getter getter, uint32_t handle)
    {
        tessel2_string string = 0;
        if (getter(handle, &string) != TESSEL2_OK) {
            return std::string();
        }
        return TakeString(string);
    }

    // The bytes of a string, zero bytes included; the string is freed.
    std::string TakeString(tessel2_string string)
    {
        uint32_t size = 0;
        std::string text;
        // The first call with a null buffer asks for the size. Only TESSEL2_BUFFER_TOO_SMALL leads
        // to the second, sized copy; any other result leaves text empty. The string is sized to
        // exactly size bytes with no terminator added, and the second call's result is not
        // checked.
        if (stringCopy(string, nullptr, &size) == TESSEL2_BUFFER_TOO_SMALL) {
            text.resize(size);
            stringCopy(string, text.data(), &size);
        }
        // Freed on every path, so the caller must not use the handle afterwards.
        stringFree(string);
        return text;
    }

    // The cells of a vector, which is freed.
    std::vector<Cell> TakeCells(tessel2_vector vector)
    {
        std::vector<Cell> cells;
        uint32_t length = 0;
        // If the length cannot be read, it stays 0 and no cells are produced, but the vector is
        // still freed below.
        EXPECT_EQ(vectorGetLength(vector, &length), TESSEL2_OK);
        for (uint32_t i = 0; i < length; ++i) {
            tessel2_value_type type = 0;
            vectorGetType(vector, i, &type);
            if (type == TESSEL2_VALUE_FLOAT) {
                float value = 0;
                vectorGetFloat(vector, i, &value);
                cells.emplace_back(value);
            } else if (type == TESSEL2_VALUE_TEXT) {
                tessel2_string text = 0;
                vectorGetString(vector, i, &text);
                // The string taken out of a text cell is a handle of its own. It is freed here,
                // apart from the vector.
                cells.emplace_back(TakeString(text));
            } else {
                cells.emplace_back();
            }
        }
        EXPECT_EQ(vectorFree(vector), TESSEL2_OK);
        return cells;
    }

    // A vector of `length` empty cells made by the host.
    tessel2_vector NewVector(uint32_t length)
    {
        tessel2_vector vector = 0;
        // Ownership of the vector passes to the caller; the fixture never frees it.
        EXPECT_EQ(vectorCreate(length, &vector), TESSEL2_OK);
        return vector;
    }

    // The entries of a log file as "<level>: <message>", in order; with
    // withLevels false, the messages alone.
    static std::vector<std::string> LogEntries(const std::filesystem::path& path, bool withLevels = true)
    {
        // Each entry is read as "...[LEVEL]\nmessage\n\n". For "x [Warn]\nA\nB\n\n" the result is
        // "Warn: A\nB". A message may hold single newlines but ends at the first blank line.
        const std::string text = ReadFile(path);
        std::vector<std::string> entries;
        for (std::size_t position = 0; position < text.size();) {
            const std::size_t levelEnd = text.find("]\n", position);
            const std::size_t levelStart = text.rfind('[', levelEnd);
            const std::size_t end = text.find("\n\n", levelEnd + 2);
            // A trailing entry without "]\n" or without its closing blank line ends the parse and
            // is dropped. levelStart is computed before this check but only used after it.
            if (levelEnd == std::string::npos || end == std::string::npos) {
                break;
            }
            const std::string message = text.substr(levelEnd + 2, end - levelEnd - 2);
            entries.push_back(withLevels ? text.substr(levelStart + 1, levelEnd - levelStart - 1) + ": " + message
                                         : message);
            // The next search starts just past the blank line that ended this entry.
            position = end + 2;
        }
        return entries;
    }

    static std::vector<std::string> LogMessages(const std::filesystem::path& path) { return LogEntries(path, false); }

    std::filesystem::path ConnectionLog(const std::string& name) const
    {
        // For name "Demo" this is Verdanta_DemoTesselLog.log in the test's data folder.
        return data_.Folder() / ("Verdanta_" + name + "TesselLog.log");
    }

    // The entries a log gained since `before` entries.
    static std::vector<std::string> EntriesAfter(const std::filesystem::path& path, std::size_t before)
    {
        std::vector<std::string> entries = LogEntries(path);
        // Before is clamped to the entry count: with 5 entries and before 3 the last 2 remain, and
        // with before 9 none remain.
        entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(std::min(before, entries.size())));
        return entries;
    }

    // One library serves every fixture of the suite. Resetting it leaves every bound member below
    // pointing into the unloaded adapter, so code that reloads it calls TESSEL2_EXPORT on the new
    // library directly.
    static inline std::unique_ptr<HostLibrary> library_;
    TemporaryDataFolder data_;
    std::vector<tessel2_connection> opened_;

// Each member gets the pointer type of the function declared in the header and is initialised from
// *library_ at construction.
#define TESSEL2_BIND(member, name) decltype(&name) member = TESSEL2_EXPORT(*library_, name)
    TESSEL2_BIND(open, tessel2_connectionOpen);
    TESSEL2_BIND(close, tessel2_connectionClose);
    TESSEL2_BIND(getNumNodes, tessel2_connectionGetNumNodes);
    TESSEL2_BIND(getNode, tessel2_connectionGetNode);
    TESSEL2_BIND(getCurrentTime, tessel2_connectionGetCurrentTime);
    TESSEL2_BIND(nodeGetName, tessel2_nodeGetName);
    TESSEL2_BIND(nodeGetNumNodes, tessel2_nodeGetNumNodes);
    TESSEL2_BIND(nodeGetNode, tessel2_nodeGetNode);
    TESSEL2_BIND(nodeGetNumTags, tessel2_nodeGetNumTags);
    TESSEL2_BIND(nodeGetTag, tessel2_nodeGetTag);
    TESSEL2_BIND(getBatchTimes, tessel2_nodeGetBatchTimes);
    TESSEL2_BIND(getActiveBatches, tessel2_nodeGetActiveBatches);
    TESSEL2_BIND(tagGetName, tessel2_tagGetName);
    TESSEL2_BIND(tagGetUpdateTime, tessel2_tagGetUpdateTime);
    TESSEL2_BIND(stringCreate, tessel2_stringCreate);
    TESSEL2_BIND(stringCopy, tessel2_stringCopy);
    TESSEL2_BIND(stringFree, tessel2_stringFree);
    TESSEL2_BIND(vectorCreate, tessel2_vectorCreate);
    TESSEL2_BIND(vectorGetLength, tessel2_vectorGetLength);
    TESSEL2_BIND(vectorGetType, tessel2_vectorGetType);
    TESSEL2_BIND(vectorGetFloat, tessel2_vectorGetFloat);
    TESSEL2_BIND(vectorGetString, tessel2_vectorGetString);
    TESSEL2_BIND(vectorSetString, tessel2_vectorSetString);
    TESSEL2_BIND(vectorFree, tessel2_vectorFree);
    TESSEL2_BIND(readCurrent, tessel2_connectionReadCurrentData);
    TESSEL2_BIND(readHistorical, tessel2_connectionReadHistoricalData);
    TESSEL2_BIND(readHistoricalEx, tessel2_connectionReadHistoricalDataEx);
    TESSEL2_BIND(readBatch, tessel2_connectionReadBatchData);
    TESSEL2_BIND(readBatchEx, tessel2_connectionReadBatchDataEx);
    TESSEL2_BIND(readDiscrete, tessel2_connectionReadDiscreteData);
    TESSEL2_BIND(writeHistorical, tessel2_connectionWriteHistoricalData);
    TESSEL2_BIND(writeHistoricalEx, tessel2_connectionWriteHistoricalDataEx);
    TESSEL2_BIND(writeBatch, tessel2_connectionWriteBatchData);
    TESSEL2_BIND(writeBatchEx, tessel2_connectionWriteBatchDataEx);
    TESSEL2_BIND(writeDiscrete, tessel2_connectionWriteDiscreteData);
#undef TESSEL2_BIND
};

}  // namespace tessel::testing

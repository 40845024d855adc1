// The C interface driven by arbitrary bytes: each input is read as a sequence
// of export calls with arbitrary handles (live, stale, foreign, made up),
// indices, counts, times and texts, against a small emulator database. No
// call may crash, hang or answer with a code outside 0-4. The harness keeps
// to what a host can promise (valid pointers, arrays as long as their counts,
// lengths a host could hold) and frees everything it was given at the end.
//
// Opening a connection costs far more than any other call, so the file builds
// two targets. With FUZZ_SHARED_CONNECTION set (fuzz_interface), one
// connection is opened for the whole run and offered to every input, as a
// host keeps its connection across many calls; inputs neither open nor close
// connections. Without it (fuzz_interface_lifecycle), each input opens and
// closes its own, and uses them after closing them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSite.h"
#include "dataset/DatasetLoader.h"
#include "tessel2.h"

namespace {

// Set by the build; it decides which of the two targets this translation unit becomes.
constexpr bool kSharedConnection = FUZZ_SHARED_CONNECTION != 0;

// Reads the input from front to back; past the end every read gives zero, so a short input still
// makes whole calls and no read goes beyond the data.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Done() const { return position_ >= size_; }
    // Past the end this returns 0 without moving the position.
    std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    // Big-endian: the bytes 01 02 03 04 give 0x01020304; bytes that are missing read as zero, so a
    // lone 01 gives 0x01000000.
    std::uint32_t Word()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 8 | Byte();
        }
        return value;
    }
    // Reinterprets the word as signed, so 0xFFFFFFFF becomes -1 and negative times are reached.
    std::int32_t Time() { return static_cast<std::int32_t>(Word()); }
    // A short text; may be empty, may hold any byte but zero.
    std::string Text()
    {
        // Between 0 and 23 characters.
        const std::size_t length = Byte() % 24;
        std::string text;
        // Stops early when the input runs out, so a text can be shorter than its length byte.
        for (std::size_t i = 0; i < length && !Done(); ++i) {
            const char c = static_cast<char>(Byte());
            // The texts are passed on through c_str(); a zero byte would end them early, so it is
            // replaced.
            text += c == '\0' ? 'x' : c;
        }
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Handles handed out so far, by kind.
struct Pools {
    // Handles stay in their pool after they are freed or closed, so later picks also try stale
    // handles.
    std::vector<std::uint32_t> connections;
    std::vector<std::uint32_t> nodes;
    std::vector<std::uint32_t> tags;
    std::vector<std::uint32_t> strings;
    std::vector<std::uint32_t> vectors;
};

// Zero, a made-up value, or one handed out before (of this kind or another).
std::uint32_t PickHandle(Input& input, const std::vector<std::uint32_t>& pool, const Pools& pools)
{
    // Mode 0 gives zero, 1 a made-up word, 2 a handle of a randomly chosen kind, and 3 to 7 the
    // expected kind, so five picks in eight come from the pool that was asked for.
    const std::uint8_t mode = input.Byte() % 8;
    if (mode == 0) {
        return 0;
    }
    if (mode == 1) {
        return input.Word();
    }
    const std::vector<std::uint32_t>* from = &pool;
    if (mode == 2) {
        const std::vector<std::uint32_t>* kinds[] = {&pools.connections, &pools.nodes, &pools.tags, &pools.strings,
                                                     &pools.vectors};
        // Any of the five kinds, so a node handle can end up where a connection is expected.
        from = kinds[input.Byte() % 5];
    }
    // With nothing to choose from, a made-up word is used instead.
    return from->empty() ? input.Word() : (*from)[input.Byte() % from->size()];
}

// TESSEL2_BUFFER_TOO_SMALL is the highest code accepted; anything above it aborts, and the fuzzer
// reports the abort.
void Check(tessel2_status status)
{
    if (status > TESSEL2_BUFFER_TOO_SMALL) {
        std::abort();
    }
}

// Only a successful call with a nonzero handle adds to the pool; a failed call's output is never
// trusted as a handle.
void Keep(tessel2_status status, std::uint32_t handle, std::vector<std::uint32_t>& pool)
{
    Check(status);
    if (status == TESSEL2_OK && handle != 0) {
        pool.push_back(handle);
    }
}

// Runs once per process: it writes the emulator database, registers the emulator driver and a
// FuzzPlant source through ODBC's ini files, points ODBC's environment variables at them, then
// writes two configurations named after the connection names "Fuzz" and "Missing" that case 0
// uses.
void SetUpDataSource()
{
    // Get also sets PROGRAMDATA and creates DataFolder, which the configuration files below go
    // into.
    const auto& site = tessel::fuzzing::FuzzSite::Get();
    const std::string folder = site.Root().string();
    verdanta_emulator::LoadDataset(folder + "/plant.db", {EMULATOR_SMALL_DATASET});
    // odbcinst.ini names the driver library; odbc.ini defines FuzzPlant on top of the database
    // written above.
    std::ofstream(folder + "/odbcinst.ini") << "[Verdanta Emulator]\nDriver = " << VERDANTA_EMULATOR_DRIVER << "\n";
    std::ofstream(folder + "/odbc.ini") << "[FuzzPlant]\nDriver = Verdanta Emulator\nDatabase = " << folder
                                        << "/plant.db\n";
    ::setenv("ODBCSYSINI", folder.c_str(), 1);
    ::setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
    // Names FuzzPlant, the source defined in odbc.ini.
    std::ofstream(site.DataFolder() / "Verdanta_FuzzConfiguration.xml")
        << "<?xml version=\"1.0\" ?>\n<settings>\n    <setting key=\"DSN\" value=\"FuzzPlant\" />\n</settings>\n";
    // Names a source that odbc.ini does not define, so opening this configuration takes the
    // failure path.
    std::ofstream(site.DataFolder() / "Verdanta_MissingConfiguration.xml")
        << "<?xml version=\"1.0\" ?>\n<settings>\n    <setting key=\"DSN\" value=\"NoSuchSource\" />\n</settings>\n";
}

// The connection every input may use; opened once, closed at exit as a host
// closes it before it ends (the emulator driver's own handle table does not
// survive being torn down with a connection still open).
tessel2_connection SharedConnection()
{
    // A function-local static, so the connection is opened the first time this is called and then
    // reused; without it the shared target cannot run at all, hence the abort.
    static const tessel2_connection connection = [] {
        tessel2_connection opened = 0;
        if (tessel2_connectionOpen("Fuzz", &opened) != TESSEL2_OK || opened == 0) {
            std::abort();
        }
        // Registered after FuzzSite was constructed, so the close runs before FuzzSite's
        // destructor removes the folder; inside the handler, SharedConnection only returns the
        // stored handle.
        std::atexit([] { tessel2_connectionClose(SharedConnection()); });
        return opened;
    }();
    return connection;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The comma expression lets a static initializer run the set-up exactly once per process.
    static const bool ready = (SetUpDataSource(), true);
    (void)ready;
    Input input(data, size);
    Pools pools;
    tessel2_connection shared = 0;
    if (kSharedConnection) {
        shared = SharedConnection();
        // In the pool, so inputs pick it like any connection they opened themselves.
        pools.connections.push_back(shared);
    }
    // In shared mode, every handle except the shared one is owned; in lifecycle mode every handle
    // is, so an input never closes the connection that later inputs rely on.
    const auto owned = [&shared](std::uint32_t connection) { return !kSharedConnection || connection != shared; };
    // At most 48 calls per input, which bounds the time one input can take.
    for (int call = 0; call < 48 && !input.Done(); ++call) {
        // A tag array of up to four handles, for the reads and writes.
        std::vector<tessel2_tag> tags(input.Byte() % 5);
        // Each entry is picked on its own, so an array can mix live, stale, zero and foreign
        // handles.
        for (tessel2_tag& tag : tags) {
            tag = PickHandle(input, pools.tags, pools);
        }
        // One time in eight the array is null while count keeps the number of entries.
        const tessel2_tag* tagArray = input.Byte() % 8 == 0 ? nullptr : tags.data();
        const auto count = static_cast<uint32_t>(tags.size());
        // Reset for each call, so Keep never sees a handle left over from the previous call.
        std::uint32_t out = 0;
        // Byte % 26 gives 0 to 25; only 25 falls through to default.
        switch (input.Byte() % 26) {
        case 0: {
            const std::uint8_t which = input.Byte() % 4;
            // Choice 0 gives the configuration with an undefined source, 1 a random name, and 2 or
            // 3 the working "Fuzz".
            const std::string name = which == 0 ? "Missing" : which == 1 ? input.Text() : "Fuzz";
            // In shared mode the bytes are still read, so the rest of the input lines up the same
            // way, but nothing is opened.
            if (!kSharedConnection) {
                Keep(tessel2_connectionOpen(name.c_str(), &out), out, pools.connections);
            }
            break;
        }
        case 1: {
            const std::uint32_t connection = PickHandle(input, pools.connections, pools);
            // Keeps an input from closing the shared connection.
            if (owned(connection)) {
                Check(tessel2_connectionClose(connection));
            }
            break;
        }
        case 2: {
            uint32_t nodes = 0;
            Check(tessel2_connectionGetNumNodes(PickHandle(input, pools.connections, pools),
                                                input.Byte() % 4 == 0 ? nullptr : &nodes));
            break;
        }
        case 3:
            // Node index 0 to 3, which may be past the plant's node count.
            Keep(tessel2_connectionGetNode(PickHandle(input, pools.connections, pools), input.Byte() % 4, &out), out,
                 pools.nodes);
            break;
        case 4: Keep(tessel2_nodeGetName(PickHandle(input, pools.nodes, pools), &out), out, pools.strings); break;
        case 5: {
            uint32_t tagCount = 0;
            Check(tessel2_nodeGetNumTags(PickHandle(input, pools.nodes, pools), &tagCount));
            // tagCount is reused as the output of a second, unrelated count.
            Check(tessel2_nodeGetNumNodes(PickHandle(input, pools.nodes, pools), &tagCount));
            // Any index from 0 to 255, mostly out of range.
            Check(tessel2_nodeGetNode(PickHandle(input, pools.nodes, pools), input.Byte(), &out));
            break;
        }
        case 6:
            Keep(tessel2_nodeGetTag(PickHandle(input, pools.nodes, pools), input.Byte() % 16, &out), out, pools.tags);
            break;
        case 7: Keep(tessel2_tagGetName(PickHandle(input, pools.tags, pools), &out), out, pools.strings); break;
        case 8: {
            const std::string text = input.Text();
            // One time in eight the text is null.
            Keep(tessel2_stringCreate(input.Byte() % 8 == 0 ? nullptr : text.c_str(), &out), out, pools.strings);
            break;
        }
        case 9: {
            // Holds 0 to 39 bytes; when it is empty, a null buffer goes with a capacity of 0,
            // which is the size query form.
            std::vector<char> buffer(input.Byte() % 40);
            uint32_t capacity = static_cast<uint32_t>(buffer.size());
            Check(tessel2_stringCopy(PickHandle(input, pools.strings, pools),
                                     buffer.empty() ? nullptr : buffer.data(), &capacity));
            break;
        }
        case 10: Check(tessel2_stringFree(PickHandle(input, pools.strings, pools))); break;
        // Lengths 0 to 4095, zero included.
        case 11: Keep(tessel2_vectorCreate(input.Word() % 4096, &out), out, pools.vectors); break;
        case 12: Check(tessel2_vectorFree(PickHandle(input, pools.vectors, pools))); break;
        case 13: {
            const std::uint32_t vector = PickHandle(input, pools.vectors, pools);
            const std::uint32_t index = input.Byte() % 8;
            uint32_t length = 0;
            tessel2_value_type type = 0;
            float value = 0;
            Check(tessel2_vectorGetLength(vector, &length));
            // Index 0 to 7, which may be past the vector's length.
            Check(tessel2_vectorGetType(vector, index, &type));
            Check(tessel2_vectorGetFloat(vector, index, &value));
            Keep(tessel2_vectorGetString(vector, index, &out), out, pools.strings);
            break;
        }
        case 14: {
            const std::uint32_t vector = PickHandle(input, pools.vectors, pools);
            const std::uint32_t index = input.Byte() % 8;
            const std::string text = input.Text();
            // The signed word becomes a float, so negative and very large values are written.
            Check(tessel2_vectorSetFloat(vector, index, static_cast<float>(input.Time())));
            Check(tessel2_vectorSetString(vector, index, input.Byte() % 8 == 0 ? nullptr : text.c_str()));
            // Null is set at an index of its own, not at the one written above.
            Check(tessel2_vectorSetNull(vector, input.Byte() % 8));
            break;
        }
        case 15:
            Keep(tessel2_connectionReadCurrentData(PickHandle(input, pools.connections, pools), tagArray, count, &out),
                 out, pools.vectors);
            break;
        case 16: {
            // The rows array has exactly `points` entries, as a host would give.
            const std::uint32_t points = input.Byte() % 40;
            std::vector<tessel2_vector> rows(points);
            const tessel2_status status = tessel2_connectionReadHistoricalDataEx(
                PickHandle(input, pools.connections, pools), tagArray, count, input.Time(), input.Time() % 7200,
                points, rows.data());
            Check(status);
            // When the read failed, every row is still 0, so Keep adds nothing.
            for (tessel2_vector row : rows) {
                Keep(status, row, pools.vectors);
            }
            break;
        }
        case 17: {
            const std::string batch = input.Text();
            Keep(tessel2_connectionReadBatchDataEx(PickHandle(input, pools.connections, pools), tagArray, count,
                                                   input.Byte() % 8 == 0 ? nullptr : batch.c_str(), input.Time(),
                                                   &out),
                 out, pools.vectors);
            break;
        }
        case 18: {
            const std::string batch = input.Text();
            // One output slot per tag, even when tagArray is null.
            std::vector<tessel2_vector> vectors(tags.size());
            const tessel2_status status =
                tessel2_connectionReadDiscreteData(PickHandle(input, pools.connections, pools), tagArray, count,
                                                   batch.c_str(), input.Time(), vectors.data());
            Check(status);
            for (tessel2_vector vector : vectors) {
                Keep(status, vector, pools.vectors);
            }
            break;
        }
        case 19: {
            const std::string batch = input.Text();
            tessel2_time start = 0;
            tessel2_time end = 0;
            Check(tessel2_nodeGetBatchTimes(PickHandle(input, pools.nodes, pools), batch.c_str(), input.Time(),
                                            &start, &end));
            break;
        }
        case 20:
            Keep(tessel2_nodeGetActiveBatches(PickHandle(input, pools.nodes, pools), input.Time(), input.Time(), &out),
                 out, pools.vectors);
            break;
        case 21: {
            tessel2_time now = 0;
            Check(tessel2_connectionGetCurrentTime(PickHandle(input, pools.connections, pools), &now));
            Check(tessel2_tagGetUpdateTime(PickHandle(input, pools.tags, pools), &now));
            break;
        }
        case 22: {
            // 0 to 3 rows, each a picked vector handle; the count passed matches the array.
            std::vector<tessel2_vector> rows(input.Byte() % 4);
            for (tessel2_vector& row : rows) {
                row = PickHandle(input, pools.vectors, pools);
            }
            Check(tessel2_connectionWriteHistoricalDataEx(PickHandle(input, pools.connections, pools), tagArray,
                                                          count, input.Time(), input.Time(),
                                                          static_cast<uint32_t>(rows.size()), rows.data()));
            break;
        }
        case 23: {
            const std::string batch = input.Text();
            Check(tessel2_connectionWriteBatchDataEx(PickHandle(input, pools.connections, pools), tagArray, count,
                                                     batch.c_str(), input.Time(),
                                                     PickHandle(input, pools.vectors, pools)));
            break;
        }
        case 24: {
            // Zero-initialised, so the write is given a zero handle for every tag.
            std::vector<tessel2_vector> vectors(tags.size());
            Check(tessel2_connectionWriteDiscreteData(PickHandle(input, pools.connections, pools), tagArray, count,
                                                      "B1", input.Time(), vectors.data()));
            break;
        }
        default:
            // Case 25: a full initialize, identity, uninitialize cycle; the identity string
            // outlives the uninitialize and is freed at the end.
            Check(tessel2_initialize());
            Keep(tessel2_getIdentity(&out), out, pools.strings);
            Check(tessel2_uninitialize());
            break;
        }
    }
    // Everything the host was given goes back.
    for (std::uint32_t handle : pools.strings) {
        // Statuses are ignored here, because many of these handles were already freed during the
        // run.
        tessel2_stringFree(handle);
    }
    for (std::uint32_t handle : pools.vectors) {
        tessel2_vectorFree(handle);
    }
    for (std::uint32_t handle : pools.connections) {
        // The shared connection stays open for the next input.
        if (owned(handle)) {
            tessel2_connectionClose(handle);
        }
    }
    return 0;
}

// The handle table, and cells whose texts hold zero bytes, in process: the
// exports are linked in statically so a test can place such a text in a
// vector the way the reads do.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <set>
#include <thread>
#include <vector>

#include "interface/HandleTable.h"
#include "common/ValueVector.h"
#include "support/TestFolder.h"
#include "tessel2.h"

namespace {

using tessel::HandleKind;
using tessel::HandleTable;
using tessel::ValueVector;

struct Counted {
    explicit Counted(int& destroyed) : destroyed_(destroyed) {}
    ~Counted() { ++destroyed_; }
    int& destroyed_;
};

TEST(HandleTable, HandlesAreNonZeroUniqueAndKindChecked)
{
    HandleTable& table = HandleTable::Instance();
    int destroyed = 0;
    std::set<std::uint32_t> seen;
    std::vector<std::uint32_t> handles;
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t handle = table.AddOwned(HandleKind::String, std::make_shared<Counted>(destroyed));
        EXPECT_NE(handle, 0u);
        EXPECT_TRUE(seen.insert(handle).second);
        handles.push_back(handle);
    }
    for (std::uint32_t handle : handles) {
        EXPECT_NE(table.Find<Counted>(HandleKind::String, handle), nullptr);
        EXPECT_EQ(table.Find<Counted>(HandleKind::Vector, handle), nullptr);
        EXPECT_FALSE(table.Remove(HandleKind::Node, handle));
        EXPECT_TRUE(table.Remove(HandleKind::String, handle));
        EXPECT_FALSE(table.Remove(HandleKind::String, handle));
    }
    EXPECT_EQ(destroyed, 1000);
}

TEST(HandleTable, BorrowedObjectsLiveAndDieWithTheirOwner)
{
    HandleTable& table = HandleTable::Instance();
    int destroyed = 0;
    auto owner = std::make_shared<std::pair<Counted, int>>(std::piecewise_construct, std::forward_as_tuple(destroyed),
                                                           std::forward_as_tuple(7));
    const std::uint32_t handle = table.AddBorrowed(HandleKind::Tag, std::shared_ptr<int>(owner, &owner->second));
    std::shared_ptr<int> found = table.Find<int>(HandleKind::Tag, handle);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, 7);

    // A call that found the object keeps its owner alive; once the owner is
    // gone the handle finds nothing, and retiring it destroys nothing.
    owner.reset();
    EXPECT_EQ(destroyed, 0);
    found.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(table.Find<int>(HandleKind::Tag, handle), nullptr);
    EXPECT_TRUE(table.Remove(HandleKind::Tag, handle));
    EXPECT_EQ(destroyed, 1);
}

TEST(HandleTable, AnObjectFoundByOneCallOutlivesTheRemovalOfItsHandle)
{
    HandleTable& table = HandleTable::Instance();
    int destroyed = 0;
    const std::uint32_t handle = table.AddOwned(HandleKind::Vector, std::make_shared<Counted>(destroyed));
    std::shared_ptr<Counted> inUse = table.Find<Counted>(HandleKind::Vector, handle);
    EXPECT_TRUE(table.Remove(HandleKind::Vector, handle));
    EXPECT_EQ(table.Find<Counted>(HandleKind::Vector, handle), nullptr);
    EXPECT_EQ(destroyed, 0);
    inUse.reset();
    EXPECT_EQ(destroyed, 1);
}

// An owned object that, like a connection, retires handles of its own
// table when it is destroyed.
struct RetiresOnDestruction {
    RetiresOnDestruction(HandleTable& table, std::vector<std::uint32_t> handles, int& destroyed)
        : table_(table), handles_(std::move(handles)), destroyed_(destroyed)
    {
    }
    ~RetiresOnDestruction()
    {
        for (std::uint32_t handle : handles_) {
            retired_ += table_.Remove(HandleKind::Tag, handle) ? 1 : 0;
        }
        ++destroyed_;
    }
    HandleTable& table_;
    std::vector<std::uint32_t> handles_;
    int& destroyed_;
    int retired_ = 0;
};

TEST(HandleTable, ObjectsLeftInATableAreDestroyedWhileItIsWhole)
{
    // A host that ends with connections open: the table goes with the
    // library and takes its objects along, whose destructors still call it.
    int destroyed = 0;
    {
        HandleTable table;
        auto owner = std::make_shared<std::vector<int>>(2000);
        std::vector<std::uint32_t> borrowed;
        for (int& object : *owner) {
            borrowed.push_back(table.AddBorrowed(HandleKind::Tag, std::shared_ptr<int>(owner, &object)));
        }
        for (int i = 0; i < 3; ++i) {
            table.AddOwned(HandleKind::Connection, std::make_shared<RetiresOnDestruction>(table, borrowed, destroyed));
        }
        table.AddOwned(HandleKind::Vector, std::make_shared<Counted>(destroyed));
    }
    EXPECT_EQ(destroyed, 4);
}

TEST(HandleTable, OwnersAreCountedAndTheirNumbersUsedAgain)
{
    HandleTable table;
    std::vector<std::shared_ptr<int>> owners;
    std::vector<std::uint32_t> handles;
    for (std::uint32_t i = 0; i < HandleTable::kMaxOwners; ++i) {
        owners.push_back(std::make_shared<int>(static_cast<int>(i)));
        handles.push_back(table.AddBorrowed(HandleKind::Tag, owners.back()));
    }
    // Every owner's handles find its own object; one owner more is refused
    // with the table's full error, and leaves nothing behind.
    EXPECT_EQ(*table.Find<int>(HandleKind::Tag, handles[12345]), 12345);
    const std::size_t live = table.Count();
    auto oneMore = std::make_shared<int>(-1);
    EXPECT_THROW(table.AddBorrowed(HandleKind::Tag, oneMore), tessel::HandleTableFull);
    EXPECT_EQ(table.Count(), live);
    // A second object of a known owner needs no new number; an owner whose
    // last handle is retired gives its number up.
    const std::uint32_t second = table.AddBorrowed(HandleKind::Tag, owners[7]);
    EXPECT_EQ(table.Find<int>(HandleKind::Tag, second), owners[7]);
    ASSERT_TRUE(table.Remove(HandleKind::Tag, handles[7]));
    EXPECT_THROW(table.AddBorrowed(HandleKind::Tag, oneMore), tessel::HandleTableFull);
    ASSERT_TRUE(table.Remove(HandleKind::Tag, second));
    const std::uint32_t added = table.AddBorrowed(HandleKind::Tag, oneMore);
    EXPECT_EQ(*table.Find<int>(HandleKind::Tag, added), -1);
    // The number's earlier owner is not confused with the new one.
    EXPECT_EQ(table.Find<int>(HandleKind::Tag, handles[7]), nullptr);
}

TEST(HandleTable, AFreedSlotWaitsBehindTheQuarantine)
{
    // A freed slot is used again only after kQuarantine further frees, and
    // with the next generation: with 255 generations the value of a freed
    // handle cannot come back within 255 x kQuarantine frees.
    HandleTable& table = HandleTable::Instance();
    const auto slotOf = [](std::uint32_t handle) { return handle & HandleTable::kMaxHandles; };
    const std::uint32_t first = table.AddOwned(HandleKind::Vector, std::make_shared<int>(0));
    ASSERT_TRUE(table.Remove(HandleKind::Vector, first));
    std::size_t frees = 0;
    std::uint32_t next = 0;
    do {
        next = table.AddOwned(HandleKind::Vector, std::make_shared<int>(0));
        ASSERT_TRUE(table.Remove(HandleKind::Vector, next));
        ++frees;
    } while (slotOf(next) != slotOf(first) && frees < 4 * HandleTable::kQuarantine);
    EXPECT_EQ(slotOf(next), slotOf(first));
    EXPECT_GE(frees, HandleTable::kQuarantine);
    EXPECT_NE(next, first);
}

TEST(HandleTable, ThreadsAddingAndRemovingDistinctHandlesDoNotInterfere)
{
    HandleTable& table = HandleTable::Instance();
    const std::size_t before = table.Count();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&table] {
            auto owner = std::make_shared<int>(0);
            int object = 0;
            for (int i = 0; i < 20000; ++i) {
                const std::uint32_t handle =
                    table.AddBorrowed(HandleKind::String, std::shared_ptr<int>(owner, &object));
                if (table.Find<int>(HandleKind::String, handle).get() != &object ||
                    !table.Remove(HandleKind::String, handle)) {
                    ADD_FAILURE() << "handle " << handle << " lost";
                    return;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(table.Count(), before);
}

// The text of an active-batch cell: identifier, zero byte, start, zero
// byte, end.
const std::string kActiveBatch("B-17\0" "1401234567\0" "-1", 18);

TEST(ZeroBytes, ATextCellKeepsEveryByteThroughGetStringAndCopy)
{
    auto vector = std::make_shared<ValueVector>();
    vector->AppendText(kActiveBatch);
    const std::uint32_t handle = HandleTable::Instance().AddOwned(HandleKind::Vector, std::move(vector));

    tessel2_string text = 0;
    ASSERT_EQ(tessel2_vectorGetString(handle, 0, &text), TESSEL2_OK);
    uint32_t size = 0;
    ASSERT_EQ(tessel2_stringCopy(text, nullptr, &size), TESSEL2_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, kActiveBatch.size());
    std::string copy(size, '\0');
    ASSERT_EQ(tessel2_stringCopy(text, copy.data(), &size), TESSEL2_OK);
    EXPECT_EQ(copy, kActiveBatch);
    EXPECT_EQ(tessel2_stringFree(text), TESSEL2_OK);
    EXPECT_EQ(tessel2_vectorFree(handle), TESSEL2_OK);
}

TEST(ZeroBytes, AnEmptyVectorFromAReadRefusesEveryIndex)
{
    const std::uint32_t handle =
        HandleTable::Instance().AddOwned(HandleKind::Vector, std::make_shared<ValueVector>());
    uint32_t length = 9;
    ASSERT_EQ(tessel2_vectorGetLength(handle, &length), TESSEL2_OK);
    EXPECT_EQ(length, 0u);
    tessel2_value_type type = 0;
    float value = 0;
    tessel2_string text = 0;
    EXPECT_EQ(tessel2_vectorGetType(handle, 0, &type), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(tessel2_vectorGetFloat(handle, 0, &value), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(tessel2_vectorGetString(handle, 0, &text), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(tessel2_vectorSetFloat(handle, 0, 1.0f), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(tessel2_vectorSetString(handle, 0, "x"), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(tessel2_vectorSetNull(handle, 0), TESSEL2_INVALID_ARGUMENT);
    EXPECT_EQ(tessel2_vectorFree(handle), TESSEL2_OK);
}

#if defined(_WIN32)
TEST(OutOfMemory, AVectorTooLargeForMemoryIsAFailureNotACrash)
{
    // A 32-bit process has 2 GiB of address space: 500 million cells (about
    // 4 GB) cannot be allocated, and the export must answer 1, not throw.
    tessel::testing::TemporaryDataFolder data;
    tessel2_vector vector = 0;
    EXPECT_EQ(tessel2_vectorCreate(500000000, &vector), TESSEL2_FAILED);
    EXPECT_EQ(vector, 0u);
}
#elif !defined(__SANITIZE_ADDRESS__)
TEST(OutOfMemory, AVectorTooLargeForMemoryIsAFailureNotACrash)
{
    // In a child whose address space is capped at 1 GiB, a vector of 500
    // million cells (about 4 GB, less than the machine has) cannot be
    // allocated: the export must answer 1, not throw or abort. Its line goes
    // to the default log of a temporary data folder.
    tessel::testing::TemporaryDataFolder data;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit cap {1ul << 30, 1ul << 30};
        ::setrlimit(RLIMIT_AS, &cap);
        tessel2_vector vector = 0;
        const tessel2_status status = tessel2_vectorCreate(500000000, &vector);
        ::_exit(status == TESSEL2_FAILED && vector == 0 ? 0 : 10 + static_cast<int>(status));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace

// Saving a configuration while another process holds its file open: a
// reader that shares delete access (the adapter's own reads) does not stop
// the save, a reader that lets go within a moment is waited for, and one
// that keeps it is reported, with the old file whole and nothing left over.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/Exception.h"
#include "configuration/Configuration.h"
#include "support/TestFolder.h"

namespace tessel {
namespace {

using testing::ReadFile;
using testing::TemporaryDataFolder;
using testing::TemporaryFolder;

// Looks for the holder executable in the same folder as the running test executable.
std::filesystem::path HolderProgram()
{
    std::wstring self(MAX_PATH, L'\0');
    // With a null module GetModuleFileNameW gives this process's own path and returns its length,
    // so the resize trims the buffer to exactly that path.
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return std::filesystem::path(self).parent_path() / "tessel-file-holder.exe";
}

// The holder process, ended when the object goes.
class Holder {
public:
    // Starts the holder with the file, the mode, the milliseconds and a ready-file path in its own
    // folder, then waits up to 20 seconds for the ready file to appear. Each path is quoted on the
    // command line so that spaces in it survive.
    Holder(const std::filesystem::path& file, const std::wstring& mode, int milliseconds)
    {
        const std::filesystem::path ready = signals_.Path() / "ready";
        std::wstring command = L"\"" + HolderProgram().wstring() + L"\" \"" + file.wstring() + L"\" " + mode + L" " +
                               std::to_wstring(milliseconds) + L" \"" + ready.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // CreateProcessW may write into its command-line buffer, so it is given the data of a
        // non-const string; FALSE keeps this process's handles out of the holder.
        if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process_) == 0) {
            // On failure process_ stays zeroed, so the destructor touches no handles, and holding_
            // stays false, so the test's ASSERT on Holding fails.
            ADD_FAILURE() << "the holder did not start (error " << ::GetLastError() << ")";
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The loop also ends when the holder has exited, for example because it could not open the
        // file, instead of waiting out the whole deadline.
        while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline &&
               ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Holding is decided by the ready file alone, which the holder creates only once it has
        // the file open; a holder that gave up or ran past the deadline leaves this false.
        holding_ = std::filesystem::exists(ready);
    }
    ~Holder()
    {
        if (process_.hProcess != nullptr) {
            // A holder given a limited time may already have exited, so only a live one is
            // terminated. The infinite wait makes sure the process, and with it its hold on the
            // file, is gone before the destructor returns, so the steps after the Holder's scope
            // see the file free.
            if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(process_.hProcess, 0);
            }
            ::WaitForSingleObject(process_.hProcess, INFINITE);
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
        }
    }
    // Copies would terminate and close the same process handles twice.
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool Holding() const { return holding_; }

private:
    TemporaryFolder signals_;
    PROCESS_INFORMATION process_{};
    bool holding_ = false;
};

// Entry names only, not full paths, in the directory's iteration order; used to check that a
// failed save leaves no extra files in the data folder.
std::vector<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class SaveWhileHeldTest : public ::testing::Test {
protected:
    // The file that Configuration("Line4") reads and writes in the temporary data folder.
    std::filesystem::path ConfigPath() const { return data_.Folder() / "Verdanta_Line4Configuration.xml"; }

    TemporaryDataFolder data_;
};

TEST_F(SaveWhileHeldTest, AReaderThatSharesDeleteAccessDoesNotStopTheSave)
{
    Configuration configuration("Line4");
    // Shared mode with 0 milliseconds holds the file until the Holder goes at the end of the test,
    // so the save runs while it is open with delete sharing.
    const Holder reader(ConfigPath(), L"shared", 0);
    ASSERT_TRUE(reader.Holding());

    configuration.SetDSN("WhileRead");
    configuration.Save();
    EXPECT_EQ(Configuration("Line4").DSN(), "WhileRead");
}

TEST_F(SaveWhileHeldTest, AReaderThatLetsGoWithinAMomentIsWaitedFor)
{
    Configuration configuration("Line4");
    // A 300 millisecond hold without delete sharing: the save passes only if it waits for the
    // reader to let go.
    const Holder reader(ConfigPath(), L"exclusive", 300);
    ASSERT_TRUE(reader.Holding());

    configuration.SetDSN("AfterTheReader");
    configuration.Save();
    EXPECT_EQ(Configuration("Line4").DSN(), "AfterTheReader");
}

TEST_F(SaveWhileHeldTest, AReaderThatKeepsTheFileFailsTheSaveAndLeavesTheOldFileWhole)
{
    Configuration configuration("Line4");
    // The file's bytes before the blocked save, compared with what is there once the holder is
    // gone.
    const std::string before = ReadFile(ConfigPath());
    configuration.SetDSN("Blocked");
    {
        // The inner scope ends the holder before the file is read back and saved again.
        const Holder reader(ConfigPath(), L"exclusive", 0);
        ASSERT_TRUE(reader.Holding());
        try {
            configuration.Save();
            ADD_FAILURE() << "saved over a file held without delete sharing";
        } catch (const Exception& failure) {
            // The system's reason follows the path.
            const std::string head = "Failed to save configuration to " + ConfigPath().string() + ": ";
            // rfind(head, 0) is 0 only when the message starts with head; the next check requires
            // the system's reason after it.
            EXPECT_EQ(failure.Message().rfind(head, 0), 0u) << failure.Message();
            EXPECT_GT(failure.Message().size(), head.size());
        }
    }
    EXPECT_EQ(ReadFile(ConfigPath()), before);
    const std::vector<std::string> names = NamesIn(data_.Folder());
    // Any temporary file that the failed save left behind would raise this count above two.
    EXPECT_EQ(names.size(), 2u) << "only the configuration and its log: " << ::testing::PrintToString(names);

    // Once the reader is gone the same save goes through.
    configuration.Save();
    // A fresh Configuration reads the file back, so this proves the DSN reached the disk, not just
    // the object in memory.
    EXPECT_EQ(Configuration("Line4").DSN(), "Blocked");
}

}  // namespace
}  // namespace tessel

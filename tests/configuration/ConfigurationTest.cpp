// The configuration file: the default document, loading the settings and the
// lists, saving the record back, and the failures of each.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/Exception.h"
#include "configuration/Configuration.h"
#include "configuration/ConnectionText.h"
#include "configuration/Credentials.h"
#include "configuration/CredentialsKey.h"
#include "platform/FileSystem.h"
#include "ConfigurationTestSupport.h"

namespace tessel {
namespace {

using testing::ConfigurationFileTest;
using testing::Fixture;
using testing::MessagesAt;
using testing::ReadFile;
using testing::ScopedEnvironment;
using testing::WriteFile;

// The Information message logged when construction writes the default document; it comes between
// the save message and the open message.
const char kDefaultCreated[] =
    "Default configuration created. You must manually complete the settings in the XML-file using a text editor. "
    "See the Tessel user guide for instructions.";

// Returns the message of a thrown Exception, or a marker text when nothing is thrown, so a missing
// throw shows up in the comparison. Exceptions of other types pass through.
std::string ExceptionMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& failure) {
        return failure.Message();
    }
    return "(nothing thrown)";
}

// A message that ends in the system's reason for a failure: on POSIX the
// text of `error`; on Windows the system's own message, whose words are
// not fixed here.
::testing::AssertionResult EndsInReason(const std::string& message, const std::string& head, int error) {
#ifdef _WIN32
    (void)error;
    // On Windows only the head is fixed; any non-empty text after it counts as the reason.
    if (message.rfind(head, 0) == 0 && message.size() > head.size()) {
        return ::testing::AssertionSuccess();
    }
#else
    // On POSIX the whole message must be the head followed by strerror of the given code.
    if (message == head + std::strerror(error)) {
        return ::testing::AssertionSuccess();
    }
#endif
    return ::testing::AssertionFailure() << "message \"" << message << "\" is not \"" << head << "<reason>\"";
}

// Replaces every occurrence, resuming the search after the inserted text so that a replacement
// containing `from` is not rescanned. For example, Replaced("aa", "a", "aa") gives "aaaa".
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class ConfigurationTest : public ConfigurationFileTest {};

// A missing file is written with the defaults and then read back. The log shows the save, the
// default notice and the open in that order, and one debug line per key as read, with the
// credentials masked.
TEST_F(ConfigurationTest, AMissingFileBecomesTheDefaultDocument) {
    const Configuration configuration("Line4");

    const std::filesystem::path path = ConfigPath("Line4");
    EXPECT_EQ(configuration.ConfigurationPath(), path.string());
    EXPECT_EQ(ReadFile(path), Fixture("default.xml"));

    const auto entries = Log("Line4");
    EXPECT_EQ(MessagesAt(entries, "Information"),
              (std::vector<std::string>{"Configuration saved to " + path.string(), kDefaultCreated,
                                        "Configuration: Xml-document opened."}));
    EXPECT_EQ(MessagesAt(entries, "Debug"),
              (std::vector<std::string>{"Configuration: Key:LogFileSize, Value:1048576",
                                        "Configuration: Key:LogLevel, Value:4",
                                        "Configuration: Key:DSN, Value:VerdantaTessel",
                                        "Configuration: Key:Credentials, Value:********",
                                        "Configuration: Key:QueryTimeout, Value:20",
                                        "Configuration: Key:StartTimeField, Value:Parameter Set Date",
                                        "Configuration: Key:StopTimeField, Value:Parameter Set Date"}));
    EXPECT_TRUE(MessagesAt(entries, "Error").empty());

    // 1048576 is 1024 × 1024.
    EXPECT_EQ(configuration.LogFileSize(), 1048576u);
    EXPECT_EQ(configuration.LogLevel(), 4);
    EXPECT_EQ(configuration.DSN(), "VerdantaTessel");
    EXPECT_EQ(configuration.UserName(), "");
    // Empty credentials give an empty user and password, not an error.
    EXPECT_EQ(configuration.Password(), "");
    EXPECT_EQ(configuration.QueryTimeout(), 20u);
    // LocalTimes is true even though no key for it appears among the debug lines.
    EXPECT_TRUE(configuration.LocalTimes());
    EXPECT_EQ(configuration.StartTimeField(), "Parameter Set Date");
    EXPECT_EQ(configuration.StopTimeField(), "Parameter Set Date");
    EXPECT_TRUE(configuration.AGPaths().empty());
    EXPECT_TRUE(configuration.DiscreteTags().empty());
    EXPECT_TRUE(configuration.AggregatedBatchNodes().empty());
}

TEST_F(ConfigurationTest, AnEmptyConnectionTextNamesVerdantaUnderscore) {
    // An empty connection text still gives a file name: the fixed prefix and suffix with nothing
    // between them.
    const Configuration configuration("");
    EXPECT_EQ(configuration.ConfigurationPath(), (data_.Folder() / "Verdanta_Configuration.xml").string());
    EXPECT_EQ(ReadFile(configuration.ConfigurationPath()), Fixture("default.xml"));
}

// The second construction must read the hand-edited file and leave it byte for byte as it is.
TEST_F(ConfigurationTest, ASecondConstructionReadsTheFileAndWritesNothing) {
    { const Configuration first("Line4"); }
    // A hand edit that a rewrite would undo: the comment and the DSN.
    const std::string edited = Replaced(Fixture("default.xml"), "<settings>\n", "<settings>\n    <!-- mine -->\n");
    const std::string file = Replaced(edited, "VerdantaTessel", "EditedDSN");
    WriteFile(ConfigPath("Line4"), file);
    // Entries logged before this point belong to the first construction and are skipped below.
    const std::size_t entriesBefore = Log("Line4").size();

    const Configuration second("Line4");
    EXPECT_EQ(second.DSN(), "EditedDSN");
    EXPECT_EQ(ReadFile(ConfigPath("Line4")), file);
    const auto entries = Log("Line4");
    // No later entry may report a save or a default document.
    for (std::size_t i = entriesBefore; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].message.find("saved"), std::string::npos) << entries[i].message;
        EXPECT_EQ(entries[i].message.find("Default configuration"), std::string::npos) << entries[i].message;
    }
}

TEST_F(ConfigurationTest, AConfiguredFileRoundTripsThroughSave) {
    WriteConfiguration("Plant", Fixture("configured.xml"));
    Configuration configuration("Plant");

    EXPECT_EQ(configuration.LogFileSize(), 2048u);
    // LogLevel is signed and keeps -1; 4294967295 is the largest unsigned 32-bit QueryTimeout.
    EXPECT_EQ(configuration.LogLevel(), -1);
    EXPECT_EQ(configuration.DSN(), "PlantDSN");
    EXPECT_EQ(configuration.QueryTimeout(), 4294967295u);
    EXPECT_EQ(configuration.StartTimeField(), "Batch Start");
    EXPECT_EQ(configuration.StopTimeField(), "Batch End");
    // The & and the quotes in these values check that XML escaping is undone on load and redone on
    // save.
    const std::vector<AGPathEntry> agPaths = {
        {"Imports:\\Kovane\\Unit1", "Start 1", "Stop 1"},
        {"Imports:\\Kovane\\Unit2", "Start & 2", "Stop \"2\""},
    };
    EXPECT_EQ(configuration.AGPaths(), agPaths);
    const std::vector<DiscreteTagEntry> tags = {
        {"Imports:\\Kovane\\Unit1", "pH", "1"},
        {"Imports:\\Kovane\\Unit2", "Yield", "0"},
    };
    EXPECT_EQ(configuration.DiscreteTags(), tags);
    const std::vector<AggregatedBatchNodeEntry> nodes = {
        {"Line A", {{"Imports:\\Kovane\\Unit1", "S1", "E1"}, {"Imports:\\Kovane\\Unit2", "S2", "E2"}}},
        {"Line B", {{"Imports:\\Kovane\\Unit3", "S3", "E3"}}},
    };
    EXPECT_EQ(configuration.AggregatedBatchNodes(), nodes);
    // Keys of other names are read and logged, and have no effect.
    const std::vector<std::string> debug = MessagesAt(Log("Plant"), "Debug");
    ASSERT_EQ(debug.size(), 8u);
    // Index 5 is the unknown Colour key, logged in file order among the known ones.
    EXPECT_EQ(debug[5], "Configuration: Key:Colour, Value:blue");

    // The save rebuilds the document: the own comment, the unknown key and
    // the sample of a configured list are gone; -1 comes back unsigned.
    configuration.Save();
    EXPECT_EQ(ReadFile(ConfigPath("Plant")), Fixture("configured-saved.xml"));

    // Reloading the saved file gives the same numbers and lists, so the rebuilt document loses
    // none of them.
    const Configuration reread("Plant");
    EXPECT_EQ(reread.QueryTimeout(), 4294967295u);
    EXPECT_EQ(reread.LogLevel(), -1);
    EXPECT_EQ(reread.AGPaths(), agPaths);
    EXPECT_EQ(reread.DiscreteTags(), tags);
    EXPECT_EQ(reread.AggregatedBatchNodes(), nodes);
}

TEST_F(ConfigurationTest, ListsRunFromTheFirstNamedElementToTheLastSibling) {
    WriteConfiguration("Lists", Fixture("list-rule.xml"));
    const Configuration configuration("Lists");

    // Two DSN settings: the later wins; settings lacking key or value are
    // skipped.
    EXPECT_EQ(configuration.DSN(), "Second");
    // Only the two DSN lines are logged as keys; the skipped settings leave no debug line.
    EXPECT_EQ(MessagesAt(Log("Lists"), "Debug"),
              (std::vector<std::string>{"Configuration: Key:DSN, Value:First",
                                        "Configuration: Key:DSN, Value:Second"}));
    // Two AG paths are read and no discrete tags.
    const std::vector<AGPathEntry> agPaths = {{"P1", "s1", "e1"}, {"P2", "s2", "e2"}};
    EXPECT_EQ(configuration.AGPaths(), agPaths);
    EXPECT_TRUE(configuration.DiscreteTags().empty());
    // One aggregated node has no entries, and Stray gets the P3 entry.
    const std::vector<AggregatedBatchNodeEntry> nodes = {
        {"Empty", {}},
        {"Stray", {{"P3", "s3", "e3"}}},
    };
    EXPECT_EQ(configuration.AggregatedBatchNodes(), nodes);
}

TEST_F(ConfigurationTest, EnablingASampleByRenamingItReadsIt) {
    // Renaming the sample's element to agpaths turns its one example entry into a real one, while
    // the other samples stay disabled.
    WriteConfiguration("Sample", Replaced(Fixture("default.xml"), "agpaths_example", "agpaths"));
    const Configuration configuration("Sample");
    EXPECT_EQ(configuration.AGPaths(),
              (std::vector<AGPathEntry>{{"Imports:\\Kovane\\Name", "StartTime", "StopTime"}}));
    EXPECT_TRUE(configuration.DiscreteTags().empty());
    EXPECT_TRUE(configuration.AggregatedBatchNodes().empty());
}

// Every element of a list is an entry; an attribute it lacks reads as empty
// text and is written back empty.
TEST_F(ConfigurationTest, MissingListAttributesReadAsEmptyTexts) {
    WriteConfiguration("Sparse", Fixture("missing-attributes.xml"));
    Configuration configuration("Sparse");
    // A missing attribute gives an empty string rather than a skipped entry.
    EXPECT_EQ(configuration.AGPaths(), (std::vector<AGPathEntry>{{"OnlyName", "", ""}}));
    EXPECT_EQ(configuration.DiscreteTags(), (std::vector<DiscreteTagEntry>{{"Imports:\\Kovane\\Unit1", "", ""}}));
    EXPECT_EQ(configuration.AggregatedBatchNodes(),
              (std::vector<AggregatedBatchNodeEntry>{{"", {{"", "S", "E"}}}}));
    // Missing attributes log no Error.
    EXPECT_TRUE(MessagesAt(Log("Sparse"), "Error").empty());

    configuration.Save();
    EXPECT_EQ(ReadFile(ConfigPath("Sparse")), Fixture("missing-attributes-saved.xml"));
}

TEST_F(ConfigurationTest, AMalformedFileIsLoggedAndThrownWithItsPathAndPosition) {
    const std::string expected =
        "The configuration file could not be loaded. It is not a valid XML file. Row 4, column 39: Error reading "
        "Attributes. (file: " + ConfigPath("Broken").string() + ")";
    // The same position whichever line ends the file uses.
    const std::string lf = Fixture("malformed.xml");
    // The same document with LF, CRLF and lone CR line ends must report the same row and column.
    for (const std::string& text : {lf, Replaced(lf, "\n", "\r\n"), Replaced(lf, "\n", "\r")}) {
        WriteConfiguration("Broken", text);
        // The message is thrown with the file's path and the position.
        EXPECT_EQ(ExceptionMessage([] { Configuration broken("Broken"); }), expected);
        // The thrown text is also the last Error in the log.
        EXPECT_EQ(MessagesAt(Log("Broken"), "Error").back(), expected);
        // A failed load leaves the file as written instead of replacing it with the default
        // document.
        EXPECT_EQ(tessel::testing::ReadRawFile(ConfigPath("Broken")), text);
    }
}

TEST_F(ConfigurationTest, AFileThatCannotBeReadNamesItsPathAndTheReason) {
    // A folder in the file's place exists but cannot be read as a file.
    std::filesystem::create_directories(ConfigPath("Unreadable"));
    const std::string head = "The configuration file could not be loaded. Failed to open file: ";
    const std::string tail = " (file: " + ConfigPath("Unreadable").string() + ")";
    // The message is split at the fixed tail, so only the middle reason part, which varies by
    // platform, is checked loosely.
    const std::string message = ExceptionMessage([] { Configuration unreadable("Unreadable"); });
    ASSERT_GT(message.size(), tail.size());
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
    EXPECT_TRUE(EndsInReason(message.substr(0, message.size() - tail.size()), head, EISDIR));
    // Exactly one Error is logged, with the same text as thrown.
    EXPECT_EQ(MessagesAt(Log("Unreadable"), "Error"), std::vector<std::string>{message});
}

// A well-formed file without the settings element is refused like a
// malformed one rather than read as defaults.
TEST_F(ConfigurationTest, ADocumentWithoutSettingsIsRefused) {
    // The root element is config and holds a setting, but there is no settings element.
    WriteConfiguration("Other", "<?xml version=\"1.0\" ?>\n<config>\n    <setting key=\"DSN\" value=\"x\" />\n</config>\n");
    const std::string expected = "The configuration file could not be loaded. It has no settings element. (file: " +
                                 ConfigPath("Other").string() + ")";
    EXPECT_EQ(ExceptionMessage([] { Configuration other("Other"); }), expected);
    // One Error is logged with the thrown text.
    EXPECT_EQ(MessagesAt(Log("Other"), "Error"), std::vector<std::string>{expected});
}

// The data folder would have to lie under a regular file, so creating it fails with ENOTDIR and
// the save of the default document throws out of the constructor.
TEST_F(ConfigurationTest, ADefaultDocumentThatCannotBeWrittenEndsTheConstruction) {
    // The machine folder names a file, so the data folder cannot be made.
    const std::filesystem::path blocker = data_.Root() / "not-a-folder";
    WriteFile(blocker, "x");
    ScopedEnvironment programData(tessel::testing::kMachineFolderVariable, blocker.string());
    // The expected path joins the machine folder, the fixed subfolders and the connection's file
    // name.
    const std::string path = (blocker / "Kovane" / "Tessel" / "Verdanta_Line4Configuration.xml").string();
    EXPECT_TRUE(EndsInReason(ExceptionMessage([] { Configuration failed("Line4"); }),
                             "Failed to save configuration to " + path + ": ", ENOTDIR));
}

TEST_F(ConfigurationTest, SaveReportsAFileItCannotWrite) {
    Configuration configuration("Line4");
    // The file is swapped for a folder after construction, so the save meets EISDIR.
    std::filesystem::remove(ConfigPath("Line4"));
    std::filesystem::create_directories(ConfigPath("Line4"));
    EXPECT_TRUE(EndsInReason(ExceptionMessage([&] { configuration.Save(); }),
                             "Failed to save configuration to " + ConfigPath("Line4").string() + ": ", EISDIR));
}

// A full disk is played by a file size limit, which only POSIX systems have.
#ifndef _WIN32
TEST_F(ConfigurationTest, ASaveThatFailsMidWayKeepsThePreviousFile) {
    // In a child whose file size limit lets only part of the document reach
    // the disk (a full disk, in effect): the save fails, the previous file is
    // whole and no temporary file is left beside it.
    Configuration configuration("Line4");
    const std::string before = ReadFile(ConfigPath("Line4"));
    // The child carries the size limit, so the test process and its later save keep no limit.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // The soft and hard limits are both 512 bytes, so the child cannot raise the limit back.
        const rlimit limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        configuration.SetDSN("ChangedSource");
        const std::string message = ExceptionMessage([&] { configuration.Save(); });
        const std::string expected =
            "Failed to save configuration to " + ConfigPath("Line4").string() + ": " + std::strerror(EFBIG);
        ::_exit(message == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child reports through its exit code, which is 0 only when the save failed with EFBIG's
    // text.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail as expected";
    // The parent still reads the file that existed before the child's failed save.
    EXPECT_EQ(ReadFile(ConfigPath("Line4")), before);
    std::vector<std::string> names;
    // Only the configuration and its log may remain, which shows that no temporary file was left.
    for (const auto& entry : std::filesystem::directory_iterator(ConfigPath("Line4").parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("Verdanta_Line4Configuration.xml",
                                                       "Verdanta_Line4TesselLog.log"));

    // A save that succeeds replaces the file and keeps its mode.
    std::filesystem::permissions(ConfigPath("Line4"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write |
                                                          std::filesystem::perms::group_read);
    configuration.SetDSN("ChangedSource");
    configuration.Save();
    EXPECT_NE(ReadFile(ConfigPath("Line4")).find("ChangedSource"), std::string::npos);
    // The successful save keeps 0640 instead of resetting the mode.
    EXPECT_EQ(std::filesystem::status(ConfigPath("Line4")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}
#endif

// Saving twice with the same key and inputs writes the same bytes.
TEST_F(ConfigurationTest, SaveEnciphersTheCredentialsAndLoadReadsThemBack) {
    {
        Configuration configuration("Secure");
        configuration.SetDSN("PlantDSN");
        configuration.SetUserName("operator");
        configuration.SetPassword("pa55word");
        configuration.Save();
        const std::string first = ReadFile(ConfigPath("Secure"));
        configuration.Save();
        EXPECT_EQ(ReadFile(ConfigPath("Secure")), first);

        // EncryptCredentials with the check text gives exactly the stored value. Apart from that
        // value and the DSN, the file equals the default document.
        const std::string stored = EncryptCredentials("operator", "pa55word", kCredentialsCheckText);
        EXPECT_EQ(first, Replaced(Replaced(Fixture("default.xml"), "\"VerdantaTessel\"", "\"PlantDSN\""),
                                  "\"Credentials\" value=\"\"", "\"Credentials\" value=\"" + stored + "\""));
    }
    const Configuration reread("Secure");
    EXPECT_EQ(reread.DSN(), "PlantDSN");
    EXPECT_EQ(reread.UserName(), "operator");
    EXPECT_EQ(reread.Password(), "pa55word");

    const std::string log = ReadFile(LogPath("Secure"));
    // The log shows only the masked value; neither the password nor the stored cipher text appears
    // in it.
    EXPECT_NE(log.find("Configuration: Key:Credentials, Value:********\n"), std::string::npos);
    EXPECT_EQ(log.find("pa55word"), std::string::npos);
    EXPECT_EQ(log.find(EncryptCredentials("operator", "pa55word", kCredentialsCheckText)), std::string::npos);
}

TEST_F(ConfigurationTest, SaveWithEmptyCredentialsWritesAnEmptyValue) {
    // Starts from a file whose credentials were saved for op and pw.
    WriteConfiguration("Cleared", Replaced(Fixture("default.xml"), "\"Credentials\" value=\"\"",
                                           "\"Credentials\" value=\"" +
                                               EncryptCredentials("op", "pw", kCredentialsCheckText) + "\""));
    Configuration configuration("Cleared");
    ASSERT_EQ(configuration.Password(), "pw");
    configuration.SetUserName("");
    configuration.SetPassword("");
    configuration.Save();
    // An empty user and password are written as an empty value, which brings the file back to the
    // default document.
    EXPECT_EQ(ReadFile(ConfigPath("Cleared")), Fixture("default.xml"));
}

TEST_F(ConfigurationTest, SaveRefusesAnUnusableKeyAndLeavesTheFileAlone) {
    Configuration configuration("BadKey");
    const std::string before = ReadFile(ConfigPath("BadKey"));
    // A 3-byte key is below the 4-byte minimum; the variable is set only for this scope.
    ScopedEnvironment key(kCredentialsKeyVariable, "abc");

    configuration.SetUserName("operator");
    configuration.SetPassword("pa55word");
    try {
        configuration.Save();
        ADD_FAILURE() << "saved under a 3-byte key";
    } catch (const Exception& failure) {
        // The outer message names the file; the reason is carried by the inner exception.
        EXPECT_EQ(failure.Message(), "Failed to save configuration to " + ConfigPath("BadKey").string());
        ASSERT_NE(failure.Inner(), nullptr);
        EXPECT_EQ(failure.Inner()->Message(),
                  "The credentials key in VERDANTA_CREDENTIALS_KEY must be 4 to 56 bytes long");
    }
    // A refused save leaves the file untouched.
    EXPECT_EQ(ReadFile(ConfigPath("BadKey")), before);
    EXPECT_EQ(MessagesAt(Log("BadKey"), "Error"),
              std::vector<std::string>{"Configuration::Save: The credentials key in VERDANTA_CREDENTIALS_KEY must be "
                                       "4 to 56 bytes long; the configuration was not saved."});

    // Without credentials to encipher the key is not needed.
    configuration.SetUserName("");
    // With empty credentials nothing is enciphered, so the bad key is never used and the save
    // succeeds.
    configuration.SetPassword("");
    configuration.SetDSN("Other");
    configuration.Save();
    EXPECT_EQ(Configuration("BadKey").DSN(), "Other");
}

// Credentials saved under another key are set aside with a Warning that
// names the configuration and never the values; read under their own key
// they give no Warning.
TEST_F(ConfigurationTest, CredentialsOfAnotherKeyAreSetAsideWithAWarning) {
    {
        // The key is set only inside this block, where the reread gets the credentials back.
        ScopedEnvironment key(kCredentialsKeyVariable, "the plant's own key");
        Configuration configuration("Rekeyed");
        configuration.SetUserName("operator");
        configuration.SetPassword("pa55word");
        configuration.Save();
        EXPECT_EQ(Configuration("Rekeyed").Password(), "pa55word");
    }
    // Credentials read under their own key log no Warning.
    EXPECT_TRUE(MessagesAt(Log("Rekeyed"), "Warning").empty());
    const std::string file = ReadFile(ConfigPath("Rekeyed"));
    const std::string marker = "key=\"Credentials\" value=\"";
    // Cuts out the stored value between the marker and the next quote.
    const std::size_t begin = file.find(marker) + marker.size();
    const std::string stored = file.substr(begin, file.find('"', begin) - begin);
    // Guards the cut, since a failed find would give a short or meaningless value.
    ASSERT_GE(stored.size(), 64u);

    // The built-in key, and another key of the variable.
    for (const std::string& otherKey : {std::string(), std::string("another key")}) {
        // Removing the log first makes the Warning check see only this reread.
        std::filesystem::remove(LogPath("Rekeyed"));
        ScopedEnvironment key(kCredentialsKeyVariable, otherKey);
        const Configuration reread("Rekeyed");
        // The credentials are set aside as empty rather than thrown, so the construction still
        // succeeds.
        EXPECT_EQ(reread.UserName(), "");
        EXPECT_EQ(reread.Password(), "");
        EXPECT_EQ(MessagesAt(Log("Rekeyed"), "Warning"),
                  std::vector<std::string>{"Configuration: The stored credentials of " +
                                           ConfigPath("Rekeyed").string() +
                                           " could not be read with the current key (VERDANTA_CREDENTIALS_KEY); they "
                                           "are treated as absent and must be entered again."});
        const std::string log = ReadFile(LogPath("Rekeyed"));
        // Neither the user, the password nor the stored cipher text may appear in the log.
        for (const std::string& secret : {std::string("operator"), std::string("pa55word"), stored}) {
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        }
    }
}

TEST_F(ConfigurationTest, ConnectionTextsThatWouldLeaveTheFolderAreRefusedBeforeAnyFile) {
    // Separators and control characters, including DEL and an embedded NUL; the 5-byte length
    // keeps the bytes after the NUL.
    for (const std::string& text : {std::string("a/b"), std::string("..\\up"), std::string("/"),
                                    std::string("tab\there"), std::string("line\nbreak"), std::string("del\x7f"),
                                    std::string("nul\0x", 5)}) {
        EXPECT_FALSE(IsValidConnectionText(text)) << text;
        EXPECT_EQ(ExceptionMessage([&] { Configuration refused(text); }),
                  "Configuration: The connection name must not contain a path separator ('/' or '\\') or a control "
                  "character.");
    }
    // Each refusal comes before any folder is made, so the data root stays empty.
    EXPECT_TRUE(std::filesystem::is_empty(data_.Root()));
}

// Names that Windows would turn into another file, an alternate stream or a
// device are refused on every platform, so that a name means the same files
// everywhere.
TEST_F(ConfigurationTest, ConnectionTextsThatAreNoPortableFileNamesAreRefused) {
    // Reserved characters, a trailing dot or blank, "..", and device names in any case, with one
    // or more extensions or blanks before the dot.
    const std::vector<std::string> refused = {
        "a:b",  "a*b",  "a?b",  "say\"hi\"", "a<b",     "a>b",    "a|b",      "Line4.",   "Line4 ", "..",
        "CON",  "con",  "Prn",  "AUX",         "nul",     "NUL.txt", "nul.tar.gz", "COM1",  "com9", "LPT1",
        "lpt9.log", "CON .xml", "AUX  "};
    for (const std::string& text : refused) {
        EXPECT_FALSE(IsValidConnectionText(text)) << text;
        EXPECT_EQ(ExceptionMessage([&] { Configuration refused(text); }),
                  "Configuration: The connection name must be a portable file name: none of the characters : * ? \" "
                  "< > |, no trailing dot or blank, and no device name such as CON, NUL, COM1 or LPT1.")
            << text;
    }
    EXPECT_TRUE(std::filesystem::is_empty(data_.Root()));

    // Names that only look like reserved ones: longer words, ports outside 1 to 9, LPT with no
    // digit, device names with a prefix or a suffix, a leading blank, dotted names and UTF-8 text.
    const std::vector<std::string> accepted = {"",        "Line4",   "Z\xc3\xbcrich plant 2", "a.b",  " lead",
                                               "CONSOLE", "NULL",    "COM10",  "COM0",  "LPT",  "xCON",
                                               "con_1",   ".hidden", "COM1x.txt", "Temp \xc2\xb0" "C"};
    for (const std::string& text : accepted) {
        EXPECT_TRUE(IsValidConnectionText(text)) << text;
        const Configuration configuration(text);
        // u8path reads the name as UTF-8, so the non-ASCII names give the same file name on every
        // platform.
        EXPECT_TRUE(std::filesystem::is_regular_file(data_.Folder() /
                                                     std::filesystem::u8path("Verdanta_" + text + "Configuration.xml")))
            << text;
    }
}

// The longest accepted name: found by growing it until the check refuses.
std::size_t LongestAcceptedNameLength() {
    // A linear search from length 1; it returns 0 if length 1 is already refused or if every
    // length up to 4999 is accepted, which the caller's ASSERT_GT rejects.
    for (std::size_t length = 1; length < 5000; ++length) {
        if (!IsValidConnectionText(std::string(length, 'n'))) {
            return length - 1;
        }
    }
    return 0;
}

// Near the length limits the longest accepted name still saves (its
// temporary file included), and one character more is refused before any
// file is made. With a short data folder the name's own limit binds; under a
// deep one, the limit of the whole path.
TEST_F(ConfigurationTest, NamesWhoseFilesWouldPassThePathLimitsAreRefused) {
    const std::filesystem::path shallow = data_.Root() / "short";
    std::filesystem::path deep = data_.Root() / "deep";
#ifdef _WIN32
    constexpr std::size_t kDeepTarget = 120;
#else
    // The deep folder's target length is set per platform, so that under it the whole path's limit
    // binds rather than the name's own.
    constexpr std::size_t kDeepTarget = 3950;
#endif
    // Grows in 40-character components until the target is reached, so the final length is the
    // first step at or above it.
    while (deep.string().size() < kDeepTarget) {
        deep /= std::string(40, 'd');
    }
    for (const std::filesystem::path& machineFolder : {shallow, deep}) {
        SCOPED_TRACE(machineFolder.string().size());
        // The machine's folder exists (Windows finds no folder that does not).
        std::filesystem::create_directories(machineFolder);
        ScopedEnvironment programData(tessel::testing::kMachineFolderVariable, machineFolder.string());
        const std::filesystem::path folder = machineFolder / "Kovane" / "Tessel";
        // Measured after the variable is set, because the longest name depends on the folder's
        // path.
        const std::size_t longest = LongestAcceptedNameLength();
        ASSERT_GT(longest, 0u);
        // Under 260 for both folders, so even the short folder leaves the name a bound of its own.
        ASSERT_LT(longest, 260u);

        const std::string tooLong(longest + 1, 'n');
        EXPECT_EQ(ExceptionMessage([&] { Configuration refused(tooLong); }),
                  "Configuration: The connection name is too long: its configuration file would pass the path "
                  "length limit of the system.");
        // A refused name creates not even the first subfolder under the machine folder.
        EXPECT_FALSE(std::filesystem::exists(machineFolder / "Kovane"));

        const std::string name(longest, 'n');
        Configuration configuration(name);
        configuration.SetDSN("Saved");
        configuration.Save();
        EXPECT_EQ(Configuration(name).DSN(), "Saved");
        // 2 entries, so no temporary file survives the save.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
                  2)
            << "only the configuration and its log";
#ifndef _WIN32
        // The check is no stricter than the system: one character more and
        // the widest temporary name of a save could not be created.
        const std::string widestTemporary =
            (folder / ("Verdanta_" + tooLong + "Configuration.xml.4294967295.4294967295.tmp")).string();
        errno = 0;
        EXPECT_EQ(std::fopen(widestTemporary.c_str(), "w"), nullptr);
        // fopen fails with ENAMETOOLONG, which shows that the refusal matches the system's own
        // limit.
        EXPECT_EQ(errno, ENAMETOOLONG);
#endif
    }
}

// Without a data folder there is no place for the file; refused rather than
// put at the root of the drive.
TEST(ConfigurationFilePathTest, NeedsADataFolder) {
    // The path is the folder, the platform's separator, then the base name followed by
    // Configuration.xml.
    EXPECT_EQ(ConfigurationFilePath("/data", "Verdanta_Line4"), "/data" + std::string(1, platform::kPathSeparator) +
                                                                    "Verdanta_Line4Configuration.xml");
    EXPECT_THROW(ConfigurationFilePath("", "Verdanta_Line4"), Exception);
}

}  // namespace
}  // namespace tessel

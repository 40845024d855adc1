/*
 * Decides whether a connection text can become part of file names, and gives a sentence saying why
 * not. The character checks run in a fixed order, so a text with several problems reports the
 * first group it hits: separators and control bytes, then reserved characters, then a trailing dot
 * or blank, then device names. Only a text that passes them is measured, through its configuration
 * file path and the longest temporary path of a save.
 */
#include "configuration/ConnectionText.h"

#include <array>
#include <cctype>
#include <cstring>

#include "configuration/Configuration.h"
#include "logging/DataFolder.h"
#include "platform/FileSystem.h"
#include "platform/ReplacementFile.h"

namespace tessel {

namespace {

bool LeavesFolder(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    // Bytes are compared as unsigned, so UTF-8 bytes above 0x7F, which are negative in a signed
    // char, are not taken for control characters.
    return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
}

bool IsReservedCharacter(char c)
{
    // strchr also finds the string's terminating NUL, so without the second test '\0' would count
    // as reserved.
    return std::strchr(":*?\"<>|", c) != nullptr && c != '\0';
}

std::string UpperAscii(std::string text)
{
    for (char& c : text) {
        // The cast keeps bytes above 0x7F from reaching toupper as negative values, which it does
        // not accept.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Windows maps these names to devices whatever follows the first dot, and
// ignores blanks before that dot.
bool IsDeviceName(const std::string& text)
{
    // Without a dot, find gives npos and substr takes the whole text. For "com1 .txt", the base
    // "com1 " is trimmed to "com1" and upper-cased to "COM1", a device.
    std::string base = text.substr(0, text.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    base = UpperAscii(base);
    static const std::array<const char*, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : kDevices) {
        if (base == device) {
            return true;
        }
    }
    // Only one digit from 1 to 9 counts, so COM0 and COM10 pass.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace

ConnectionTextProblem ConnectionTextCharactersProblem(const std::string& text)
{
    // The whole text is scanned for these bytes before any reserved character is looked for, so
    // "a:/b" reports LeavesFolder.
    for (char c : text) {
        if (LeavesFolder(c)) {
            return ConnectionTextProblem::LeavesFolder;
        }
    }
    for (char c : text) {
        if (IsReservedCharacter(c)) {
            return ConnectionTextProblem::NotPortable;
        }
    }
    if (!text.empty() && (text.back() == '.' || text.back() == ' ')) {
        return ConnectionTextProblem::NotPortable;
    }
    if (IsDeviceName(text)) {
        return ConnectionTextProblem::NotPortable;
    }
    return ConnectionTextProblem::None;
}

ConnectionTextProblem FindConnectionTextProblem(const std::string& text, const std::string& dataFolder)
{
    const ConnectionTextProblem characters = ConnectionTextCharactersProblem(text);
    // With an empty data folder, this returns the characters' result, which is None at this point.
    if (characters != ConnectionTextProblem::None || dataFolder.empty()) {
        return characters;
    }
    // The temporary file of a save has the longest name of the connection's
    // files; the log and its backup are shorter.
    const std::string configuration = ConfigurationFilePath(dataFolder, kConfigurationFilePrefix + text);
    if (!platform::FitsPathLimits(configuration) ||
        !platform::FitsPathLimits(platform::ReplacementFile::LongestTemporaryPath(configuration))) {
        return ConnectionTextProblem::TooLong;
    }
    return ConnectionTextProblem::None;
}

bool IsValidConnectionText(const std::string& text)
{
    return FindConnectionTextProblem(text, DataFolderPath()) == ConnectionTextProblem::None;
}

std::string ConnectionTextProblemText(ConnectionTextProblem problem)
{
    switch (problem) {
    case ConnectionTextProblem::None:
        return "The connection name is valid.";
    case ConnectionTextProblem::LeavesFolder:
        return "The connection name must not contain a path separator ('/' or '\\') or a control character.";
    case ConnectionTextProblem::NotPortable:
        return "The connection name must be a portable file name: none of the characters : * ? \" < > |, no "
               "trailing dot or blank, and no device name such as CON, NUL, COM1 or LPT1.";
    case ConnectionTextProblem::TooLong:
        return "The connection name is too long: its configuration file would pass the path length limit of the "
               "system.";
    }
    // Reached only for a value outside the four enumerators.
    return "The connection name is not valid.";
}

}  // namespace tessel

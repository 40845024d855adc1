/*
 * Keeps the configuration dialog's data source, user name and password, along with a copy of the
 * credentials it was opened with. A new credential is cut to kMaxCredentialCharacters characters
 * unless it equals the stored one, so a stored value longer than the cap survives unchanged; the
 * field limits follow the same rule. Password text is wiped when replaced and on destruction.
 */
#include "configuration/ConfigurationDialogState.h"

#include <algorithm>
#include <utility>

#include "configuration/SecureWipe.h"

namespace tessel {

namespace {

bool StartsCharacter(char byte)
{
    // UTF-8 continuation bytes are 10xxxxxx; every other byte starts a
    // character (invalid bytes count as one character each).
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// Replaces a secret so that its old bytes do not linger in freed memory.
void ReplaceSecret(std::string& secret, std::string text)
{
    SecureWipe(secret);
    secret = std::move(text);
}

// Counts lead bytes only, so a two-byte UTF-8 character such as é counts once.
std::size_t CharacterCount(const std::string& text)
{
    std::size_t characters = 0;
    for (char byte : text) {
        characters += StartsCharacter(byte) ? 1 : 0;
    }
    return characters;
}

// While a field still holds its stored value, the limit widens to that value's length so the value
// is not cut.
std::size_t FieldLimit(const std::string& value, const std::string& stored)
{
    return value == stored ? std::max(kMaxCredentialCharacters, CharacterCount(stored)) : kMaxCredentialCharacters;
}

}  // namespace

std::string CutToCharacters(std::string text, std::size_t limit)
{
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Finds the byte where the character after the limit starts: with limit 2, "abc" is cut at
        // index 2 to "ab", and trailing continuation bytes of the last kept character stay.
        if (StartsCharacter(text[at]) && characters++ == limit) {
            SecureWipe(text.data() + at, text.size() - at);
            text.resize(at);
            break;
        }
    }
    return text;
}

ConfigurationDialogState::ConfigurationDialogState(std::string dataSource, std::string userName,
                                                   std::string password)
    : dataSource_(std::move(dataSource)),
      userName_(userName),
      password_(password),
      storedUserName_(std::move(userName)),
      storedPassword_(std::move(password))
{
}

ConfigurationDialogState::~ConfigurationDialogState()
{
    SecureWipe(password_);
    SecureWipe(storedPassword_);
}

void ConfigurationDialogState::SetDataSource(std::string text)
{
    dataSource_ = std::move(text);
}

void ConfigurationDialogState::SetUserName(std::string text)
{
    // Only an unchanged stored name escapes the cut.
    userName_ = text == storedUserName_ ? std::move(text) : CutToCharacters(std::move(text), kMaxCredentialCharacters);
}

void ConfigurationDialogState::SetPassword(std::string text)
{
    if (text == storedPassword_) {
        ReplaceSecret(password_, std::move(text));
    } else {
        ReplaceSecret(password_, CutToCharacters(std::move(text), kMaxCredentialCharacters));
    }
}

std::size_t ConfigurationDialogState::UserNameFieldLimit() const
{
    return FieldLimit(userName_, storedUserName_);
}

std::size_t ConfigurationDialogState::PasswordFieldLimit() const
{
    return FieldLimit(password_, storedPassword_);
}

}  // namespace tessel

#include "configuration/ConfigurationDialogState.h"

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

}  // namespace

std::string CutToCharacters(std::string text, std::size_t limit)
{
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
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
      userName_(CutToCharacters(std::move(userName), kMaxCredentialCharacters)),
      password_(CutToCharacters(std::move(password), kMaxCredentialCharacters))
{
}

ConfigurationDialogState::~ConfigurationDialogState()
{
    SecureWipe(password_);
}

void ConfigurationDialogState::SetDataSource(std::string text)
{
    dataSource_ = std::move(text);
}

void ConfigurationDialogState::SetUserName(std::string text)
{
    userName_ = CutToCharacters(std::move(text), kMaxCredentialCharacters);
}

void ConfigurationDialogState::SetPassword(std::string text)
{
    ReplaceSecret(password_, CutToCharacters(std::move(text), kMaxCredentialCharacters));
}

}  // namespace tessel

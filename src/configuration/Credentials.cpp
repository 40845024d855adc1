#include "configuration/Credentials.h"

#include <cstdint>
#include <cstring>

#include <boost/format.hpp>

#include "common/Exception.h"
#include "configuration/Blowfish.h"
#include "configuration/CredentialsKey.h"
#include "configuration/HexText.h"
#include "configuration/SecureWipe.h"

namespace tessel {

namespace {

// Wipes a plain-text buffer however the function that owns it ends.
class WipedText {
public:
    WipedText() = default;
    explicit WipedText(std::string text) : text_(std::move(text)) {}
    ~WipedText() { SecureWipe(text_); }
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;

    std::string& operator*() { return text_; }
    std::string* operator->() { return &text_; }

private:
    std::string text_;
};

std::uint8_t* Bytes(std::string& text) {
    return reinterpret_cast<std::uint8_t*>(&text[0]);
}

// Splits off the text before the first "|"; without one, the whole rest.
void CutField(std::string& rest, std::string& field) {
    const std::size_t bar = rest.find('|');
    if (bar == std::string::npos) {
        field.swap(rest);
        SecureWipe(rest);
        return;
    }
    field.assign(rest, 0, bar);
    rest.erase(0, bar + 1);
}

// A field decodes onto itself; one that is not hexadecimal (only possible
// when the stored text was not written under this key) keeps the first half
// of its characters, so a wrong key still gives texts of bounded size.
void DecodeField(std::string& field) {
    if (!HexDecode(field, field)) {
        field.resize(field.size() / 2);
    }
}

}  // namespace

std::string EncryptCredentials(const std::string& userName, const std::string& password,
                               const std::string& checkText, const std::string& key) {
    const BlowfishEcb cipher(key);
    WipedText plain((boost::format("%1%|%2%|%3%") % HexEncode(userName) % HexEncode(password) % HexEncode(checkText))
                        .str());
    const std::size_t blocks = (plain->size() + BlowfishEcb::kBlockSize - 1) / BlowfishEcb::kBlockSize;
    plain->resize(blocks * BlowfishEcb::kBlockSize, '\0');
    cipher.Encipher(Bytes(*plain), plain->size());
    return HexEncode(*plain);
}

std::string EncryptCredentials(const std::string& userName, const std::string& password,
                               const std::string& checkText) {
    return EncryptCredentials(userName, password, checkText, CredentialsKey());
}

std::optional<CredentialFields> DecipherCredentials(const std::string& stored, const std::string& key) {
    // Only whole enciphered blocks of digits are deciphered, so nothing is
    // ever read or written past the buffer.
    if (stored.size() % (2 * BlowfishEcb::kBlockSize) != 0) {
        throw Exception("The stored credentials are not a multiple of 16 hexadecimal digits");
    }
    WipedText rest;
    if (!HexDecode(stored, *rest)) {
        throw Exception("The stored credentials hold a character that is not a hexadecimal digit");
    }
    const BlowfishEcb cipher(key);
    cipher.Decipher(Bytes(*rest), rest->size());
    // The padding, and anything after the first zero byte, fall away.
    rest->resize(std::strlen(rest->c_str()));

    CredentialFields fields;
    CutField(*rest, fields.userName);
    if (fields.userName.empty()) {
        return std::nullopt;
    }
    if (rest->empty()) {
        throw Exception("Could not parse string 1");
    }
    DecodeField(fields.userName);

    CutField(*rest, fields.password);
    if (fields.password.empty()) {
        return fields;
    }
    if (rest->empty()) {
        throw Exception("Could not parse string 2");
    }
    DecodeField(fields.password);

    CutField(*rest, fields.checkText);
    if (fields.checkText.empty()) {
        return fields;
    }
    if (!rest->empty()) {
        throw Exception("Could not parse string 3");
    }
    DecodeField(fields.checkText);
    return fields;
}

}  // namespace tessel

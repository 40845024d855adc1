#include "configuration/Blowfish.h"

#include <boost/format.hpp>

#include "common/Exception.h"
#include "configuration/SecureWipe.h"

namespace tessel {

namespace {

void CheckWholeBlocks(std::size_t size) {
    if (size % BlowfishEcb::kBlockSize != 0) {
        throw Exception((boost::format("BlowfishEcb: %1% bytes are not a whole number of %2%-byte blocks.") % size %
                         BlowfishEcb::kBlockSize)
                            .str());
    }
}

}  // namespace

BlowfishEcb::BlowfishEcb(const std::string& key) {
    if (key.size() < kMinKeySize || key.size() > kMaxKeySize) {
        throw Exception(
            (boost::format("BlowfishEcb: A key must be %1% to %2% bytes long.") % kMinKeySize % kMaxKeySize).str());
    }
    // nettle reports keys whose S-boxes hold a repeated word as weak, but the
    // cipher is still the standard one for them; stored texts must decipher
    // under every key they were written with, so the report is not used.
    static_cast<void>(blowfish_set_key(&context_, key.size(), reinterpret_cast<const std::uint8_t*>(key.data())));
}

BlowfishEcb::~BlowfishEcb() {
    SecureWipe(&context_, sizeof context_);
}

void BlowfishEcb::Encipher(std::uint8_t* data, std::size_t size) const {
    CheckWholeBlocks(size);
    blowfish_encrypt(&context_, size, data, data);
}

void BlowfishEcb::Decipher(std::uint8_t* data, std::size_t size) const {
    CheckWholeBlocks(size);
    blowfish_decrypt(&context_, size, data, data);
}

}  // namespace tessel

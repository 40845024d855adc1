#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <nettle/blowfish.h>

namespace tessel {

// The standard Blowfish cipher (16 rounds, the published pi constants and key
// schedule) in ECB mode: every 8-byte block on its own, no IV, no chaining.
// Within a block the left half is bytes 0-3 and the right half bytes 4-7,
// each most significant byte first.
class BlowfishEcb {
public:
    static constexpr std::size_t kBlockSize = 8;
    static constexpr std::size_t kMinKeySize = 4;
    static constexpr std::size_t kMaxKeySize = 56;

    // Expands the key; throws Exception for a key outside 4 to 56 bytes.
    explicit BlowfishEcb(const std::string& key);
    ~BlowfishEcb();

    BlowfishEcb(const BlowfishEcb&) = delete;
    BlowfishEcb& operator=(const BlowfishEcb&) = delete;

    // Both work in place on whole blocks; a size that is not a multiple of
    // 8 throws Exception before any byte is touched.
    void Encipher(std::uint8_t* data, std::size_t size) const;
    void Decipher(std::uint8_t* data, std::size_t size) const;

private:
    blowfish_ctx context_;
};

}  // namespace tessel

// Arbitrary stored "Credentials" texts: deciphering never crashes, hangs or
// reads out of bounds; the hexadecimal decoder is the encoder's inverse.

#include <cstddef>
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSite.h"
#include "common/Exception.h"
#include "configuration/Configuration.h"
#include "configuration/HexText.h"

// Called by the fuzzing engine once per input; every input goes through the credential decipher
// and, when it is valid hexadecimal, through a decode–encode round trip.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Made first so that the environment variable and data folder the site sets up are in place
    // before the configuration below is built.
    tessel::fuzzing::FuzzSite::Get();
    // Static, so the configuration is built once per process and reused by every input.
    static const auto configuration = std::make_unique<tessel::Configuration>("FuzzCredentials");
    // The bytes are taken as they are, zeros and any length included.
    const std::string stored(reinterpret_cast<const char*>(data), size);

    std::string user;
    std::string password;
    std::string check;
    // The results are not checked: this call only has to return.
    configuration->DecryptCredentials(stored, user, password, check);

    std::string decoded;
    if (tessel::HexDecode(stored, decoded)) {
        std::string lower = stored;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // The encoder's output is compared with the lowercased input, so an uppercase input still
        // counts as a round trip: "AB" decodes to the byte 0xAB, which encodes to "ab", equal to
        // the lowered "ab".
        if (tessel::HexEncode(decoded) != lower) {
            // Aborting is how a mismatch reaches the fuzzer as a finding.
            std::abort();
        }
    }
    return 0;
}

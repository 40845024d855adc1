/*
 * Reads the credentials key from the environment on each call and falls back to the built-in key.
 * A value that is set is checked against the Blowfish size limits before it is used.
 */
#include "configuration/CredentialsKey.h"

#include <cstdlib>

#include <boost/format.hpp>

#include "common/Exception.h"
#include "configuration/Blowfish.h"

namespace tessel {

std::string CredentialsKey() {
    const char* value = std::getenv(kCredentialsKeyVariable);
    // An empty value counts as unset, so it falls back to the built-in key rather than failing the
    // length check.
    if (value == nullptr || *value == '\0') {
        return kBuiltInCredentialsKey;
    }
    std::string key(value);
    if (key.size() < BlowfishEcb::kMinKeySize || key.size() > BlowfishEcb::kMaxKeySize) {
        throw Exception((boost::format("The credentials key in %1% must be %2% to %3% bytes long") %
                         kCredentialsKeyVariable % BlowfishEcb::kMinKeySize % BlowfishEcb::kMaxKeySize)
                            .str());
    }
    return key;
}

}  // namespace tessel

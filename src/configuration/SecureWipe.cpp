/*
 * Zeros memory one byte at a time through a volatile pointer, so each store must be performed. The
 * string form wipes the bytes first, then clears the string.
 */
#include "configuration/SecureWipe.h"

namespace tessel {

void SecureWipe(void* data, std::size_t size) noexcept {
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = 0;
    }
}

void SecureWipe(std::string& text) noexcept {
    if (!text.empty()) {
        SecureWipe(&text[0], text.size());
    }
    text.clear();
}

}  // namespace tessel

// The string exports.

#include <cstring>

#include "interface/ExportGuard.h"
#include "interface/Handles.h"
#include "tessel2.h"

using namespace tessel;

extern "C" {

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_stringCreate(const char* text, tessel2_string* string)
{
    if (text == nullptr || string == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_stringCreate: Operation failed.", [&] {
        *string = HandOutString(std::string(text));
        return TESSEL2_OK;
    });
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_stringCopy(tessel2_string string, char* buffer, uint32_t* size)
{
    const std::shared_ptr<std::string> text = FindString(string);
    if (text == nullptr || size == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    // The length is stored first so that a caller with too small a buffer
    // learns what it needs. Strings never exceed 4 GiB: their sources are
    // zero-terminated texts and database fields.
    const std::uint32_t capacity = *size;
    const auto length = static_cast<std::uint32_t>(text->size());
    *size = length;
    if (capacity < length) {
        return TESSEL2_BUFFER_TOO_SMALL;
    }
    if (length == 0) {
        return TESSEL2_OK;
    }
    if (buffer == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    std::memcpy(buffer, text->data(), length);
    return TESSEL2_OK;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_stringFree(tessel2_string string)
{
    if (string == 0) {
        return TESSEL2_OK;
    }
    return HandleTable::Instance().Remove(HandleKind::String, string) ? TESSEL2_OK : TESSEL2_INVALID_ARGUMENT;
}

}  // extern "C"

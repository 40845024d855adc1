// The value-vector exports.

#include <cstring>

#include "interface/ExportGuard.h"
#include "interface/Handles.h"
#include "interface/ResultSize.h"
#include "tessel2.h"

using namespace tessel;

namespace {

// The vector behind a handle when `index` names one of its cells.
std::shared_ptr<ValueVector> FindCell(tessel2_vector vector, uint32_t index)
{
    std::shared_ptr<ValueVector> found = FindVector(vector);
    // Null both for an unknown handle and for an index at or past the length, so every caller
    // refuses either one the same way; a vector of length 3 accepts indices 0 to 2 only.
    return found != nullptr && index < found->Length() ? found : nullptr;
}

}  // namespace

extern "C" {

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorCreate(uint32_t length, tessel2_vector* vector)
{
    // Zero-length vectors are refused, and kMaxLength bounds the rest; the output pointer is
    // checked before any allocation is tried.
    if (length == 0 || length > ValueVector::kMaxLength || vector == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    return RunGuarded("tessel2_vectorCreate: Operation failed.", [&] {
        // Checks memory for one vector of `length` cells before building it, so an oversized
        // request throws inside RunGuarded instead of failing later when the cells are touched.
        EnsureResultFits(1, length);
        *vector = HandOutVector(ValueVector(length));
        return TESSEL2_OK;
    });
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorFree(tessel2_vector vector)
{
    // A zero handle counts as already freed, as in tessel2_stringFree.
    if (vector == 0) {
        return TESSEL2_OK;
    }
    // The handle is removed only as a Vector; a false from Remove becomes
    // TESSEL2_INVALID_ARGUMENT.
    return HandleTable::Instance().Remove(HandleKind::Vector, vector) ? TESSEL2_OK : TESSEL2_INVALID_ARGUMENT;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorGetLength(tessel2_vector vector, uint32_t* length)
{
    const std::shared_ptr<ValueVector> found = FindVector(vector);
    // An unknown handle and a null output pointer both give TESSEL2_INVALID_ARGUMENT.
    if (found == nullptr || length == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    *length = static_cast<uint32_t>(found->Length());
    return TESSEL2_OK;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorGetType(tessel2_vector vector, uint32_t index,
                                                              tessel2_value_type* type)
{
    // FindCell has already refused an out-of-range index, which matters because TypeAt indexes
    // cells_ without a bounds check.
    const std::shared_ptr<ValueVector> found = FindCell(vector, index);
    if (found == nullptr || type == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    *type = static_cast<tessel2_value_type>(found->TypeAt(index));
    return TESSEL2_OK;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorGetFloat(tessel2_vector vector, uint32_t index, float* value)
{
    const std::shared_ptr<ValueVector> found = FindCell(vector, index);
    if (found == nullptr || value == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    // A cell of another type, Empty included, gives TESSEL2_FAILED rather than a bad argument,
    // since handle and index were both valid.
    if (found->TypeAt(index) != ValueType::Float) {
        return TESSEL2_FAILED;
    }
    // Copied as bits: no float register may quieten a signalling NaN.
    const std::uint32_t bits = found->FloatBitsAt(index);
    // The bytes go into the caller's float without being loaded as a float value.
    std::memcpy(value, &bits, sizeof bits);
    return TESSEL2_OK;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorGetString(tessel2_vector vector, uint32_t index,
                                                                tessel2_string* string)
{
    const std::shared_ptr<ValueVector> found = FindCell(vector, index);
    if (found == nullptr || string == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    // Only a Text cell yields a string; any other type gives TESSEL2_FAILED.
    if (found->TypeAt(index) != ValueType::Text) {
        return TESSEL2_FAILED;
    }
    // The cell's text is copied into a new string handle, and making it may throw, hence the
    // guard.
    return RunGuarded("tessel2_vectorGetString: Operation failed.", [&] {
        *string = HandOutString(std::string(found->TextAt(index)));
        return TESSEL2_OK;
    });
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorSetFloat(tessel2_vector vector, uint32_t index, float value)
{
    const std::shared_ptr<ValueVector> found = FindCell(vector, index);
    if (found == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    // Taken as bits straight from the argument, as in tessel2_vectorGetFloat.
    std::uint32_t bits = 0;
    // The parameter's bytes are copied rather than passed through float arithmetic.
    std::memcpy(&bits, &value, sizeof bits);
    found->SetFloatBits(index, bits);
    return TESSEL2_OK;
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorSetString(tessel2_vector vector, uint32_t index,
                                                                const char* text)
{
    const std::shared_ptr<ValueVector> found = FindCell(vector, index);
    if (found == nullptr || text == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    // `text` becomes a std::string, read up to its first zero byte, and that allocation may throw.
    return RunGuarded("tessel2_vectorSetString: Operation failed.", [&] {
        found->SetText(index, text);
        return TESSEL2_OK;
    });
}

TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorSetNull(tessel2_vector vector, uint32_t index)
{
    const std::shared_ptr<ValueVector> found = FindCell(vector, index);
    if (found == nullptr) {
        return TESSEL2_INVALID_ARGUMENT;
    }
    // Any cell may be emptied whatever it held before; there is no type check.
    found->SetEmpty(index);
    return TESSEL2_OK;
}

}  // extern "C"

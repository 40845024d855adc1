#pragma once

#include <cstdint>
#include <string>

#include "database/FieldValue.h"
#include "database/TimeConversion.h"

namespace tessel {

class Logger;
class RecordSet;
class ValueVector;

// The time of a timestamp field of the current row; -1 for any other kind.
Time ReadFieldAsTime(const RecordSet& records, std::int16_t field, bool localTimes);

// A field as a 32-bit float: numbers converted, texts read as decimal numbers
// (as atof reads them), 0.0 for anything else.
float ReadFieldAsFloat(const RecordSet& records, std::int32_t field);
float FieldAsFloat(const FieldValue& value);

// A field in character form; a null field gives empty text.
std::string ReadFieldAsText(const RecordSet& records, std::int32_t field);
std::string FieldAsText(const FieldValue& value);

// Converts a field of the current row into cell `element` of the vector,
// replacing what it held; values that cannot be stored empty the cell and
// are reported as Error entries.
void WriteFieldToVector(Logger& logger, const RecordSet& records, std::int32_t field, ValueVector& vector,
                        std::size_t element, bool localTimes);
void WriteFieldValueToVector(Logger& logger, const FieldValue& value, std::int32_t field, ValueVector& vector,
                             std::size_t element, bool localTimes);

// UTF-16 to UTF-8; unpaired surrogates are dropped.
std::string WideToUtf8(const std::u16string& text);

}  // namespace tessel

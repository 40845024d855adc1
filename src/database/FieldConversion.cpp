/*
 * Turns one fetched field, a FieldValue whose alternative index is its kind, into a time, a float,
 * a text or a cell of a ValueVector. Each Read or Write function takes the field of the current
 * row with RecordSet::Field and passes it to its value-based counterpart, which switches on
 * FieldKind. Only the vector writer reports what it cannot convert, as Error entries in the given
 * log.
 */
#include "database/FieldConversion.h"

#include <boost/format.hpp>

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "database/RecordSet.h"
#include "platform/Utf16Text.h"
#include "common/ValueVector.h"
#include "logging/Logger.h"

namespace tessel {

namespace {

// Plain decimal text of an integer, or for float and double the shortest text that to_chars finds
// to read back as the same value; the text ends where to_chars stopped writing.
template <class Number>
std::string DecimalText(Number value)
{
    char text[64];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Date and time as year-month-day hour:minute:second, the year padded to four digits and the rest
// to two; a nonzero fraction is appended after a dot as nine digits.
std::string TimestampText(const SQL_TIMESTAMP_STRUCT& timestamp)
{
    char text[48];
    int length = std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", timestamp.year, timestamp.month,
                               timestamp.day, timestamp.hour, timestamp.minute, timestamp.second);
    if (timestamp.fraction != 0 && length > 0) {
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%09u",
                                static_cast<unsigned>(timestamp.fraction));
        // Trailing zeros of the fraction are dropped: a fraction of 500000000 prints as .500000000
        // and ends as .5. The loop stops before the dot, since a nonzero fraction has a nonzero
        // digit.
        while (text[length - 1] == '0') {
            --length;
        }
    }
    // A failed snprintf returns a negative length, which gives empty text.
    return std::string(text, static_cast<std::size_t>(std::max(length, 0)));
}

// Two uppercase hex digits per byte, high half first: a byte 0x3C gives 3C; no bytes give empty
// text.
std::string HexText(const std::vector<unsigned char>& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

void LogFieldError(Logger& logger, const char* pattern, std::int32_t field, std::size_t element)
{
    logger.Log(LogLevel::Error, (boost::format(pattern) % field % element).str());
}

}  // namespace

std::string WideToUtf8(const std::u16string& text)
{
    return Utf16ToUtf8(text);
}

Time ReadFieldAsTime(const RecordSet& records, std::int16_t field, bool localTimes)
{
    const FieldValue value = records.Field(field);
    const auto* timestamp = std::get_if<TimestampField>(&value);
    if (timestamp == nullptr || !timestamp->value) {
        return kNoTime;
    }
    return TimestampToTime(*timestamp->value, localTimes);
}

// Booleans give 1 or 0, the number kinds are converted (a double may lose precision), and the
// three text kinds are read as atof reads them; null, timestamp and binary fields, and a missing
// text, give 0.
float FieldAsFloat(const FieldValue& value)
{
    switch (FieldKind(value)) {
    case 1: return std::get<1>(value) ? 1.0f : 0.0f;
    case 2: return static_cast<float>(std::get<2>(value));
    case 3: return static_cast<float>(std::get<3>(value));
    case 4: return static_cast<float>(std::get<4>(value));
    case 5: return std::get<5>(value);
    case 6: return static_cast<float>(std::get<6>(value));
    case 8: {
        const auto& text = std::get<NarrowTextField>(value).value;
        return text ? static_cast<float>(std::atof(text->c_str())) : 0.0f;
    }
    case 10: {
        const auto& text = std::get<AnsiTextField>(value).value;
        return text ? static_cast<float>(std::atof(text->c_str())) : 0.0f;
    }
    // Wide text is made UTF-8 first so atof can read it.
    case 11: {
        const auto& text = std::get<WideTextField>(value).value;
        return text ? static_cast<float>(std::atof(WideToUtf8(*text).c_str())) : 0.0f;
    }
    default: return 0.0f;
    }
}

float ReadFieldAsFloat(const RecordSet& records, std::int32_t field)
{
    return FieldAsFloat(records.Field(field));
}

std::string FieldAsText(const FieldValue& value)
{
    switch (FieldKind(value)) {
    case 1: return std::get<1>(value) ? "1" : "0";
    // The 8-bit value is widened to unsigned so it prints as a number: 200 gives "200".
    case 2: return DecimalText(static_cast<unsigned>(std::get<2>(value)));
    case 3: return DecimalText(std::get<3>(value));
    case 4: return DecimalText(std::get<4>(value));
    case 5: return DecimalText(std::get<5>(value));
    case 6: return DecimalText(std::get<6>(value));
    case 7: {
        const auto& timestamp = std::get<TimestampField>(value).value;
        return timestamp ? TimestampText(*timestamp) : std::string();
    }
    case 8: return std::get<NarrowTextField>(value).value.value_or(std::string());
    case 9: return HexText(std::get<BinaryField>(value).bytes);
    case 10: return std::get<AnsiTextField>(value).value.value_or(std::string());
    case 11: {
        const auto& text = std::get<WideTextField>(value).value;
        return text ? WideToUtf8(*text) : std::string();
    }
    default: return std::string();
    }
}

std::string ReadFieldAsText(const RecordSet& records, std::int32_t field)
{
    return FieldAsText(records.Field(field));
}

// Each kind either sets the cell or empties it; a missing timestamp or text and every binary field
// empty the cell and log one Error naming the field index and the cell.
void WriteFieldValueToVector(Logger& logger, const FieldValue& value, std::int32_t field, ValueVector& vector,
                             std::size_t element, bool localTimes)
{
    switch (FieldKind(value)) {
    case 0: vector.SetEmpty(element); return;
    // Booleans and all numbers are stored as floats through FieldAsFloat, so a true field stores
    // 1.0.
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: vector.SetFloat(element, FieldAsFloat(value)); return;
    case 7: {
        const auto& timestamp = std::get<TimestampField>(value).value;
        if (!timestamp) {
            vector.SetEmpty(element);
            LogFieldError(logger, "Write value from field index %1% to vector index %2%, could not decode date", field,
                          element);
            return;
        }
        // Before 1970 or not representable: a text of length 0, not an empty cell.
        vector.SetText(element, FormatLocalTime(TimestampToTime(*timestamp, localTimes)));
        return;
    }
    case 8: {
        const auto& text = std::get<NarrowTextField>(value).value;
        if (!text) {
            vector.SetEmpty(element);
            LogFieldError(logger, "Write value from field index %1% to vector index %2%, could not decode string",
                          field, element);
            return;
        }
        vector.SetText(element, *text);
        return;
    }
    case 9:
        vector.SetEmpty(element);
        LogFieldError(logger, "Write value from field index %1% to vector index %2%, binary type is not supported",
                      field, element);
        return;
    case 10: {
        const auto& text = std::get<AnsiTextField>(value).value;
        if (!text) {
            vector.SetEmpty(element);
            LogFieldError(logger, "Write value from field index %1% to vector index %2%, could not decode astring",
                          field, element);
            return;
        }
        vector.SetText(element, *text);
        return;
    }
    case 11: {
        const auto& text = std::get<WideTextField>(value).value;
        if (!text) {
            vector.SetEmpty(element);
            LogFieldError(logger, "Write value from field index %1% to vector index %2%, could not decode wstring",
                          field, element);
            return;
        }
        vector.SetText(element, WideToUtf8(*text));
        return;
    }
    // Reached only for a kind outside 0 to 11, which names no alternative of FieldValue; the kind
    // number goes into the entry.
    default:
        vector.SetEmpty(element);
        logger.Log(LogLevel::Error,
                   (boost::format("Write value from field index %1% to vector index %2%, did not recognize the type: %3%") %
                    field % element % FieldKind(value))
                       .str());
        return;
    }
}

void WriteFieldToVector(Logger& logger, const RecordSet& records, std::int32_t field, ValueVector& vector,
                        std::size_t element, bool localTimes)
{
    WriteFieldValueToVector(logger, records.Field(field), field, vector, element, localTimes);
}

}  // namespace tessel

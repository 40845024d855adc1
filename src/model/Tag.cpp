/*
 * Maps the catalogue's DATA_TYPE text to TagDataType, and any unmatched text maps to Double.
 */
#include "model/Tag.h"

namespace tessel {

TagDataType TagDataTypeFromText(const std::string& text)
{
    if (text == "string") {
        return TagDataType::String;
    }
    if (text == "date") {
        return TagDataType::Date;
    }
    return TagDataType::Double;
}

}  // namespace tessel

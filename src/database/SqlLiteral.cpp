/*
 * Doubles each single quote of a text for use inside an SQL literal, so it's becomes it''s; a text
 * with no quote comes back as it was.
 */
#include "database/SqlLiteral.h"

namespace tessel {

std::string EscapeSqlLiteral(const std::string& text)
{
    if (text.find('\'') == std::string::npos) {
        return text;
    }
    std::string escaped;
    escaped.reserve(text.size() + 4);
    for (char c : text) {
        escaped += c;
        if (c == '\'') {
            escaped += '\'';
        }
    }
    return escaped;
}

}  // namespace tessel

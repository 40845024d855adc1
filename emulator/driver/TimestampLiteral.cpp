/*
 * Checks a quoted timestamp or date literal and rewrites it to one fixed text form. Digits reads
 * fixed-width fields and DaysInMonth bounds the day. CanonicalTimestampLiteral checks the layout
 * position by position before it checks ranges, raising OdbcError 22007 on any mismatch.
 */
#include "TimestampLiteral.h"

#include "OdbcError.h"

#include <cctype>

namespace verdanta_emulator {
namespace {

// Reads exactly `digits` decimal digits at `at`.
bool Digits(const std::string& text, size_t at, size_t digits, int& value) {
    if (at + digits > text.size()) return false;
    value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // February has 29 days when the year divides by 4 but not 100, or by 400. The caller rejects
    // months outside 1 to 12 before calling, so the index stays in range.
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

std::string CanonicalTimestampLiteral(const std::string& quoted) {
    // The first and last characters are dropped as quotes without being checked. Text shorter than
    // 2 becomes empty and fails the date check.
    const std::string text = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string();
    const auto invalid = [&quoted]() { return OdbcError("22007", "Invalid datetime format: " + quoted); };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day)) {
        throw invalid();
    }
    std::string fraction;
    if (text.size() > 10) {
        if (text.size() < 19 || text[10] != ' ' || !Digits(text, 11, 2, hour) || text[13] != ':' ||
            !Digits(text, 14, 2, minute) || text[16] != ':' || !Digits(text, 17, 2, second)) {
            throw invalid();
        }
        if (text.size() > 19) {
            // A dot must follow the seconds, and digits must follow the dot. Trailing zeros are
            // then dropped, so .500 becomes .5 and .000 vanishes, and equal times compare equal as
            // text.
            if (text[19] != '.' || text.size() == 20) throw invalid();
            fraction = text.substr(20);
            for (char c : fraction) {
                if (!std::isdigit(static_cast<unsigned char>(c))) throw invalid();
            }
            while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        }
    }
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        throw invalid();
    }
    std::string canonical = "'" + text.substr(0, 10) + " ";
    canonical += text.size() > 10 ? text.substr(11, 8) : "00:00:00";
    if (!fraction.empty()) canonical += "." + fraction;
    return canonical + "'";
}

}  // namespace verdanta_emulator

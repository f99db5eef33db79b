// Values of design fields as texts: numbers with decimal places, dates, code page 437 and UTF-8.
#include "formats/values.h"

#include "console/codepage.h"
#include "platform/utf8.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool leapYear(long long y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12 because it indexes the table directly, so both callers test the month
// earlier in the same condition.
int daysIn(long long year, long long month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

// A count of 0 gives true, which lets an empty whole or decimal part through; a range running past
// the end of the text gives false.
bool allDigits(const std::string& s, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i)
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    return true;
}

} // namespace

// The fallback is dereferenced without a test, so the kind table must keep its entry for type 'i'
// of size 4.
const FieldKind& valueKindOfCode(int typeCode) {
    const FieldKind* kind = findFieldKindByCode(typeCode);
    return kind ? *kind : *findFieldKind('i', 4);
}

// Dates start at 0 because 0 stands for the empty date, which the date functions write and read as
// an empty text.
long long valueMinimum(const FieldKind& kind) {
    return valueIsDate(kind) ? 0 : kind.lowest;
}

long long valueMaximum(const FieldKind& kind) {
    return valueIsDate(kind) ? 99991231 : kind.highest;
}

int valuePlaces(int special) {
    return special >= '1' && special <= '9' ? special - '0' : 0;
}

std::string valueNumberText(long long value, int places) {
    // The magnitude in unsigned arithmetic: the most negative value has no positive twin.
    unsigned long long magnitude = static_cast<unsigned long long>(value);
    if (value < 0) magnitude = 0 - magnitude;
    std::string digits = std::to_string(magnitude);
    if (places > 0) {
        // Zeros are added until one digit is left before the point: 5 with 2 places becomes "005",
        // then "0.05".
        if (static_cast<int>(digits.size()) <= places)
            digits.insert(0, places + 1 - digits.size(), '0');
        digits.insert(digits.size() - places, ".");
    }
    return value < 0 ? "-" + digits : digits;
}

std::string valueDateText(long long yyyymmdd) {
    if (yyyymmdd == 0) return "";
    long long y = yyyymmdd / 10000, m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
    // Negative remainders or a fifth year digit would break the fixed ten-character template
    // filled in below.
    if (yyyymmdd < 0 || y > 9999) { // no real date: shown as the numbers are
        char text[64];
        std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", y, m, d);
        return text;
    }
    char text[] = "0000-00-00";
    for (int k = 3; k >= 0; --k, y /= 10) text[k] = static_cast<char>('0' + y % 10);
    text[5] = static_cast<char>('0' + m / 10), text[6] = static_cast<char>('0' + m % 10);
    text[8] = static_cast<char>('0' + d / 10), text[9] = static_cast<char>('0' + d % 10);
    return text;
}

int valueParseNumber(const std::string& text, int places, long long& value, std::string& why) {
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    size_t point = text.find('.');
    std::string whole = text.substr(i, point == std::string::npos ? std::string::npos : point - i);
    std::string part = point == std::string::npos ? "" : text.substr(point + 1);
    // Empty text passes and later gives 0, but a lone sign or point fails for want of a digit;
    // ".5" and "5." pass here.
    bool ok = (whole.size() + part.size() > 0 || text.empty()) &&
              allDigits(whole, 0, whole.size()) && allDigits(part, 0, part.size());
    if (!ok || (point != std::string::npos && places == 0)) {
        why = text + " is not a number";
        return -1;
    }
    // This must come before the padding below, whose count would wrap around if there were more
    // decimals than places.
    if (static_cast<int>(part.size()) > places) {
        why = "at most " + std::to_string(places) + " decimal places";
        return -1;
    }
    // The value is kept as a whole number of its smallest decimal unit: "12.5" with 2 places
    // becomes "1250".
    std::string scaled = whole + part + std::string(places - part.size(), '0');
    // Leading zeros don't count towards the 15 digits, a limit that keeps the conversion within
    // long long. The range of the field kind is not tested here.
    if (scaled.find_first_not_of('0') != std::string::npos &&
        scaled.size() - scaled.find_first_not_of('0') > 15) {
        why = text + " is too large";
        return -1;
    }
    value = scaled.empty() ? 0 : std::atoll(scaled.c_str());
    if (text[0] == '-') value = -value;
    return 0;
}

int valueParseDate(const std::string& text, long long& value, std::string& why) {
    if (text.empty()) {
        value = 0;
        return 0;
    }
    // Set ahead for all the failing returns below, so it is also filled when the date is good;
    // only the result tells success.
    why = text + " is not a date (YYYY-MM-DD)";
    // Year, month and day with the same separator, - or /, twice; month and
    // day of one or two digits.
    char sep = text.size() > 4 ? text[4] : 0;
    size_t second = sep ? text.find(sep, 5) : std::string::npos;
    if ((sep != '-' && sep != '/') || second == std::string::npos || !allDigits(text, 0, 4))
        return -1;
    // For "2024-3-7" the second separator is at 6, giving one month digit and one day digit, and
    // the value 20240307.
    size_t monthDigits = second - 5, dayDigits = text.size() - second - 1;
    if (monthDigits < 1 || monthDigits > 2 || dayDigits < 1 || dayDigits > 2 ||
        !allDigits(text, 5, monthDigits) || !allDigits(text, second + 1, dayDigits))
        return -1;
    long long y = std::atoll(text.substr(0, 4).c_str());
    long long m = std::atoll(text.substr(5, monthDigits).c_str());
    long long d = std::atoll(text.substr(second + 1).c_str());
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysIn(y, m)) return -1;
    value = y * 10000 + m * 100 + d;
    return 0;
}

// Unlike valueParseDate, which takes an empty text as 0, this gives false for 0.
bool valueRealDate(long long n) {
    long long y = n / 10000, m = n / 100 % 100, d = n % 100;
    return n > 0 && y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysIn(y, m);
}

int valueForceCase(int ch, int special) {
    return conForceCase(ch, special == 'u' ? 1 : special == 'l' ? 2 : 0, true);
}

std::string valueCp437ToUtf8(const char* text, size_t length) {
    std::string out;
    // Stops at a zero byte or at the length, so text that fills its buffer needs no terminator.
    for (size_t i = 0; i < length && text[i]; ++i) {
        // Without the cast, a signed char above 127 would be negative and pass as ASCII.
        uint8_t c = static_cast<uint8_t>(text[i]);
        if (c < 0x80)
            out += static_cast<char>(c); // ASCII is the same in both
        else
            plAppendUtf8(out, conCp437ToUnicode(c));
    }
    return out;
}

std::string valueUtf8ToCp437(const std::string& text) {
    return conUtf8ToCp437(text, ConFromUtf8::Data);
}

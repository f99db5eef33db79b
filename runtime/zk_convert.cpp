// Run-time library: conversions between field values and texts, field kinds and ranges.
#include "runtime/zk_internal.h"

#include "console/codepage.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Writes a value into a conversion buffer (12 bytes, the rows of ZKTarray).
// A value of more than 11 characters cannot come from a field of the design;
// it is written as "?", which the record operations refuse as too large.
unsigned char *writeNumber(long long value, unsigned char *buffer) {
    char text[32];
    int n = std::snprintf(text, sizeof text, "%lld", value);
    if (n > 11) std::strcpy(text, "?");
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return buffer;
}

unsigned char *writeUnsigned(unsigned long long value, unsigned char *buffer) {
    if (value > static_cast<unsigned long long>(LLONG_MAX)) return writeNumber(LLONG_MAX, buffer);
    return writeNumber(static_cast<long long>(value), buffer);
}

// Reads a decimal text, saturating to the given range; 0 for no digits.
long long readNumber(const unsigned char *text, long long low, long long high) {
    if (!text) return 0;
    long long value = std::strtoll(reinterpret_cast<const char *>(text), nullptr, 10);
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

void appendUtf8(std::string &out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Decodes one UTF-8 character at `i`, moving `i` past it; bad bytes give U+FFFD.
char32_t nextUtf8(const std::string &s, size_t &i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t u = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        u = (u << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return u;
}

bool leapYear(long long y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysIn(long long year, long long month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

bool allDigits(const std::string &s, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i)
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    return true;
}

} // namespace

extern "C" {

char *safstrcpy(char *destination, const char *text) {
    if (!destination) return destination;
    if (!text) text = "";
    std::memmove(destination, text, std::strlen(text) + 1);
    return destination;
}

unsigned char *ctostring(signed char value, unsigned char *buffer) {
    return writeNumber(value, buffer);
}
unsigned char *itostring(int value, unsigned char *buffer) {
    return writeNumber(value, buffer);
}
unsigned char *ltostring(long value, unsigned char *buffer) {
    return writeNumber(value, buffer);
}
unsigned char *uctostring(unsigned char value, unsigned char *buffer) {
    return writeUnsigned(value, buffer);
}
unsigned char *uitostring(unsigned int value, unsigned char *buffer) {
    return writeUnsigned(value, buffer);
}
unsigned char *ultostring(unsigned long value, unsigned char *buffer) {
    return writeUnsigned(value, buffer);
}

signed char stringtoc(unsigned char *text) {
    return static_cast<signed char>(readNumber(text, SCHAR_MIN, SCHAR_MAX));
}
int stringtoi(unsigned char *text) {
    return static_cast<int>(readNumber(text, INT_MIN, INT_MAX));
}
long stringtol(unsigned char *text) {
    return static_cast<long>(readNumber(text, LONG_MIN, LONG_MAX));
}
unsigned char stringtouc(unsigned char *text) {
    return static_cast<unsigned char>(readNumber(text, 0, UCHAR_MAX));
}
unsigned int stringtoui(unsigned char *text) {
    return static_cast<unsigned int>(readNumber(text, 0, UINT_MAX));
}
unsigned long stringtoul(unsigned char *text) {
    return static_cast<unsigned long>(readNumber(text, 0, LLONG_MAX));
}

} // extern "C"

const FieldKind &zkKind(int typeCode) {
    const FieldKind *kind = findFieldKindByCode(typeCode);
    return kind ? *kind : *findFieldKind('i', 4);
}

const FieldKind *zkFieldKind(const FieldDef &field) {
    return findFieldKind(field);
}

long long zkMinimum(const FieldKind &kind) {
    return zkIsDate(kind) ? 0 : kind.lowest;
}

long long zkMaximum(const FieldKind &kind) {
    return zkIsDate(kind) ? 99991231 : kind.highest;
}

int zkPlaces(int special) {
    return special >= '1' && special <= '9' ? special - '0' : 0;
}

std::string zkNumberText(long long value, int places) {
    // The magnitude in unsigned arithmetic: the most negative value has no positive twin.
    unsigned long long magnitude = static_cast<unsigned long long>(value);
    if (value < 0) magnitude = 0 - magnitude;
    std::string digits = std::to_string(magnitude);
    if (places > 0) {
        if (static_cast<int>(digits.size()) <= places)
            digits.insert(0, places + 1 - digits.size(), '0');
        digits.insert(digits.size() - places, ".");
    }
    return value < 0 ? "-" + digits : digits;
}

std::string zkDateText(long long yyyymmdd) {
    if (yyyymmdd == 0) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", yyyymmdd / 10000, yyyymmdd / 100 % 100,
                  yyyymmdd % 100);
    return text;
}

int zkParseNumber(const std::string &text, int places, long long &value, std::string &why) {
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    size_t point = text.find('.');
    std::string whole = text.substr(i, point == std::string::npos ? std::string::npos : point - i);
    std::string part = point == std::string::npos ? "" : text.substr(point + 1);
    bool ok = (whole.size() + part.size() > 0 || text.empty()) &&
              allDigits(whole, 0, whole.size()) && allDigits(part, 0, part.size());
    if (!ok || (point != std::string::npos && places == 0)) {
        why = text + " is not a number";
        return -1;
    }
    if (static_cast<int>(part.size()) > places) {
        why = "at most " + std::to_string(places) + " decimal places";
        return -1;
    }
    std::string scaled = whole + part + std::string(places - part.size(), '0');
    if (scaled.find_first_not_of('0') != std::string::npos &&
        scaled.size() - scaled.find_first_not_of('0') > 15) {
        why = text + " is too large";
        return -1;
    }
    value = scaled.empty() ? 0 : std::atoll(scaled.c_str());
    if (text[0] == '-') value = -value;
    return 0;
}

int zkParseDate(const std::string &text, long long &value, std::string &why) {
    if (text.empty()) {
        value = 0;
        return 0;
    }
    why = text + " is not a date (YYYY-MM-DD)";
    // Year, month and day with the same separator, - or /, twice; month and
    // day of one or two digits.
    char sep = text.size() > 4 ? text[4] : 0;
    size_t second = sep ? text.find(sep, 5) : std::string::npos;
    if ((sep != '-' && sep != '/') || second == std::string::npos || !allDigits(text, 0, 4))
        return -1;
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

std::string zkCp437ToUtf8(const char *text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length && text[i]; ++i)
        appendUtf8(out, plCp437ToUnicode(static_cast<uint8_t>(text[i])));
    return out;
}

std::string zkUtf8ToCp437(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        char32_t u = nextUtf8(text, i);
        int code = u < 0x80 ? static_cast<int>(u) : plUnicodeToCp437(u);
        out += code > 0 ? static_cast<char>(code) : '?';
    }
    return out;
}

long long zkLoadNumber(const ZKdisp_struct &row) {
    const FieldKind &kind = zkKind(row.type);
    const void *p = row.varptr;
    // Each branch on its own: a conditional of a signed and an unsigned type
    // would give every signed value as unsigned.
    if (zkIsDate(kind) || kind.size == 4) {
        if (zkIsSigned(kind)) return *static_cast<const long *>(p);
        return *static_cast<const unsigned long *>(p);
    }
    if (kind.size == 2) {
        if (zkIsSigned(kind)) return *static_cast<const int *>(p);
        return *static_cast<const unsigned int *>(p);
    }
    if (zkIsSigned(kind)) return *static_cast<const signed char *>(p);
    return *static_cast<const unsigned char *>(p);
}

void zkStoreNumber(const ZKdisp_struct &row, long long value) {
    const FieldKind &kind = zkKind(row.type);
    void *p = row.varptr;
    if (zkIsDate(kind) || kind.size == 4) {
        if (zkIsSigned(kind))
            *static_cast<long *>(p) = static_cast<long>(value);
        else
            *static_cast<unsigned long *>(p) = static_cast<unsigned long>(value);
    } else if (kind.size == 2) {
        if (zkIsSigned(kind))
            *static_cast<int *>(p) = static_cast<int>(value);
        else
            *static_cast<unsigned int *>(p) = static_cast<unsigned int>(value);
    } else if (zkIsSigned(kind)) {
        *static_cast<signed char *>(p) = static_cast<signed char>(value);
    } else {
        *static_cast<unsigned char *>(p) = static_cast<unsigned char>(value);
    }
}

std::string zkValueText(const ZKdisp_struct &row) {
    const FieldKind &kind = zkKind(row.type);
    if (kind.isString) {
        const char *text = static_cast<const char *>(row.varptr);
        return std::string(text, strnlen(text, zkStringCapacity(row, 0)));
    }
    long long value = zkLoadNumber(row);
    return zkIsDate(kind) ? zkDateText(value) : zkNumberText(value, zkPlaces(row.special));
}

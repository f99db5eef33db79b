// Run-time library: conversions between field values and texts, field kinds and ranges.
#include "runtime/zk_internal.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Writes a value into a conversion buffer (12 bytes, the rows of ZKTarray).
// A value of more than 11 characters cannot come from a field of the design;
// it is written as "?", which the record operations refuse as too large.
unsigned char* writeNumber(long long value, unsigned char* buffer) {
    // std::to_chars adds no terminator, so the code sets one itself at `end`. The longest long
    // long takes 20 characters, so the 32 bytes leave room for it.
    char text[32];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    // The longest text that fits is 11 characters plus the terminator: -2147483648 just passes,
    // 123456789012 becomes "?". strcpy returns `text`, so adding 1 puts `end` right after the
    // question mark.
    if (end - text > 11) end = std::strcpy(text, "?") + 1;
    *end = 0;
    std::memcpy(buffer, text, static_cast<size_t>(end - text) + 1);
    return buffer;
}

unsigned char* writeUnsigned(unsigned long long value, unsigned char* buffer) {
    // The limit is applied before the cast, which could otherwise turn a large unsigned value
    // negative. LLONG_MAX has 19 digits, so writeNumber turns it into "?".
    if (value > static_cast<unsigned long long>(LLONG_MAX)) return writeNumber(LLONG_MAX, buffer);
    return writeNumber(static_cast<long long>(value), buffer);
}

// Reads a decimal text, saturating to the given range; 0 for no digits.
long long readNumber(const unsigned char* text, long long low, long long high) {
    if (!text) return 0;
    // strtoll skips leading blanks, stops at the first character that is not a digit and saturates
    // on overflow, so the range checks below also hold for very long texts.
    long long value = std::strtoll(reinterpret_cast<const char*>(text), nullptr, 10);
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

} // namespace

extern "C" {

char* safstrcpy(char* destination, const char* text) {
    if (!destination) return destination;
    if (!text) text = "";
    // memmove rather than memcpy, because the two texts may overlap. The length is not checked:
    // the destination must have room for the text and its terminator.
    std::memmove(destination, text, std::strlen(text) + 1);
    return destination;
}

unsigned char* ctostring(signed char value, unsigned char* buffer) {
    return writeNumber(value, buffer);
}
unsigned char* itostring(int value, unsigned char* buffer) {
    return writeNumber(value, buffer);
}
unsigned char* ltostring(long value, unsigned char* buffer) {
    return writeNumber(value, buffer);
}
unsigned char* uctostring(unsigned char value, unsigned char* buffer) {
    return writeUnsigned(value, buffer);
}
unsigned char* uitostring(unsigned int value, unsigned char* buffer) {
    return writeUnsigned(value, buffer);
}
unsigned char* ultostring(unsigned long value, unsigned char* buffer) {
    return writeUnsigned(value, buffer);
}

signed char stringtoc(unsigned char* text) {
    return static_cast<signed char>(readNumber(text, SCHAR_MIN, SCHAR_MAX));
}
int stringtoi(unsigned char* text) {
    return static_cast<int>(readNumber(text, INT_MIN, INT_MAX));
}
long stringtol(unsigned char* text) {
    return static_cast<long>(readNumber(text, LONG_MIN, LONG_MAX));
}
unsigned char stringtouc(unsigned char* text) {
    // Out of range values stop at the nearest limit instead of wrapping: "300" gives 255, "-5"
    // gives 0.
    return static_cast<unsigned char>(readNumber(text, 0, UCHAR_MAX));
}
unsigned int stringtoui(unsigned char* text) {
    return static_cast<unsigned int>(readNumber(text, 0, UINT_MAX));
}
unsigned long stringtoul(unsigned char* text) {
    return static_cast<unsigned long>(readNumber(text, 0, LLONG_MAX));
}

} // extern "C"

long long zkLoadNumber(const ZKdisp_struct& row) {
    const FieldKind& kind = valueKindOfCode(row.type);
    const void* p = row.varptr;
    // Each branch on its own: a conditional of a signed and an unsigned type
    // would give every signed value as unsigned.
    if (valueIsDate(kind) || kind.size == 4) {
        // The size of the kind selects the C type but is not the size of that type: 4 means long
        // here and 2 means int below. The variable behind varptr must be declared to match.
        if (valueIsSigned(kind)) return *static_cast<const long*>(p);
        return *static_cast<const unsigned long*>(p);
    }
    if (kind.size == 2) {
        if (valueIsSigned(kind)) return *static_cast<const int*>(p);
        return *static_cast<const unsigned int*>(p);
    }
    if (valueIsSigned(kind)) return *static_cast<const signed char*>(p);
    return *static_cast<const unsigned char*>(p);
}

// Must pick the same C type as zkLoadNumber for every kind: fieldOfRow stores value ^ 1 (6 becomes
// 7), compares the texts and then puts the loaded value back.
void zkStoreNumber(const ZKdisp_struct& row, long long value) {
    const FieldKind& kind = valueKindOfCode(row.type);
    void* p = row.varptr;
    if (valueIsDate(kind) || kind.size == 4) {
        if (valueIsSigned(kind))
            *static_cast<long*>(p) = static_cast<long>(value);
        else
            *static_cast<unsigned long*>(p) = static_cast<unsigned long>(value);
    } else if (kind.size == 2) {
        if (valueIsSigned(kind))
            *static_cast<int*>(p) = static_cast<int>(value);
        else
            *static_cast<unsigned int*>(p) = static_cast<unsigned int>(value);
    } else if (valueIsSigned(kind)) {
        *static_cast<signed char*>(p) = static_cast<signed char>(value);
    } else {
        *static_cast<unsigned char*>(p) = static_cast<unsigned char>(value);
    }
}

std::string zkValueText(const ZKdisp_struct& row) {
    const FieldKind& kind = valueKindOfCode(row.type);
    if (kind.isString) {
        const char* text = static_cast<const char*>(row.varptr);
        // The capacity bounds the scan, so a text that fills its array without a terminator still
        // ends there.
        return std::string(text, strnlen(text, zkStringCapacity(row, 0)));
    }
    long long value = zkLoadNumber(row);
    return valueIsDate(kind) ? valueDateText(value)
                             : valueNumberText(value, valuePlaces(row.special));
}

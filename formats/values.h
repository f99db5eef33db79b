// Values of design fields as texts, shared by the run-time library and zkdata: numbers with
// decimal places, dates, code page 437 and UTF-8, and the ranges of the field kinds.
#pragma once

#include <cstddef>
#include <string>

#include "formats/design.h"

// The field kind (formats' table) of a display table type code; an unknown
// code is a signed long.
const FieldKind& valueKindOfCode(int typeCode);
inline bool valueIsDate(const FieldKind& kind) {
    return kind.type == 'd';
}
inline bool valueIsSigned(const FieldKind& kind) {
    return kind.lowest < 0;
}
// The smallest and largest value of a numeric kind; dates are YYYYMMDD numbers.
long long valueMinimum(const FieldKind& kind);
long long valueMaximum(const FieldKind& kind);

// Texts of values, as shown and typed. `places` is 0 to 9.
std::string valueNumberText(long long value, int places);
std::string valueDateText(long long yyyymmdd);
// Reads a typed text; 0, or -1 with `why` set. An empty text is 0.
int valueParseNumber(const std::string& text, int places, long long& value, std::string& why);
int valueParseDate(const std::string& text, long long& value, std::string& why);
// True for a YYYYMMDD number that names a real day of the years 1 to 9999,
// as valueParseDate reads them.
bool valueRealDate(long long yyyymmdd);
// Decimal places of a special code ('1' to '9'), else 0.
int valuePlaces(int special);

// A code page 437 character as a field's input takes it: in upper case for
// the special code 'u', in lower case for 'l' (ASCII letters and the letters
// beyond ASCII that have both cases), else unchanged.
int valueForceCase(int ch, int special);

// Code page 437 and UTF-8.
std::string valueCp437ToUtf8(const char* text, size_t length);
std::string valueUtf8ToCp437(const std::string& text);

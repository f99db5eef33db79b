// Values of design fields as texts, shared by the run-time library and zkdata: numbers with
// decimal places, dates, code page 437 and UTF-8, and the ranges of the field kinds.
#pragma once

#include <cstddef>
#include <string>

#include "formats/design.h"

// The field kind (formats' table) of a display table type code; an unknown
// code is a signed long.
const FieldKind& zkKind(int typeCode);
// The kind of a design field, or null when its type and size fit no kind.
const FieldKind* zkFieldKind(const FieldDef& field);
inline bool zkIsDate(const FieldKind& kind) {
    return kind.type == 'd';
}
inline bool zkIsSigned(const FieldKind& kind) {
    return kind.lowest < 0;
}
// The smallest and largest value of a numeric kind; dates are YYYYMMDD numbers.
long long zkMinimum(const FieldKind& kind);
long long zkMaximum(const FieldKind& kind);

// Texts of values, as shown and typed. `places` is 0 to 9.
std::string zkNumberText(long long value, int places);
std::string zkDateText(long long yyyymmdd);
// Reads a typed text; 0, or -1 with `why` set. An empty text is 0.
int zkParseNumber(const std::string& text, int places, long long& value, std::string& why);
int zkParseDate(const std::string& text, long long& value, std::string& why);
// True for a YYYYMMDD number that names a real day of the years 1 to 9999,
// as zkParseDate reads them.
bool zkRealDate(long long yyyymmdd);
// Decimal places of a special code ('1' to '9'), else 0.
int zkPlaces(int special);

// A code page 437 character as a field's input takes it: in upper case for
// the special code 'u', in lower case for 'l' (ASCII letters and the letters
// beyond ASCII that have both cases), else unchanged.
int zkForceCase(int ch, int special);

// Code page 437 and UTF-8.
std::string zkCp437ToUtf8(const char* text, size_t length);
std::string zkUtf8ToCp437(const std::string& text);

// Console, code page 437: the characters of the screen's cells as Unicode, UTF-8 and ASCII.
#pragma once

#include <cstdint>
#include <string>

#include "platform/utf8.h"

// Code page 437 and Unicode: the glyph of each of the 256 codes (0x00 as a
// space), its ASCII look-alike, and the code of a Unicode character (-1
// when code page 437 does not have it).
char32_t conCp437ToUnicode(uint8_t code);
char conCp437ToAscii(uint8_t code);
int conUnicodeToCp437(char32_t u);
// What a text in UTF-8 becomes in code page 437. For the screen (a name
// typed on the command line): a character code page 437 has becomes its code
// (never one of its glyphs below 0x80), any other one '?', and bytes that are
// not UTF-8 stay as they are. For data (a stored value): also the glyphs
// below 0x80, and a byte that starts no whole character, a NUL or a
// character code page 437 lacks becomes '?'.
enum class ConFromUtf8 { Screen, Data };
std::string conUtf8ToCp437(const std::string& text, ConFromUtf8 use = ConFromUtf8::Screen);
// A character of code page 437 in upper case (mode 1) or lower case (mode 2),
// else as it is: the ASCII letters only, or with `beyondAscii` the letters
// of code page 437 beyond ASCII that have both cases too.
int conForceCase(int ch, int mode, bool beyondAscii);
// A code page 437 text for a terminal: control bytes made visible (^[ for
// Esc, ^? for 0x7F), the other characters in UTF-8, or as ASCII look-alikes
// when `utf8` is false.
std::string conCp437ToTerminal(const std::string& text, bool utf8);
// True when the user's locale (LC_CTYPE) encodes characters in UTF-8.
bool conLocaleIsUtf8();

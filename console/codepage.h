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
// A text in UTF-8 (as typed on the command line) in code page 437, for the
// screen: a character code page 437 has becomes its code, any other one '?';
// bytes that are not UTF-8 stay as they are.
std::string conUtf8ToCp437(const std::string& text);
// A code page 437 text for a terminal: control bytes made visible (^[ for
// Esc, ^? for 0x7F), the other characters in UTF-8, or as ASCII look-alikes
// when `utf8` is false.
std::string conCp437ToTerminal(const std::string& text, bool utf8);
// True when the user's locale (LC_CTYPE) encodes characters in UTF-8.
bool conLocaleIsUtf8();

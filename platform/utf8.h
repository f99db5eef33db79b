// Port layer, UTF-8: encoding and decoding one character, the one place that knows the bytes.
#pragma once

#include <cstddef>
#include <string>

// Appends the UTF-8 bytes of a character.
void plAppendUtf8(std::string& out, char32_t c);
// The length of the sequence a lead byte starts (2 to 4), or 0 when the byte
// starts none (ASCII, a continuation byte, or a byte UTF-8 never uses).
int plUtf8Length(unsigned char lead);
// True for the continuation bytes of a sequence (10xxxxxx).
inline bool plUtf8Continues(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
// The length of the whole, valid sequence of two to four bytes at `at`, with
// its character in `u`; 0 when there is none there. Only the shortest form of
// a character is one: overlong forms, surrogate halves (U+D800 to U+DFFF) and
// values above U+10FFFF are none.
int plUtf8Sequence(const std::string& text, size_t at, char32_t& u);

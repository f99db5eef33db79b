// Console: code page 437 as Unicode and as ASCII look-alikes.
#include "console/codepage.h"
#include "console/console.h"

#include <gtest/gtest.h>

namespace {

// Codes below 0x20, and 0x7F, map to the pictures of the character set, not to Unicode control
// characters. Code 0 shows as a plain space, so it shares its character with 0x20 and cannot be
// recovered by a reverse lookup.
TEST(ConGlyphs, ControlRangeShowsGlyphs) {
    const std::pair<int, char32_t> cases[] = {{0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'},
                                              {0x0D, U'♪'}, {0x10, U'►'}, {0x18, U'↑'},
                                              {0x1A, U'→'}, {0x1F, U'▼'}, {0x7F, U'⌂'}};
    for (auto [code, u] : cases) EXPECT_EQ(conCp437ToUnicode(code), u) << code;
}

TEST(ConGlyphs, AsciiAndHighHalf) {
    // The loop stops before 0x7F, since that code maps to a house glyph and not to U+007F.
    for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(conCp437ToUnicode(c), char32_t(c));
    // 0xFF maps to the no-break space U+00A0, not to U+0020. That keeps it distinct from 0x20,
    // which the round trip in UnicodeBackToCodePage437 relies on.
    const std::pair<int, char32_t> cases[] = {
        {0x80, U'Ç'}, {0x82, U'é'}, {0x9E, U'₧'}, {0xA8, U'¿'}, {0xB0, U'░'},
        {0xDB, U'█'}, {0xE1, U'ß'}, {0xE3, U'π'}, {0xFE, U'■'}, {0xFF, U'\u00A0'}};
    for (auto [code, u] : cases) EXPECT_EQ(conCp437ToUnicode(code), u) << code;
}

TEST(ConGlyphs, BoxDrawing) {
    // Single, double and mixed corners have separate codes: 0xD5 joins a double horizontal to a
    // single vertical line, 0xD6 the reverse.
    const std::pair<int, char32_t> cases[] = {
        {0xDA, U'┌'}, {0xBF, U'┐'}, {0xC0, U'└'}, {0xD9, U'┘'}, {0xC4, U'─'}, {0xB3, U'│'},
        {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'}, {0xCD, U'═'}, {0xBA, U'║'},
        {0xD5, U'╒'}, {0xB8, U'╕'}, {0xD4, U'╘'}, {0xBE, U'╛'}, {0xD6, U'╓'}, {0xB7, U'╖'},
        {0xD3, U'╙'}, {0xBD, U'╜'}, {0xC5, U'┼'}, {0xCE, U'╬'}};
    for (auto [code, u] : cases) EXPECT_EQ(conCp437ToUnicode(code), u) << code;
}

TEST(ConGlyphs, AsciiFallback) {
    // Corners and crossings of each style collapse to '+', lines to '-' or '|', shades and blocks
    // to '#'. Letters go to a look-alike: 0x82 (é) gives 'e', 0xE1 (ß) gives 'B'.
    const std::pair<int, char> cases[] = {{0xDA, '+'}, {0xC9, '+'}, {0xBD, '+'}, {0xC5, '+'},
                                          {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'},
                                          {0xB1, '#'}, {0xDB, '#'}, {0x00, ' '}, {0x18, '^'},
                                          {0x82, 'e'}, {0xE1, 'B'}, {'A', 'A'},  {0xFF, ' '}};
    for (auto [code, c] : cases) EXPECT_EQ(conCp437ToAscii(code), c) << code;
    // The sweep holds for codes without a case above too: each must give one printable character.
    // A byte of 0x80 or more fails whether char is signed (negative, below 0x20) or unsigned
    // (above 0x7E).
    for (int code = 0; code < 256; ++code) {
        char c = conCp437ToAscii(code);
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << code;
    }
}

TEST(ConGlyphs, UnicodeBackToCodePage437) {
    // Starts at 1 because codes 0 and 0x20 both show as a space, and the reverse lookup settles on
    // 0x20.
    for (int code = 1; code < 256; ++code) {
        EXPECT_EQ(conUnicodeToCp437(conCp437ToUnicode(code)), code) << code;
    }
    EXPECT_EQ(conUnicodeToCp437(U' '), 0x20);
    // -1 lies outside 0..255, so a character without a code cannot be mistaken for one.
    EXPECT_EQ(conUnicodeToCp437(U'€'), -1);
    EXPECT_EQ(conUnicodeToCp437(U'ä'), 0x84);
}

} // namespace

namespace {

struct TextCase {
    const char* what;
    std::string from, to;
};

// Names typed in UTF-8 shown in the code page; what is not UTF-8 stays.
TEST(ConGlyphs, Utf8TextsInTheCodePage) {
    // One '?' stands for a whole character: the three bytes of the euro sign give a single '?'.
    // Its literal is split before the 5 because a hex escape takes in every hex digit that
    // follows.
    const TextCase cases[] = {
        {"ASCII", "CUST", "CUST"},
        {"two-byte letters", "caf\xC3\xA9 \xC3\x9C", "caf\x82 \x9A"},
        {"box drawing", "\xE2\x95\x94\xE2\x95\x90", "\xC9\xCD"},
        {"not in the code page",
         "\xE2\x82\xAC"
         "5",
         "?5"},
        {"a control glyph is not taken", "\xE2\x98\xBA", "?"},
        {"bytes that are not UTF-8", "\x82\xFF", "\x82\xFF"},
        {"a sequence cut short", "ab\xC3", "ab\xC3"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(conUtf8ToCp437(c.from), c.to) << c.what;
}

// Stored values in the code page: the glyphs below 0x80 are taken, and what is
// not UTF-8 (or a NUL) becomes '?', never a byte of another character.
TEST(ConGlyphs, Utf8DataInTheCodePage) {
    const TextCase cases[] = {
        {"ASCII", "CUST", "CUST"},
        {"two-byte letters", "caf\xC3\xA9 \xC3\x9C", "caf\x82 \x9A"},
        {"not in the code page", "\xE2\x82\xAC", "?"},
        {"a control glyph is taken", "\xE2\x98\xBA", "\x01"},
        {"bytes that are not UTF-8", "\x82\xFF", "??"},
        {"a sequence cut short", "ab\xC3", "ab?"},
        {"a NUL", std::string("a\0b", 3), "a?b"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(conUtf8ToCp437(c.from, ConFromUtf8::Data), c.to) << c.what;
}

// Case modes: ASCII letters always; the code page's own letters when asked.
TEST(ConGlyphs, ForcedCase) {
    // Mode 1 forces upper case, 2 lower case, and 0 leaves the character alone even with beyond
    // set. 0x81 (ü) becomes 0x9A (Ü) only with beyond. 0xE1 (ß) has no capital in the code page
    // and stays.
    const struct {
        int ch, mode;
        bool beyond;
        int to;
    } cases[] = {{'a', 1, false, 'A'},  {'Z', 2, false, 'z'},   {'a', 0, true, 'a'},
                 {'5', 1, true, '5'},   {0x81, 1, false, 0x81}, {0x81, 1, true, 0x9A},
                 {0x9A, 2, true, 0x81}, {0x9A, 1, true, 0x9A},  {0xE1, 1, true, 0xE1}};
    for (const auto& c : cases)
        EXPECT_EQ(conForceCase(c.ch, c.mode, c.beyond), c.to) << c.ch << " " << c.mode;
}

// Code-page texts for a terminal: nothing in them reaches it as a control byte.
TEST(ConGlyphs, CodePageTextsForATerminal) {
    // Control bytes are written as a caret and the byte with bit 0x40 flipped: 0x1B gives "^[" and
    // 0x7F gives "^?". The byte 0x9B must go out as the UTF-8 of its glyph, because a terminal may
    // take the raw byte as the start of a control sequence.
    const TextCase utf8[] = {
        {"plain", "Name", "Name"},
        {"escape sequence", "\x1b[2J", "^[[2J"},
        {"bell, tab, newline", "\x07\t\n", "^G^I^J"},
        {"delete", "\x7f", "^?"},
        {"letters and boxes",
         "Stra\xE1"
         "e \x82\xC9",
         "Stra\xC3\x9F"
         "e \xC3\xA9\xE2\x95\x94"},
        {"C1 range of code page 437", "\x9B", "\xC2\xA2"},
    };
    for (const TextCase& c : utf8) EXPECT_EQ(conCp437ToTerminal(c.from, true), c.to) << c.what;
    // With false the glyphs go through ASCII look-alikes instead of UTF-8, while the escape byte
    // still gets its caret form.
    EXPECT_EQ(conCp437ToTerminal("\x1b\x82\xC9", false), "^[e+");
}

} // namespace

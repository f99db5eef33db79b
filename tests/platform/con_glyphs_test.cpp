// Console: code page 437 as Unicode and as ASCII look-alikes.
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

TEST(ConGlyphs, ControlRangeShowsGlyphs) {
    // Control codes show as pictures here, except code 0, which shows as a space.
    const std::pair<int, char32_t> cases[] = {{0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'},
                                              {0x0D, U'♪'}, {0x10, U'►'}, {0x18, U'↑'},
                                              {0x1A, U'→'}, {0x1F, U'▼'}, {0x7F, U'⌂'}};
    for (auto [code, u] : cases) EXPECT_EQ(plCp437ToUnicode(code), u) << code;
}

TEST(ConGlyphs, AsciiAndHighHalf) {
    // The loop stops before 0x7F because that code shows as a house, not as itself.
    for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(plCp437ToUnicode(c), char32_t(c));
    const std::pair<int, char32_t> cases[] = {
        {0x80, U'Ç'}, {0x82, U'é'}, {0x9E, U'₧'}, {0xA8, U'¿'}, {0xB0, U'░'},
        {0xDB, U'█'}, {0xE1, U'ß'}, {0xE3, U'π'}, {0xFE, U'■'}, {0xFF, U'\u00A0'}};
    for (auto [code, u] : cases) EXPECT_EQ(plCp437ToUnicode(code), u) << code;
}

TEST(ConGlyphs, BoxDrawing) {
    const std::pair<int, char32_t> cases[] = {
        {0xDA, U'┌'}, {0xBF, U'┐'}, {0xC0, U'└'}, {0xD9, U'┘'}, {0xC4, U'─'}, {0xB3, U'│'},
        {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'}, {0xCD, U'═'}, {0xBA, U'║'},
        {0xD5, U'╒'}, {0xB8, U'╕'}, {0xD4, U'╘'}, {0xBE, U'╛'}, {0xD6, U'╓'}, {0xB7, U'╖'},
        {0xD3, U'╙'}, {0xBD, U'╜'}, {0xC5, U'┼'}, {0xCE, U'╬'}};
    for (auto [code, u] : cases) EXPECT_EQ(plCp437ToUnicode(code), u) << code;
}

TEST(ConGlyphs, AsciiFallback) {
    // Single and double lines share one look-alike: corners and crossings become '+', and accented
    // letters lose their accent.
    const std::pair<int, char> cases[] = {{0xDA, '+'}, {0xC9, '+'}, {0xBD, '+'}, {0xC5, '+'},
                                          {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'},
                                          {0xB1, '#'}, {0xDB, '#'}, {0x00, ' '}, {0x18, '^'},
                                          {0x82, 'e'}, {0xE1, 'B'}, {'A', 'A'},  {0xFF, ' '}};
    for (auto [code, c] : cases) EXPECT_EQ(plCp437ToAscii(code), c) << code;
    for (int code = 0; code < 256; ++code) {
        char c = plCp437ToAscii(code);
        // No code may yield a control or high character, which a terminal could act on or garble.
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << code;
    }
}

TEST(ConGlyphs, UnicodeBackToCodePage437) {
    // Code 0 is left out because it shares the space with 0x20, and the way back can give just one
    // of them: 0x20.
    for (int code = 1; code < 256; ++code) {
        EXPECT_EQ(plUnicodeToCp437(plCp437ToUnicode(code)), code) << code;
    }
    EXPECT_EQ(plUnicodeToCp437(U' '), 0x20);
    // The euro sign is not in code page 437, and -1 cannot be mistaken for a code.
    EXPECT_EQ(plUnicodeToCp437(U'€'), -1);
    EXPECT_EQ(plUnicodeToCp437(U'ä'), 0x84);
}

} // namespace

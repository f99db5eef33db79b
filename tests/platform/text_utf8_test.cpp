// Port layer: UTF-8 of one character, both ways.
#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, CharactersOfEachLengthGoThereAndBack) {
    const std::pair<char32_t, std::string> cases[] = {
        {U'A', "A"},
        {U'\u00e9', "\xc3\xa9"},
        {U'\u2500', "\xe2\x94\x80"},
        {U'\U0001F600', "\xf0\x9f\x98\x80"},
    };
    for (const auto& [u, bytes] : cases) {
        std::string out;
        plAppendUtf8(out, u);
        EXPECT_EQ(out, bytes);
        char32_t back = 0;
        // One byte of ASCII is not a sequence to plUtf8Sequence, which answers 0 for it and for
        // broken input alike. So "A" expects 0 and its `back` goes unchecked, while "\xc3\xa9"
        // expects 2.
        int n = bytes.size() == 1 ? 0 : static_cast<int>(bytes.size());
        EXPECT_EQ(plUtf8Sequence(bytes, 0, back), n) << bytes;
        if (n > 0) {
            EXPECT_EQ(back, u);
        }
    }
}

TEST(Utf8, BrokenSequencesAreNone) {
    const char* cases[] = {
        "\xc3",             // cut short
        "\xe2\x94",         // cut short
        "\xc3(",            // not a continuation
        "\xc0\x80",         // overlong lead
        "\xf5\x80\x80\x80", // beyond U+10FFFF
        "\x80",             // a continuation alone
    };
    for (const char* bytes : cases) {
        // Starts at a value no case encodes, so a refused sequence that still wrote to its output
        // would show.
        char32_t u = U'x';
        EXPECT_EQ(plUtf8Sequence(bytes, 0, u), 0) << bytes;
        EXPECT_EQ(u, U'x') << bytes;
    }
    char32_t none = 0;
    EXPECT_EQ(plUtf8Sequence("", 0, none), 0);
}

TEST(Utf8, LeadBytesTellTheLength) {
    // 0 means "not the lead of a longer sequence": it answers an ASCII byte and, below, the stray
    // continuation 0x80.
    EXPECT_EQ(plUtf8Length('a'), 0);
    EXPECT_EQ(plUtf8Length(0xC2), 2);
    EXPECT_EQ(plUtf8Length(0xEF), 3);
    EXPECT_EQ(plUtf8Length(0xF4), 4);
    EXPECT_EQ(plUtf8Length(0x80), 0);
    // Continuation bytes run from 0x80 to 0xBF, so these two lines test the upper edge.
    EXPECT_TRUE(plUtf8Continues(0xBF));
    EXPECT_FALSE(plUtf8Continues(0xC0));
}

} // namespace

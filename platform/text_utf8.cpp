// UTF-8 of one character, both ways.
#include "platform/utf8.h"

// Turns one character into UTF-8 bytes and back. Encoding picks one to four bytes by the size of
// the value; decoding takes the length from the lead byte, gathers six bits from each following
// byte, and stores the character only once all checks have passed.
void plAppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int plUtf8Length(unsigned char lead) {
    // C0 and C1 could begin only overlong forms of ASCII, so two-byte leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

int plUtf8Sequence(const std::string& text, size_t at, char32_t& u) {
    if (at >= text.size()) return 0;
    unsigned char lead = static_cast<unsigned char>(text[at]);
    int n = plUtf8Length(lead);
    if (n == 0 || at + n > text.size()) return 0;
    // The mask keeps the lead's payload bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t value = lead & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[at + i]);
        if (!plUtf8Continues(c)) return 0;
        value = (value << 6) | (c & 0x3F);
    }
    // The shortest form only, and no surrogate halves or values above U+10FFFF.
    static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // E0 80 80 passes the lead and continuation tests but decodes to 0, below 0x800, and is
    // refused here.
    if (value < kLeast[n] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
    u = value;
    return n;
}

// Code page 437 characters as Unicode and as ASCII look-alikes, and texts between the two.
#include "console/codepage.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace {

// Unicode for code page 437; 0x20 to 0x7E are ASCII.
const char16_t kLow[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                           0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                           0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                           0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by code - 0x80, so the order of the entries is the code page itself.
const char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// ASCII look-alikes of 0x00 to 0x1F, 0x80 to 0xAF and 0xE0 to 0xFF; box
// drawing and blocks are worked out from their Unicode values.
const char kAsciiLow[] = " oo*****o*oo*dd*><|!PS_|^v><L-^v";
// 48 characters for 0x80 to 0xAF, and 32 below for 0xE0 to 0xFF; conCp437ToAscii indexes both
// without a check, so their lengths must stay.
const char kAsciiLatin[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>";
const char kAsciiGreek[] = "aBGpSsmtFTOdifen=+><||/~o..vn2# ";

// Reached only for 0xB0 to 0xDF. Single and double straight lines keep their direction, other line
// pieces become a plus, shades and blocks a hash: 0xCD (U+2550) gives '-', 0xC9 (U+2554) '+', 0xDB
// (U+2588) '#'.
char boxAscii(char32_t u) {
    if (u == 0x2500 || u == 0x2550) return '-';
    if (u == 0x2502 || u == 0x2551) return '|';
    if (u >= 0x2500 && u < 0x2580) return '+';
    return '#';
}

} // namespace

char32_t conCp437ToUnicode(uint8_t code) {
    if (code < 0x20) return kLow[code];
    // 0x7F has a glyph here, the house, and is not the ASCII control character.
    if (code == 0x7F) return 0x2302;
    if (code < 0x80) return code;
    return kHigh[code - 0x80];
}

char conCp437ToAscii(uint8_t code) {
    if (code < 0x20) return kAsciiLow[code];
    if (code == 0x7F) return '^';
    if (code < 0x80) return static_cast<char>(code);
    if (code < 0xB0) return kAsciiLatin[code - 0x80];
    if (code >= 0xE0) return kAsciiGreek[code - 0xE0];
    return boxAscii(kHigh[code - 0x80]);
}

// The reverse of conCp437ToUnicode, found by searching it, so the tables exist only once. A glyph
// below 0x20 gives its low code (U+2665 gives 3), while U+0000 and U+007F are no glyph of any code
// and give -1.
int conUnicodeToCp437(char32_t u) {
    if (u >= 0x20 && u < 0x7F) return static_cast<int>(u);
    for (int code = 1; code < 256; ++code) {
        if (conCp437ToUnicode(static_cast<uint8_t>(code)) == u) return code;
    }
    return -1;
}

std::string conUtf8ToCp437(const std::string& text, ConFromUtf8 use) {
    bool screen = use == ConFromUtf8::Screen;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t u = 0;
        // ASCII is given length 0 to share the branch for broken bytes, which moves on by one byte
        // only, so that the byte after a broken one is examined afresh.
        int n = c < 0x80 ? 0 : plUtf8Sequence(text, i, u);
        if (n == 0) { // ASCII, or a byte that starts no whole character
            out += screen || (c != 0 && c < 0x80) ? static_cast<char>(c) : '?';
            ++i;
            continue;
        }
        int code = conUnicodeToCp437(u);
        // The -1 of a character without a code fails both limits. U+00E9 becomes 0x82 for either
        // use, but U+2665, code 3, becomes 3 for Data and '?' for Screen, where it would pass for
        // a control byte.
        out += code >= (screen ? 0x80 : 1) ? static_cast<char>(code) : '?';
        i += static_cast<size_t>(n);
    }
    return out;
}

namespace {

// Letters of code page 437 beyond ASCII that have both cases: lower, upper.
const unsigned char kCasePairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                       {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};

} // namespace

// Expects `ch` as 0 to 255: a negative value from a signed char matches no pair. Letters with one
// case only, such as 0x85, stay as they are; 0x82 in mode 1 gives 0x90.
int conForceCase(int ch, int mode, bool beyondAscii) {
    if (mode == 1 && ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
    if (mode == 2 && ch >= 'A' && ch <= 'Z') return ch - 'A' + 'a';
    if (!beyondAscii) return ch;
    for (const auto& pair : kCasePairs) {
        if (mode == 1 && ch == pair[0]) return pair[1];
        if (mode == 2 && ch == pair[1]) return pair[0];
    }
    return ch;
}

std::string conCp437ToTerminal(const std::string& text, bool utf8) {
    std::string out;
    for (char ch : text) {
        // Where char is signed, codes from 0x80 up would be negative and pass the test for control
        // bytes.
        uint8_t code = static_cast<uint8_t>(ch);
        if (code < 0x20 || code == 0x7F) {
            out += '^';
            // Adding 0x40 gives the letter of the Ctrl combination: 0x1B becomes '[', and a line
            // feed, 0x0A, is shown as ^J and does not break the line.
            out += code == 0x7F ? '?' : static_cast<char>(code + 0x40);
        } else if (code < 0x80) {
            out += ch;
        } else if (utf8) {
            plAppendUtf8(out, conCp437ToUnicode(code));
        } else {
            out += conCp437ToAscii(code);
        }
    }
    return out;
}

bool conLocaleIsUtf8() {
    // A program starts in the "C" locale, so the user's must be taken over before the query. This
    // changes LC_CTYPE for the whole process, but leaves number formats and the other categories
    // alone.
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// Console: decoding terminal input into PC key codes and mouse reports.
#include "console/console.h"
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// All the codes a byte string decodes to, taken whole (no more bytes coming).
std::vector<int> decodeAll(std::string bytes) {
    std::vector<int> codes;
    while (!bytes.empty()) {
        // Passing true makes an unfinished prefix resolve at once: a lone "\x1b" comes back as the
        // Esc key, where false would give Incomplete with length 0.
        ConInput in = conDecodeInput(bytes, true);
        EXPECT_GT(in.length, 0);
        // EXPECT_GT records a failure but does not stop, and erasing zero bytes would repeat the
        // loop forever.
        if (in.length <= 0) break;
        // The kind is tested in the loop condition so that input other than keys is still erased
        // below but adds no codes.
        for (int i = 0; in.kind == ConInput::Key && i < in.count; ++i) codes.push_back(in.codes[i]);
        bytes.erase(0, in.length);
    }
    return codes;
}

// bytes is a C string and ends at its first NUL, so input holding a NUL needs a std::string of its
// own.
struct KeyCase {
    const char* bytes;
    std::vector<int> codes;
};

TEST(ConKeys, PlainKeys) {
    // Enter arrives as CR, LF or ESC O M and always gives 0x0D; both 0x7F and 0x08 give backspace.
    // ESC before a digit is no sequence, so it yields two separate keys.
    const KeyCase cases[] = {
        {"a", {'a'}},
        {"Z~", {'Z', '~'}},
        {"\r", {0x0D}},
        {"\n", {0x0D}},
        {"\x7f", {0x08}},
        {"\x08", {0x08}},
        {"\t", {0x09}},
        {"\x03", {0x03}},
        {"\x1b", {0x1B}},
        {"\x1bOM", {0x0D}},
        {"\x1b\x1b", {0x1B, 0x1B}},
        {"\x1b"
         "1",
         {0x1B, '1'}},
    };
    for (const KeyCase& t : cases) EXPECT_EQ(decodeAll(t.bytes), t.codes) << t.bytes;
    // A NUL byte is consumed without a code. In the decoded codes a 0 announces the scan code of
    // an extended key, so it cannot also stand for a typed byte.
    EXPECT_TRUE(decodeAll(std::string(1, '\0')).empty());
}

TEST(ConKeys, ExtendedKeysAndVariants) {
    // An extended key gives two codes, 0 and then its scan code. Terminals differ in what they
    // send, so Home has five spellings here that all end in 0x47. A modifier such as the 5 in
    // "1;5C" is dropped, and a complete but unknown sequence is consumed without a code.
    const KeyCase cases[] = {
        {"\x1b[A", {0, 0x48}},       {"\x1b[B", {0, 0x50}},   {"\x1b[C", {0, 0x4D}},
        {"\x1b[D", {0, 0x4B}},       {"\x1bOA", {0, 0x48}},   {"\x1bOD", {0, 0x4B}},
        {"\x1b[1;5C", {0, 0x4D}},    {"\x1b[1~", {0, 0x47}},  {"\x1b[7~", {0, 0x47}},
        {"\x1b[H", {0, 0x47}},       {"\x1bOH", {0, 0x47}},   {"\x1b[4~", {0, 0x4F}},
        {"\x1b[8~", {0, 0x4F}},      {"\x1b[F", {0, 0x4F}},   {"\x1bOF", {0, 0x4F}},
        {"\x1b[11~", {0, 0x3B}},     {"\x1bOP", {0, 0x3B}},   {"\x1b[[A", {0, 0x3B}},
        {"\x1b[12~", {0, 0x3C}},     {"\x1bOQ", {0, 0x3C}},   {"\x1b[[B", {0, 0x3C}},
        {"\x1b[13~", {0, 0x3D}},     {"\x1bOS", {0, 0x3E}},   {"\x1b[15~", {0, 0x3F}},
        {"\x1b[17~", {0, 0x40}},     {"\x1b[21~", {0, 0x44}}, {"\x1b[2~", {0, 0x52}},
        {"\x1b[3~", {0, 0x53}},      {"\x1b[5~", {0, 0x49}},  {"\x1b[6~", {0, 0x51}},
        {"\x1b[Z", {0, 0x0F}},       {"\x1b[99~", {}},        {"\x1b[E", {}},
        {"\x1b[Ax", {0, 0x48, 'x'}},
    };
    // Adding 1 skips the leading ESC, so a failure message does not send a live escape sequence to
    // the terminal.
    for (const KeyCase& t : cases) EXPECT_EQ(decodeAll(t.bytes), t.codes) << t.bytes + 1;
}

// Long digit runs stop growing instead of overflowing: the sequence is taken
// whole and means no key, and the next byte is read as usual.
TEST(ConKeys, LongNumbersAreClamped) {
    const std::string digits(40, '9');
    // Leading zeros do not count towards the limit: the thirteen digits ending in 3 still mean
    // Delete.
    const KeyCase cases[] = {
        {"\x1b[99999999999~", {}},
        {"\x1b[99999999999~x", {'x'}},
        {"\x1b[0000000000003~", {0, 0x53}},
        {"\x1b[1;99999999999C", {0, 0x4D}},
    };
    for (const KeyCase& t : cases) EXPECT_EQ(decodeAll(t.bytes), t.codes) << t.bytes + 1;
    EXPECT_TRUE(decodeAll("\x1b[" + digits + "~").empty());
    ConInput in = conDecodeInput("\x1b[<0;" + digits + ";" + digits + "M", false);
    ASSERT_EQ(in.kind, ConInput::Mouse);
    // Reports count from 1 and the decoder from 0, so a number held at 9999 comes out as 9998.
    EXPECT_EQ(in.row, 9998);
    EXPECT_EQ(in.col, 9998);
}

TEST(ConKeys, AltLetters) {
    // The letters follow the rows of the keyboard so that index i matches scans. The codes run on
    // within a row and jump between rows: P is 0x19, A at index 10 is 0x1E, Z at index 19 is 0x2C.
    const char* letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
    const int scans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                         0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                         0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    for (int i = 0; i < 26; ++i) {
        // Both cases of a letter must give the same scan code; Shift makes no difference to an Alt
        // key.
        for (char c : {letters[i], static_cast<char>(letters[i] - 'A' + 'a')}) {
            std::string bytes = std::string("\x1b") + c;
            EXPECT_EQ(decodeAll(bytes), (std::vector<int>{0, scans[i]})) << c;
        }
    }
}

TEST(ConKeys, SequencesCutShortWaitForMore) {
    // Incomplete with length 0 tells the caller to keep the bytes and try again with more. The
    // last prefix is two bytes of a three-byte UTF-8 character, which has to wait just like an
    // escape sequence.
    for (const char* prefix :
         {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;", "\x1bO", "\x1b[<0;1", "\xe2\x95"}) {
        ConInput in = conDecodeInput(prefix, false);
        EXPECT_EQ(in.kind, ConInput::Incomplete) << prefix + 1;
        EXPECT_EQ(in.length, 0);
    }
    // Once the delay has passed: a lone Esc, or Alt-O for ESC O.
    EXPECT_EQ(decodeAll("\x1b"), (std::vector<int>{0x1B}));
    EXPECT_EQ(decodeAll("\x1bO"), (std::vector<int>{0, 0x18}));
    // Without a final byte there is no sequence, and '[' is no Alt letter, so both bytes come out
    // as typed keys.
    EXPECT_EQ(decodeAll("\x1b["), (std::vector<int>{0x1B, '['}));
    // A complete sequence is decoded at once even when more bytes may follow.
    ConInput in = conDecodeInput("\x1b[A", false);
    EXPECT_EQ(in.kind, ConInput::Key);
    EXPECT_EQ(in.length, 3);
}

TEST(ConKeys, Utf8ToCodePage437) {
    // Typed characters without a usable code vanish instead of becoming '?', as conUtf8ToCp437
    // would make them. The smiley has code 1, which would read as Ctrl-A, so it is dropped too.
    const KeyCase cases[] = {
        {"\xc3\xa9", {0x82}}, // é
        {"\xc3\x87\xc3\xbc", {0x80, 0x81}},
        {"\xe2\x95\x94", {0xC9}}, // ╔
        {"\xc3\x9f", {0xE1}},     // ß
        {"\xe2\x82\xac", {}},     // € is not in code page 437
        {"\xe2\x98\xba", {}},     // ☺ would be a control code
        {"\xff", {}},             // not UTF-8
        {"\xc3"
         "a",
         {'a'}},                  // broken sequence: the lead byte is dropped
        {"\xf0\x9f\x98\x80", {}}, // outside the basic plane
    };
    for (const KeyCase& t : cases) EXPECT_EQ(decodeAll(t.bytes), t.codes) << t.bytes;
}

// row and col count from 0, while the reports count from 1 and name the column first.
struct MouseCase {
    const char* bytes;
    int button, row, col;
    bool press, motion;
};

TEST(ConKeys, MouseReports) {
    // In the "<" form M ends a press and m a release, and 32 added to the button marks motion: 35
    // is 32 + 3, button 3 moving. In the older form three bytes follow the M, each offset by 32:
    // '!' is 33, so position 1, stored as 0, and '#' is 35, so 3, a release.
    const MouseCase cases[] = {
        {"\x1b[<0;1;1M", 0, 0, 0, true, false},     {"\x1b[<0;11;6m", 0, 5, 10, false, false},
        {"\x1b[<2;80;25M", 2, 24, 79, true, false}, {"\x1b[<35;40;12M", 3, 11, 39, false, true},
        {"\x1b[<32;3;4M", 0, 3, 2, false, true},    {"\x1b[M !!", 0, 0, 0, true, false},
        {"\x1b[M#!!", 3, 0, 0, false, false},
    };
    for (const MouseCase& t : cases) {
        ConInput in = conDecodeInput(t.bytes, false);
        ASSERT_EQ(in.kind, ConInput::Mouse) << t.bytes + 1;
        // The length must cover the whole report, or its tail would be read as typed keys.
        EXPECT_EQ(in.length, static_cast<int>(std::string(t.bytes).size()));
        EXPECT_EQ(in.button, t.button) << t.bytes + 1;
        EXPECT_EQ(in.row, t.row);
        EXPECT_EQ(in.col, t.col);
        EXPECT_EQ(in.press, t.press) << t.bytes + 1;
        EXPECT_EQ(in.motion, t.motion) << t.bytes + 1;
    }
    EXPECT_EQ(decodeAll("\x1b[<0;5;5Mq"), (std::vector<int>{'q'}));
}

// The wheel: a step up or down where the pointer is, neither press nor motion;
// the sideways wheel and releases are nothing.
TEST(ConKeys, WheelReports) {
    // 64 is a step up and 65 a step down. 68 is 64 with the Shift bit 4 added and still counts as
    // up. In the older form '`' is 96, that is 64 + 32, and 'a' is 97.
    const std::pair<const char*, int> steps[] = {{"\x1b[<64;3;4M", -1},
                                                 {"\x1b[<65;3;4M", 1},
                                                 {"\x1b[<68;3;4M", -1},
                                                 {"\x1b[M`!!", -1},
                                                 {"\x1b[Ma!!", 1}};
    for (const auto& [bytes, step] : steps) {
        ConInput in = conDecodeInput(bytes, false);
        ASSERT_EQ(in.kind, ConInput::Mouse) << bytes + 1;
        EXPECT_EQ(in.wheel, step) << bytes + 1;
        EXPECT_FALSE(in.press) << bytes + 1;
        EXPECT_FALSE(in.motion) << bytes + 1;
    }
    for (const char* bytes : {"\x1b[<66;3;4M", "\x1b[<67;3;4M", "\x1b[<64;3;4m"})
        EXPECT_EQ(conDecodeInput(bytes, false).kind, ConInput::Ignored) << bytes + 1;
    EXPECT_EQ(conDecodeInput("\x1b[<0;1;1M", false).wheel, 0);
}

} // namespace

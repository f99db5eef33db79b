// Screen library: the options of the editing core under FSinput.
#include "tests/fs/fs_fixture.h"

#include <cstring>

namespace {

// Exercises FSinputwith, which takes an FSLineOptions with hooks and switches that change how a
// field is edited. Each test sets the options it needs, queues keys on the memory console and
// checks the result code and the text. Several then repeat the keys without the option to show
// that the plain behaviour is unchanged. The callbacks are free functions that report through
// file-level counters, so a test clears its counter before it starts.
constexpr int kRow = 4, kCol = 10;
constexpr uint8_t kAttr = 0x70;

class LineOptions : public FsTest {
protected:
    // Edits the member text in place, so a second call in the same test starts from what the first
    // one left.
    int edit(int width, const FSLineOptions& options) {
        return FSinputwith(kRow, kCol, static_cast<int16_t>(width), kAttr, 0, "^", text, options);
    }
    char text[16] = "AB";
};

// No Enter is queued: the typed q alone must end the edit with 4, the code Enter gives, and must
// already be on the screen by then.
TEST_F(LineOptions, OneCharacterFieldLeavesWhenTypedAndShowsTheChange) {
    FSLineOptions options;
    options.advanceOnOneChar = true;
    std::strcpy(text, "x");
    con.pushText("q");
    EXPECT_EQ(edit(1, options), 4);
    EXPECT_STREQ(text, "q");
    EXPECT_EQ(con.text(kRow, kCol, 1), "q");
    EXPECT_EQ(con.keysLeft(), 0u);
}

// In a field three wide, C overwrites the A and Enter is still needed. In the field one wide, x is
// not in the digit set, so it is dropped and the editor waits for Enter too.
TEST_F(LineOptions, WiderFieldsAndRefusedCharactersDoNotAdvance) {
    FSLineOptions options;
    options.advanceOnOneChar = true;
    con.pushText("C\r");
    EXPECT_EQ(edit(3, options), 4);
    EXPECT_STREQ(text, "CB");
    std::strcpy(text, "1");
    con.pushText("x\r");
    EXPECT_EQ(FSinputwith(kRow, kCol, 1, kAttr, 0, "0123456789", text, options), 4);
    EXPECT_STREQ(text, "1");
    EXPECT_EQ(con.keysLeft(), 0u);
}

// A nonzero value becomes the result of the edit, and 0 hands the key back to the core. Up
// normally gives 1, so the 9 proves that this hook is asked first.
int leaveOnAltX(int scan) {
    return scan == FS_ALT_X ? 23 : scan == FS_UP ? 9 : 0;
}

TEST_F(LineOptions, ExtraLeavingKeysComeFirst) {
    FSLineOptions options;
    options.leaveKey = leaveOnAltX;
    con.pushExtended(FS_ALT_X);
    EXPECT_EQ(edit(5, options), 23);
    con.pushExtended(FS_UP);
    EXPECT_EQ(edit(5, options), 9);
    con.pushExtended(FS_DOWN);
    EXPECT_EQ(edit(5, options), 2) << "the usual keys still leave";
    con.pushExtended(FS_ALT_X);
    con.pushText("\r");
    EXPECT_EQ(FSinput(kRow, kCol, 5, kAttr, 0, "^", text), 4) << "FSinput ignores Alt-X";
}

int leaveOnCtrlC(int key) {
    return key == FS_CTRL_C ? -2 : key == FS_ENTER ? 9 : 0;
}

TEST_F(LineOptions, PlainLeavingKeysComeFirstAndKeepTheText) {
    FSLineOptions options;
    options.leavePlainKey = leaveOnCtrlC;
    // The x overwrites the A, Ctrl-C leaves with -2 and y stays queued. The next edit starts at
    // position 0 again, so that y turns xB into yB before Enter gives 9.
    con.pushText("x\x03y");
    EXPECT_EQ(edit(5, options), -2);
    EXPECT_STREQ(text, "xB");
    EXPECT_EQ(con.text(kRow, kCol, 5), "xB   ");
    EXPECT_EQ(con.keysLeft(), 1u) << "nothing is read after the leaving key";
    con.pushText("\r");
    EXPECT_EQ(edit(5, options), 9);
    con.pushText("\x1b");
    EXPECT_EQ(edit(5, options), 5) << "the usual keys still leave";
    con.pushText("\x03\r");
    EXPECT_EQ(FSinput(kRow, kCol, 5, kAttr, 0, "^", text), 4) << "FSinput ignores Ctrl-C";
    EXPECT_STREQ(text, "yB");
}

int gHelpCalls = 0;
void countHelp(const void* context) {
    EXPECT_STREQ(static_cast<const char*>(context), "topic");
    ++gHelpCalls;
}

TEST_F(LineOptions, F1RunsTheHelpWithItsContext) {
    FSLineOptions options;
    options.help = countHelp;
    options.helpContext = "topic";
    gHelpCalls = 0;
    con.pushExtended(FS_F1);
    con.pushText("\r");
    EXPECT_EQ(edit(5, options), 4);
    EXPECT_EQ(gHelpCalls, 1);
    con.pushExtended(FS_F1);
    con.pushText("\r");
    EXPECT_EQ(FSinput(kRow, kCol, 5, kAttr, 0, "^", text), 4);
    EXPECT_EQ(gHelpCalls, 1) << "without the option F1 is ignored";
}

int gFirstCodes = 0;
// Passes the code on from FSgetkey, so the editor behaves as usual while its reads are counted.
int countingKey() {
    ++gFirstCodes;
    return FSgetkey();
}

// Four codes are queued but only three go through the hook: x, the 0 that starts Home, and Enter.
TEST_F(LineOptions, TheKeyReaderGetsTheFirstCodeOfEveryKey) {
    FSLineOptions options;
    options.getKey = countingKey;
    gFirstCodes = 0;
    con.pushText("x");
    con.pushExtended(FS_HOME);
    con.pushText("\r");
    EXPECT_EQ(edit(5, options), 4);
    EXPECT_EQ(gFirstCodes, 3) << "the scan code of Home is read by the core";
    EXPECT_STREQ(text, "xB");
}

// Only the very first key can replace the text. Right uses up that chance, so x then lands on the
// B and gives Ax. A refused z uses it up as well: the A after it overwrites the old A and leaves
// AB, where a replacement would have left just A.
TEST_F(LineOptions, TheFirstTypedCharacterReplacesTheText) {
    FSLineOptions options;
    options.firstCharReplaces = true;
    const struct {
        const char* name;
        const char* charset;
        std::vector<int> keys;
        const char* text;
    } cases[] = {
        {"typed first: the text is replaced", "^", {'x', 'y', '\r'}, "xy"},
        {"a key before: typing overwrites", "^", {0, FS_RIGHT, 'x', '\r'}, "Ax"},
        {"refused first character: nothing changes", "AB", {'z', 'A', '\r'}, "AB"},
    };
    for (const auto& c : cases) {
        std::strcpy(text, "AB");
        con.pushCodes(c.keys);
        EXPECT_EQ(FSinputwith(kRow, kCol, 5, kAttr, 0, c.charset, text, options), 4) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
        EXPECT_EQ(con.keysLeft(), 0u) << c.name;
    }
    std::strcpy(text, "AB");
    con.pushText("q\r");
    EXPECT_EQ(edit(5, FSLineOptions()), 4);
    EXPECT_STREQ(text, "qB") << "without the option the first character overwrites";
}

// Digits only, and a sign only at the start of a text without one; letters as typed.
int digitsAndOneSign(int ch, const char* text, int pos, const void* context) {
    EXPECT_STREQ(static_cast<const char*>(context), "ctx");
    if (ch >= '0' && ch <= '9') return ch;
    // The whole text is searched, so typing a sign over one that already stands at position 0 is
    // refused too.
    if (ch == '-' && pos == 0 && !std::strchr(text, '-')) return ch;
    return ch == 'a' ? 'A' : -1;
}

TEST_F(LineOptions, TheFilterSeesTextAndPositionAfterTheCaseMode) {
    FSLineOptions options;
    options.filterChar = digitsAndOneSign;
    options.context = "ctx";
    text[0] = 0;
    // The second sign comes at position 2 and is refused, as is x. The last a is lower case when
    // the filter gets it and is stored as the A the filter returns; in the opposite order, case
    // mode 2 would have made it a again.
    con.pushText("-1-x2a\r");
    EXPECT_EQ(FSinputwith(kRow, kCol, 8, kAttr, 2, "^", text, options), 4);
    EXPECT_STREQ(text, "-12A") << "case mode 2 first, then the filter turned a into A";
    std::strcpy(text, "");
    con.pushText("1A\r");
    EXPECT_EQ(FSinputwith(kRow, kCol, 8, kAttr, 0, "0123456789", text, options), 4);
    EXPECT_STREQ(text, "1") << "the character set still applies after the filter";
}

int gAsked = 0;
// Enter leaves only with a text of three characters; Backspace at the start never.
bool threeCharacters(int result, const char* text, const void*) {
    ++gAsked;
    if (result == 3) return false;
    // Only result 4 depends on the length; other results that get this far may leave.
    return result != 4 || std::strlen(text) == 3;
}

TEST_F(LineOptions, ALeavingKeyCanBeRefusedAndEditingGoesOnWhereItWas) {
    FSLineOptions options;
    options.leaves = threeCharacters;
    gAsked = 0;
    std::strcpy(text, "AB");
    // The first Enter is refused because AB has two characters, and Backspace at position 0 is
    // refused as result 3. Then x is inserted before the A, and the second Enter finds three
    // characters. Had insert mode been lost, x would have overwritten the A and given xB.
    con.pushCodes({0, FS_INS, 0, FS_HOME, '\r', 8, 'x', '\r'});
    EXPECT_EQ(edit(5, options), 4);
    EXPECT_STREQ(text, "xAB") << "cursor and insert mode kept after the refusals";
    EXPECT_EQ(gAsked, 3);
    con.pushText("\x1b");
    EXPECT_EQ(edit(5, options), 5) << "the same test for Esc says yes";
    EXPECT_EQ(con.keysLeft(), 0u);
}

} // namespace

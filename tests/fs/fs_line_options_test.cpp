// Screen library: the options of the editing core under FSinput.
#include "tests/fs/fs_fixture.h"

#include <cstring>

namespace {

constexpr int kRow = 4, kCol = 10;
constexpr uint8_t kAttr = 0x70;

class LineOptions : public FsTest {
protected:
    int edit(int width, const FSLineOptions& options) {
        return FSinputwith(kRow, kCol, static_cast<int16_t>(width), kAttr, 0, "^", text, options);
    }
    char text[16] = "AB";
};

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
int countingKey() {
    ++gFirstCodes;
    return FSgetkey();
}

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

} // namespace

// Design editor tests: a recording memory console, key scripts and design builders.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "designedit/designedit.h"
#include "designedit/editor_internal.h"
#include "fs/fs.h"
#include "console/console.h"
#include "console/memory_console.h"
#include "tests/support/designs.h"

using namespace designedit; // the editor's own names, as its tests use them

// The screen as it was when one key code was read.
struct ScreenShot {
    std::vector<uint8_t> cells;
    int cursorRow = 0, cursorCol = 0, shapeStart = 0, beeps = 0;
    std::string text(int row, int col, int count) const {
        std::string out;
        for (int i = 0; i < count; ++i) out += static_cast<char>(cells[row * 160 + (col + i) * 2]);
        return out;
    }
    uint8_t attr(int row, int col) const { return cells[row * 160 + col * 2 + 1]; }
};

// A memory console that keeps a picture of the screen at every key read,
// numbered by the position of the key code in the script.
class RecordingConsole : public MemoryConsole {
public:
    int readKey() override {
        ScreenShot& shot = shots_[reads_++];
        shot.cells.assign(cells(), cells() + kCellBytes);
        shot.cursorRow = cursorRow();
        shot.cursorCol = cursorCol();
        shot.shapeStart = shapeStart();
        shot.beeps = beeps();
        return MemoryConsole::readKey();
    }
    // The screen when the key code at `index` of the script was read.
    const ScreenShot& at(size_t index) {
        static const ScreenShot none{std::vector<uint8_t>(kCellBytes)};
        EXPECT_TRUE(shots_.count(index)) << "key " << index << " was never read";
        return shots_.count(index) ? shots_[index] : none;
    }
    size_t reads() const { return reads_; }

private:
    std::map<size_t, ScreenShot> shots_;
    size_t reads_ = 0;
};

// Pushes a key script: plain characters, and names in braces for the other
// keys: {Enter} {Esc} {Bksp} {Up} {Down} {Left} {Right} {Home} {End} {PgUp}
// {PgDn} {Ins} {Del} {F1} {AltI} {AltD} {AltQ} {AltX} {AltR} {AltU} {CtrlC} {Tab} {ShiftTab}.
inline void pushScript(MemoryConsole& con, const std::string& script) {
    static const std::map<std::string, std::vector<int>> names = {
        {"Enter", {13}},
        {"Esc", {27}},
        {"Bksp", {8}},
        {"CtrlC", {3}},
        {"Up", {0, FS_UP}},
        {"Down", {0, FS_DOWN}},
        {"Left", {0, FS_LEFT}},
        {"Right", {0, FS_RIGHT}},
        {"Home", {0, FS_HOME}},
        {"End", {0, FS_END}},
        {"PgUp", {0, FS_PGUP}},
        {"PgDn", {0, FS_PGDN}},
        {"Ins", {0, FS_INS}},
        {"Del", {0, FS_DEL}},
        {"F1", {0, FS_F1}},
        {"AltI", {0, FS_ALT_I}},
        {"AltD", {0, FS_ALT_D}},
        {"AltQ", {0, FS_ALT_Q}},
        {"AltX", {0, FS_ALT_X}},
        {"AltR", {0, kPlAltLetters['R' - 'A']}},
        {"AltU", {0, kPlAltLetters['U' - 'A']}},
        {"Tab", {9}},
        {"ShiftTab", {0, FS_SHIFT_TAB}},
    };
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            con.pushCodes({static_cast<uint8_t>(script[i])});
            continue;
        }
        size_t close = script.find('}', i);
        auto found = names.find(script.substr(i + 1, close - i - 1));
        EXPECT_NE(found, names.end()) << "unknown key in script: " << script.substr(i);
        if (found != names.end()) con.pushCodes(found->second);
        i = close;
    }
}

// A text filled with blanks to `width` characters.
inline std::string pad(const std::string& text, size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// Repeats a piece of script.
inline std::string times(int n, const std::string& piece) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// Names parameterised tests after the `what` text of their cases.
struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    }
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSreset();
        conSetConsole(&con);
        resetFieldTablePosition();
    }
    void TearDown() override {
        conSetConsole(nullptr);
        FSreset();
        resetFieldTablePosition();
    }
    // Pushes keys; returns the script index of the key pushed next.
    size_t keys(const std::string& script) {
        pushScript(con, script);
        return mark();
    }
    // The script index that the next key pushed will have.
    size_t mark() const { return con.reads() + con.keysLeft(); }

    RecordingConsole con;
};

// Copies a text into a fixed buffer, cut to fit.
inline FieldDef makeField(const char* name, char type, int size, const char* title = "",
                          char special = 0, int box = 0, const char* allowed = "") {
    return testdesign::makeField(name, title, type, size, special, box, allowed);
}

using testdesign::makeIndex;

// A design whose rows 0 to count-1 hold fields F1, F2, ... (type s, size 10).
inline void fillFields(Design& design, int count) {
    for (int i = 0; i < count; ++i)
        design.fields[i] = makeField(("F" + std::to_string(i + 1)).c_str(), 's', 10);
    design.fieldCount = static_cast<int16_t>(count);
}

// Draws the field window and the index rows as the editor screen shows them.
inline void drawTables(const Design& design, int top = 0) {
    for (int i = 0; i < kVisibleFields; ++i) {
        drawRowNumber(kFirstFieldRow + i, top + i + 1);
        drawFieldRow(kFirstFieldRow + i, design.fields[top + i]);
    }
    for (int a = 0; a < kMaxIndexes; ++a) {
        drawRowNumber(kFirstIndexRow + a, a + 1);
        drawIndexRow(kFirstIndexRow + a, design.indexes[a]);
    }
}

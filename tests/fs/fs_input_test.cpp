// Screen library: the field input editor, as a table of key scripts.
#include "tests/fs/fs_fixture.h"

#include <cstring>

namespace {

// Feeds scripted keystrokes to FSinput on a memory console, then compares the return code, the
// edited buffer, the cursor and the drawn cells with expected values. A script is queued in full
// before the call, so it has to end in a key that makes the editor return. The main test runs a
// table in which a new case is just a new row. The other two check what is drawn before any edit
// and which places on the screen are refused.
constexpr int kBs = 0x08, kCr = 0x0D, kEsc = 0x1B;
constexpr int kRow = 4, kCol = 10;
constexpr uint8_t kAttr = 0x70;

struct InputCase {
    const char* name;
    int width;
    const char* text;
    std::vector<int> keys;
    int casemode;
    const char* charset;
    int result;
    // Must not be longer than width: the test pads it with width minus its length, an unsigned
    // result that would wrap to a huge count.
    const char* edited;
    int position; // cursor position in the field when the last key was read
};

// An extended key arrives as two codes, a 0 and then the scan code, so each one takes two places
// in a script.
std::vector<int> ext(int scan) {
    return {0, scan};
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<int> keys(const char* text) {
    std::vector<int> k;
    // The cast keeps characters from 0x80 up positive where char is signed. The loop ends at the
    // NUL, so a 0 code cannot come from here and extended keys need ext().
    for (const char* p = text; *p; ++p) k.push_back(static_cast<unsigned char>(*p));
    return k;
}

// Enter gives 4, Esc 5, Backspace at position 0 gives 3, and Up, Down, PgUp and PgDn give 1, 2, 6
// and 7. Insert on a full field drops the last character: in ABCDE, Right moves to position 1, X
// goes in there, E falls off and AXBCD is left with the cursor at 2.
const InputCase kCases[] = {
    {"end of a full field", 5, "ABCDE", ext(FS_END) + keys("X\r"), 0, "^", 4, "ABCDX", 4},
    {"typing on the last cell stays there", 5, "ABCDE", ext(FS_END) + keys("XY\r"), 0, "^", 4,
     "ABCDY", 4},
    {"insert on a full field", 5, "ABCDE", ext(FS_INS) + ext(FS_RIGHT) + keys("X\r"), 0, "^", 4,
     "AXBCD", 2},
    {"overwrite at the end", 5, "AB", ext(FS_END) + keys("Z\r"), 0, "^", 4, "ABZ", 3},
    {"overwrite inside", 5, "ABC", keys("xy\r"), 0, "^", 4, "xyC", 2},
    {"insert at the end", 5, "AB", ext(FS_INS) + ext(FS_END) + keys("C\r"), 0, "^", 4, "ABC", 3},
    {"insert toggled back off", 5, "ABC", ext(FS_INS) + ext(FS_INS) + keys("X\r"), 0, "^", 4, "XBC",
     1},
    {"short text, last cell", 3, "AB", ext(FS_END) + keys("CD\r"), 0, "^", 4, "ABD", 2},
    {"backspace at 0", 5, "ABC", {kBs}, 0, "^", 3, "ABC", 0},
    {"backspace inside", 5, "ABC", ext(FS_RIGHT) + ext(FS_RIGHT) + std::vector<int>{kBs, kCr}, 0,
     "^", 4, "AC", 1},
    {"del at the end", 5, "ABC", ext(FS_END) + ext(FS_DEL) + keys("\r"), 0, "^", 4, "ABC", 3},
    {"del inside", 5, "ABC", ext(FS_DEL) + keys("\r"), 0, "^", 4, "BC", 0},
    {"upper case", 5, "", keys("ab1\r"), 1, "^", 4, "AB1", 3},
    {"lower case", 5, "", keys("AbC\r"), 2, "^", 4, "abc", 3},
    {"case as typed", 5, "", keys("aB\r"), 0, "^", 4, "aB", 2},
    {"digits only", 5, "", keys("a1b2\r"), 0, "0123456789", 4, "12", 2},
    {"all but space", 8, "", keys("a b\r"), 0, "^ ", 4, "ab", 2},
    {"empty set refuses all", 5, "", keys("ab\r"), 0, "", 4, "", 0},
    {"control codes ignored", 5, "", std::vector<int>{'a', 9, 1, 'b', kCr}, 0, "^", 4, "ab", 2},
    {"other extended keys ignored", 5, "A", ext(FS_F1) + ext(FS_ALT_X) + keys("\r"), 0, "^", 4, "A",
     0},
    {"esc keeps the edit", 5, "ABC", keys("X") + std::vector<int>{kEsc}, 0, "^", 5, "XBC", 1},
    {"right stops after the text", 10, "ABCD",
     ext(FS_RIGHT) + ext(FS_RIGHT) + ext(FS_RIGHT) + ext(FS_RIGHT) + ext(FS_RIGHT) + keys("\r"), 0,
     "^", 4, "ABCD", 4},
    {"right stops on the last cell", 3, "ABC",
     ext(FS_RIGHT) + ext(FS_RIGHT) + ext(FS_RIGHT) + keys("\r"), 0, "^", 4, "ABC", 2},
    {"home and left", 5, "ABC", ext(FS_END) + ext(FS_HOME) + ext(FS_LEFT) + keys("Z\r"), 0, "^", 4,
     "ZBC", 1},
    {"up", 5, "A", ext(FS_UP), 0, "^", 1, "A", 0},
    {"down", 5, "A", ext(FS_DOWN), 0, "^", 2, "A", 0},
    {"page up", 5, "A", ext(FS_PGUP), 0, "^", 6, "A", 0},
    {"page down", 5, "A", ext(FS_PGDN), 0, "^", 7, "A", 0},
    {"long text cut to the field", 3, "ABCDEF", keys("\r"), 0, "^", 4, "ABC", 0},
    {"end on a field of no width", 0, "AB", ext(FS_END) + ext(FS_RIGHT) + keys("\r"), 0, "^", 4, "",
     0},
    {"code page 437 characters typed", 5, "", std::vector<int>{0x82, 0xE1, kCr}, 1, "^", 4,
     "\x82\xE1", 2},
};

class FsInputTest : public FsTest {};

TEST_F(FsInputTest, KeyScripts) {
    for (const InputCase& t : kCases) {
        // Repaints columns 10 to 39 before each case, which hides what the last case drew and
        // marks the cells beyond the field.
        FSprint(std::string(30, '#').c_str(), 0x02, kRow, kCol);
        char buffer[32];
        std::strcpy(buffer, t.text);
        con.pushCodes(t.keys);
        int result = FSinput(kRow, kCol, static_cast<int16_t>(t.width), kAttr,
                             static_cast<int16_t>(t.casemode), t.charset, buffer);
        EXPECT_EQ(result, t.result) << t.name;
        EXPECT_STREQ(buffer, t.edited) << t.name;
        EXPECT_EQ(con.cursorCol(), kCol + t.position) << t.name;
        EXPECT_EQ(con.cursorRow(), kRow) << t.name;
        // A leftover code would be read by the next case and make that one fail instead.
        EXPECT_EQ(con.keysLeft(), 0u) << t.name;
        // The field shows the text, spaces after it, all in the field's attribute.
        std::string shown = std::string(t.edited) + std::string(t.width - strlen(t.edited), ' ');
        EXPECT_EQ(con.text(kRow, kCol, t.width), shown) << t.name;
        for (int c = 0; c < t.width; ++c) EXPECT_EQ(con.attrAt(kRow, kCol + c), kAttr) << t.name;
        // The cell just after the field must be untouched. With width 0 this is the field's own
        // start column, so nothing may be drawn at all.
        EXPECT_EQ(con.charAt(kRow, kCol + t.width), '#') << t.name;
    }
}

TEST_F(FsInputTest, DrawnBeforeTheFirstKey) {
    char buffer[8] = "AB";
    con.pushText("\r");
    ASSERT_EQ(FSinput(0, 0, 4, 0x1F, 0, "^", buffer), 4);
    EXPECT_EQ(con.text(0, 0, 5), "AB   ");
    EXPECT_EQ(con.attrAt(0, 3), 0x1F);
    EXPECT_EQ(con.attrAt(0, 4), 0x07);
}

struct PlaceCase {
    int row, col, width, result;
};

// Column plus width may reach 79 but not 80: 10 + 69 and 78 + 1 are accepted, 10 + 70 and 79 + 1
// are refused.
TEST_F(FsInputTest, FieldMustFitOnTheScreen) {
    const PlaceCase cases[] = {{4, 10, 69, 4}, {4, 10, 70, -1}, {24, 0, 5, 4}, {25, 0, 5, -1},
                               {-1, 0, 5, -1}, {0, -1, 5, -1},  {0, 78, 1, 4}, {0, 79, 1, -1}};
    for (const PlaceCase& t : cases) {
        std::vector<uint8_t> before = snapshot();
        char buffer[80] = "keep";
        con.pushText("\r");
        EXPECT_EQ(FSinput(static_cast<int16_t>(t.row), static_cast<int16_t>(t.col),
                          static_cast<int16_t>(t.width), kAttr, 0, "^", buffer),
                  t.result)
            << t.row << "," << t.col << "," << t.width;
        // A refused call leaves the text whole, while an accepted one cuts it to the field, so
        // width 1 turns "keep" into "k".
        EXPECT_EQ(std::string(buffer), std::string("keep").substr(0, t.result == -1 ? 4 : t.width));
        if (t.result == -1) {
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(con.keysLeft(), 1u);
            // The refused call read nothing, so its Enter is taken off here. Otherwise the next
            // refused case would find two keys left instead of one.
            con.readKey();
        }
    }
}

} // namespace

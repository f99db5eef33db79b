// Screen library: where a field of an input screen stands, and how its title and box are drawn.
#include "tests/fs/fs_fixture.h"

namespace {

// A title beside the box ends one gap column before the left box character, so 11 letters with the
// box at column 20 start at 20 - 11 - 2 = 7. If that falls below 0, the box moves right: ten
// letters need column 12. A scrolling field has its title on the row above and must end by row 24,
// so 5 rows from row 23 move up to row 20.
TEST(FsPlaceField, ThePaintersRulesForTitlesAndScrollingFields) {
    const struct {
        const char* name;
        int16_t row, col, width;
        const char* title;
        int16_t scroll;
        int row2, col2, titleRow, titleCol, rows;
    } cases[] = {
        {"title left of the box", 3, 20, 5, "Customer no", 0, 3, 20, 3, 7, 0},
        {"ten-character title at column 5", 4, 5, 6, "0123456789", 0, 4, 12, 4, 0, 0},
        {"one space: no title, room for the box", 4, 0, 6, " ", 0, 4, 1, 4, 0, 0},
        {"scrolling: title centred above", 10, 30, 10, "Lines", 4, 10, 30, 9, 33, 4},
        {"scrolling carried to row 23", 23, 30, 10, "Lines", 5, 20, 30, 19, 33, 5},
        {"scrolling with 30 rows shows 23", 5, 30, 10, "Lines", 30, 2, 30, 1, 33, 23},
        {"scrolling carried to row 1", 1, 30, 10, "Lines", 3, 2, 30, 1, 33, 3},
        {"scrolling title pushes right", 5, 1, 2, "Long title", 2, 5, 4, 4, 0, 2},
    };
    for (const auto& c : cases) {
        FSFieldPlace p = FSplacefield(c.row, c.col, c.title, c.width, c.scroll);
        EXPECT_EQ(p.row, c.row2) << c.name;
        EXPECT_EQ(p.col, c.col2) << c.name;
        // The title stands one row higher only when the field scrolls.
        EXPECT_EQ(p.scroll > 0 ? p.row - 1 : p.row, c.titleRow) << c.name;
        EXPECT_EQ(FSfieldtitlecol(p.col, c.title, c.width, p.scroll), c.titleCol) << c.name;
        EXPECT_EQ(p.scroll, c.rows) << c.name;
    }
}

using FsDrawField = FsTest;

// The title covers columns 7 to 17, the gap is column 18, and the box characters stand at 19 and
// 25 around five blanks.
TEST_F(FsDrawField, TitleGapAndBoxCharactersInTheirAttributes) {
    FSdrawfield(3, 20, "Customer no", "[]", 5, 0, 0x0F, 0x1E);
    EXPECT_EQ(con.text(3, 5, 22), "  Customer no [     ] ");
    EXPECT_EQ(con.attrAt(3, 7), 0x0F);
    EXPECT_EQ(con.attrAt(3, 17), 0x0F);
    EXPECT_EQ(con.attrAt(3, 18), 0x07); // the gap is not written
    EXPECT_EQ(con.attrAt(3, 19), 0x1E);
    EXPECT_EQ(con.attrAt(3, 25), 0x1E);
}

TEST_F(FsDrawField, ScrollingFieldsAndTheRightEdge) {
    FSdrawfield(10, 30, "Lines", "||", 10, 3, 0x0F, 0x0F);
    EXPECT_EQ(con.text(9, 33, 5), "Lines");
    for (int r = 10; r <= 12; ++r) EXPECT_EQ(con.text(r, 29, 12), "|          |") << r;
    EXPECT_EQ(con.text(13, 29, 12), std::string(12, ' '));
    // The field would reach column 89, but the row ends at 79. Ten blanks are drawn, the right box
    // character is dropped, and nothing may wrap to row 7.
    FSdrawfield(6, 70, "Overlong", "[]", 20, 0, 0x0F, 0x0F);
    EXPECT_EQ(con.text(6, 60, 20), "Overlong [          ");
    EXPECT_EQ(con.text(7, 0, 80), std::string(80, ' '));
}

} // namespace

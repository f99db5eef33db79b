// Drawing a screen: titles, box characters, scrolling fields, the right edge, hits and erasing.
#include "tests/painter/painter_fixture.h"

namespace {

// Draws fields on the recording console and compares the cells with positions worked out by hand.
// A one-line field has its title left of the box after a gap column, while a scrolling field has
// it centred on the row above. The hit and erase tests rely on that same rectangle, so a change in
// the drawing geometry affects them too.
class DrawTest : public PainterTest {};

TEST_F(DrawTest, SingleAndScrollingFieldsAsTheyAreShown) {
    add(placed("A", 3, 10, 4, "Abc"));
    add(placed("B", 8, 20, 10, "Lines", 3));
    add(placed("C", 5, 40, 3, " "));
    std::strcpy(screen.fields[2].boxChars, "<>");
    drawScreen(screen);
    EXPECT_EQ(con.text(3, 4, 12), " Abc [    ] ");
    EXPECT_EQ(con.attrAt(3, 5), 0x0F);
    EXPECT_EQ(con.attrAt(3, 10), 0x07);           // the inside of the box is not touched
    EXPECT_EQ(con.text(7, 20, 10), "   Lines  "); // 20 + 10/2 - 5/2 = 23
    for (int r = 8; r <= 10; ++r) EXPECT_EQ(con.text(r, 19, 12), "[          ]") << r;
    EXPECT_EQ(con.text(11, 19, 12), std::string(12, ' '));
    EXPECT_EQ(con.text(5, 36, 8), "   <   >");
}

TEST_F(DrawTest, AFieldWiderThanTheScreenIsCutAtColumn79) {
    add(placed("WIDE", 6, 1, 90, " "));
    drawScreen(screen);
    EXPECT_EQ(con.charAt(6, 0), '[');
    // The closing box character would fall on column 1 + 90 = 91, so it is cut off and must not
    // wrap onto row 7.
    EXPECT_EQ(con.rowText(7), std::string(80, ' '));
    EXPECT_EQ(con.rowText(6).substr(1), std::string(79, ' '));
}

TEST_F(DrawTest, ATitleLeftOfTheScreenMovesTheFieldRight) {
    add(placed("A", 3, 2, 4, "Title"));
    add(placed("B", 12, 1, 10, "A longer title", 2));
    drawScreen(screen);
    // Five title cells, the gap and the box character need columns 0 to 6, so the box moves from 2
    // to 7.
    EXPECT_EQ(screen.fields[0].column, 7);
    EXPECT_EQ(con.text(3, 0, 13), "Title [    ] ");
    EXPECT_EQ(screen.fields[1].column, 2); // 1 + 10/2 - 14/2 = -1: one column right
    EXPECT_EQ(con.text(11, 0, 15), "A longer title ");
    EXPECT_EQ(con.charAt(12, 1), '[');
}

TEST_F(DrawTest, AScrollingFieldIsHitAnywhereInItsRectangle) {
    add(placed("B", 8, 20, 10, "Lines", 3));
    EXPECT_EQ(hitField(screen, 19, 7, 0), 1);
    EXPECT_EQ(hitField(screen, 30, 10, 0), 1);
    EXPECT_EQ(hitField(screen, 18, 8, 0), 0);
    EXPECT_EQ(hitField(screen, 25, 11, 0), 0);
    // The arguments are column, then row. A hit gives the field's column, 20, rather than its
    // index, and a miss gives -1.
    EXPECT_EQ(fieldAt(screen, 25, 9), 20);
    EXPECT_EQ(fieldAt(screen, 25, 12), -1);
    EXPECT_EQ(painterState().currentField, 0);
}

TEST_F(DrawTest, ErasingAScrollingFieldClearsItsRowsAndTitleRow) {
    add(placed("B", 8, 20, 10, "Lines", 3));
    FSprint("keep", 0x07, 11, 60);
    FSprint("x", 0x07, 6, 0);
    drawScreen(screen);
    painterState().currentField = 0;
    eraseField(screen);
    for (int r = 7; r <= 11; ++r) EXPECT_EQ(con.text(r, 19, 12), std::string(12, ' ')) << r;
    EXPECT_EQ(con.text(11, 60, 4), "keep");
    EXPECT_EQ(con.charAt(6, 0), 'x');
}

} // namespace

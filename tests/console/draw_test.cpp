// Console: the terminal drawing on a made-up terminal description, without a terminal.
#include "console/draw.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string csi(int n, char final) {
    return "\x1b[" + std::to_string(n) + final;
}

// Strings in the manner of a common colour terminal description.
std::string fakeCap(ConCap cap, int p1, int p2) {
    // Parameters count rows and columns from 0 and the sequences from 1, so Cup with 5 and 10
    // gives `\e[6;11H`. The relative moves take a distance and pass it on unchanged.
    switch (cap) {
    case ConCap::Cup: return "\x1b[" + std::to_string(p1 + 1) + ";" + std::to_string(p2 + 1) + "H";
    case ConCap::Hpa: return csi(p1 + 1, 'G');
    case ConCap::Vpa: return csi(p1 + 1, 'd');
    case ConCap::Cuf: return csi(p1, 'C');
    case ConCap::Cub: return csi(p1, 'D');
    case ConCap::Cuu: return csi(p1, 'A');
    case ConCap::Cud: return csi(p1, 'B');
    case ConCap::Cuf1: return "\x1b[C";
    case ConCap::Cub1: return "\b";
    case ConCap::Cuu1: return "\x1b[A";
    case ConCap::Cud1: return "\n";
    case ConCap::Cr: return "\r";
    case ConCap::Sc:
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // 7 would become part of it.
        return "\x1b"
               "7";
    case ConCap::Rc:
        return "\x1b"
               "8";
    case ConCap::Sgr0: return "\x1b(B\x1b[m";
    // Bright foregrounds have a range of their own: 15 gives 90 + 15 - 8 = 97.
    case ConCap::Setaf: return p1 < 8 ? csi(30 + p1, 'm') : csi(90 + p1 - 8, 'm');
    case ConCap::Setab: return csi(40 + p1, 'm');
    case ConCap::Op: return "\x1b[39;49m";
    case ConCap::Bold: return "\x1b[1m";
    case ConCap::Blink: return "\x1b[5m";
    case ConCap::Rev: return "\x1b[7m";
    case ConCap::Civis: return "\x1b[?25l";
    case ConCap::Cnorm: return "\x1b[?25h";
    case ConCap::Clear: return "\x1b[H\x1b[2J";
    }
    return "";
}

ConTermCaps fakeCaps() {
    ConTermCaps caps;
    caps.text = fakeCap;
    return caps;
}

// The same terminal without some capabilities.
ConTermCaps fakeCapsWithout(std::initializer_list<ConCap> missing) {
    ConTermCaps caps;
    // The lambda is called long after this function returns, when the list's backing array is
    // gone, so it keeps a copy of its own. An empty string tells the drawing code that the
    // terminal lacks the capability.
    std::vector<ConCap> gone(missing);
    caps.text = [gone](ConCap cap, int p1, int p2) {
        for (ConCap g : gone)
            if (g == cap) return std::string();
        return fakeCap(cap, p1, p2);
    };
    return caps;
}

// Bytes with ESC shown as \e, other controls as \xNN.
std::string visible(const std::string& bytes) {
    std::string out;
    // The loop variable must be unsigned: where char is signed, bytes from 0x80 up would be
    // negative and pass for control characters.
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            out += "\\e";
        } else if (c < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

ConStyle colours(int fg, int bg) {
    ConStyle s = kPlainStyle;
    s.fg = fg;
    s.bg = bg;
    return s;
}

ConStyle styled(bool bold, bool blink, bool reverse) {
    ConStyle s = kPlainStyle;
    s.bold = bold;
    s.blink = blink;
    s.reverse = reverse;
    return s;
}

// A terminal showing a blank screen in the plain style, cursor at (row, col).
ConTermState blankState(int row, int col) {
    // The cells keep their default, a blank in the plain style. Marking the style as known
    // matters, because otherwise the first change would start with a reset and no blank could be
    // written again to move the cursor.
    ConTermState state;
    state.row = row;
    state.col = col;
    state.styleKnown = true;
    state.cursorShown = 1;
    return state;
}

// Each byte fills one cell, so the text must be plain ASCII. Nothing stops at the right edge: text
// that is too long goes on in the next row's cells.
void put(ConTermFrame& frame, int row, int col, const std::string& text, ConStyle style) {
    for (size_t i = 0; i < text.size(); ++i) {
        ConShownCell& cell = frame.cells[row * kScreenCols + col + static_cast<int>(i)];
        cell.glyph = static_cast<unsigned char>(text[i]);
        cell.style = style;
    }
}

// Only sequences that directly follow each other and end in `m` are joined. An empty parameter
// list means reset and has to be written as 0 once something follows it, hence `\e[0;1m`. A
// character in between, a private sequence such as `\e[?25l` or an unfinished one keeps its
// neighbours apart.
TEST(ConDraw, JoinSgr) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"\x1b[97m\x1b[41m", "\\e[97;41m"},
        {"\x1b(B\x1b[m\x1b[1m", "\\e(B\\e[0;1m"},
        {"\x1b(B\x1b[m", "\\e(B\\e[m"}, // a single sequence is left alone
        {"\x1b[1m\x1b[38;5;196m\x1b[5m", "\\e[1;38;5;196;5m"},
        {"\x1b[97mX\x1b[41m", "\\e[97mX\\e[41m"},
        {"\x1b[?25l\x1b[1m", "\\e[?25l\\e[1m"},
        {"\x1b[3\x1b[1m", "\\e[3\\e[1m"},
        {"", ""},
    };
    for (const auto& t : cases) EXPECT_EQ(visible(conJoinSgr(t.in)), t.out) << visible(t.in);
}

// Bold, blink and reverse can be switched on one by one but are switched off only by the full
// reset. Going from reverse to bold therefore resets first, and going from blink and reverse to
// reverse alone must send reverse again. Colours are simply replaced, and just the one that
// differs is sent. An unknown style starts from the reset whatever it is thought to be.
TEST(ConDraw, StyleChanges) {
    const struct {
        bool known;
        ConStyle from, to;
        const char* bytes;
    } cases[] = {
        {true, kPlainStyle, kPlainStyle, ""},
        {false, kPlainStyle, kPlainStyle, "\\e(B\\e[m"},
        {true, kPlainStyle, colours(15, 1), "\\e[97;41m"},
        {true, colours(0, 7), colours(15, 1), "\\e[97;41m"},
        {true, colours(15, 1), colours(11, 1), "\\e[93m"},
        {true, colours(15, 1), kPlainStyle, "\\e(B\\e[m"}, // shorter than the default colours
        {false, kPlainStyle, colours(15, 1), "\\e(B\\e[0;97;41m"},
        {true, kPlainStyle, styled(true, false, false), "\\e[1m"},
        {true, styled(false, false, true), styled(true, false, false), "\\e(B\\e[0;1m"},
        {true, styled(false, true, true), styled(false, false, true), "\\e(B\\e[0;7m"},
        {true, styled(false, false, true), styled(false, true, true), "\\e[5m"},
    };
    ConTermCaps caps = fakeCaps();
    for (const auto& t : cases) {
        ConTermState state;
        state.style = t.from;
        state.styleKnown = t.known;
        EXPECT_EQ(visible(conStyleChange(state, t.to, caps)), t.bytes) << t.bytes;
        EXPECT_TRUE(state.styleKnown);
        EXPECT_EQ(state.style, t.to);
    }
}

// Where the reset leaves colours alone, the default colours have to be asked for with `39;49` as
// well. With no attribute to clear, that sequence is enough on its own, as the last case shows.
TEST(ConDraw, StyleChangesWhenSgr0KeepsTheColours) {
    ConTermCaps caps = fakeCaps();
    caps.sgr0ResetsColours = false;
    ConTermState state;
    EXPECT_EQ(visible(conStyleChange(state, kPlainStyle, caps)), "\\e(B\\e[0;39;49m");
    state.style = styled(true, false, false);
    EXPECT_EQ(visible(conStyleChange(state, colours(3, 4), caps)), "\\e(B\\e[0;33;44m");
    state.style = colours(3, 4);
    EXPECT_EQ(visible(conStyleChange(state, kPlainStyle, caps)), "\\e[39;49m");
}

struct MotionCase {
    int fromRow, fromCol, toRow, toCol;
    const char* bytes;
};

// The expected bytes weigh several ways of getting there. Three blanks cost 3 bytes against 4 for
// `\e[3C`, so short moves to the right write the cells again. From row 20, column 10 to row 12,
// column 40 the absolute move takes 8 bytes, while `\e[8A\e[30C` would take 9. From row 15, column
// 70 to the start of row 24, down and carriage return take 5 against 7 for `\e[25;1H`.
TEST(ConDraw, CursorMotions) {
    const MotionCase cases[] = {
        {5, 10, 5, 10, ""},
        {-1, -1, 5, 10, "\\e[6;11H"},   // not known: absolute
        {5, 10, 5, 11, " "},            // the blank in between written again
        {5, 10, 5, 13, "   "},          //
        {5, 10, 5, 40, "\\e[41G"},      // column
        {5, 40, 5, 39, "\\x08"},        // one back
        {5, 40, 5, 37, "\\e[3D"},       //
        {5, 40, 5, 0, "\\x0d"},         // carriage return
        {5, 40, 5, 2, "\\x0d  "},       // carriage return and rewritten cells
        {5, 10, 6, 10, "\\x0a"},        // line feed
        {5, 10, 2, 10, "\\e[3d"},       // row; up as long
        {5, 10, 6, 0, "\\x0a\\x0d"},    // next line
        {5, 10, 6, 11, "\\x0a "},       // down, then a blank written again
        {20, 10, 12, 40, "\\e[13;41H"}, // cheaper than up and forward
        {12, 41, 20, 10, "\\e[21;11H"}, //
        {15, 70, 24, 0, "\\e[9B\\x0d"}, //
    };
    ConTermCaps caps = fakeCaps();
    for (const MotionCase& t : cases) {
        ConTermState state = blankState(t.fromRow, t.fromCol);
        EXPECT_EQ(visible(conCursorMotion(state, t.toRow, t.toCol, caps)), t.bytes)
            << t.fromRow << "," << t.fromCol << " to " << t.toRow << "," << t.toCol;
    }
}

TEST(ConDraw, CursorMotionsWithoutSomeCapabilities) {
    // Without line feed, column addressing and carriage return, row moves use the absolute row and
    // moves along a row use relative steps.
    ConTermCaps caps = fakeCapsWithout({ConCap::Cud1, ConCap::Hpa, ConCap::Cr});
    const MotionCase cases[] = {
        {5, 10, 6, 10, "\\e[7d"}, {5, 10, 5, 40, "\\e[30C"}, {5, 40, 5, 0, "\\e[40D"},
        {5, 10, 8, 10, "\\e[9d"}, {5, 10, 6, 11, "\\e[7d "},
    };
    for (const MotionCase& t : cases) {
        ConTermState state = blankState(t.fromRow, t.fromCol);
        EXPECT_EQ(visible(conCursorMotion(state, t.toRow, t.toCol, caps)), t.bytes) << t.bytes;
    }
}

TEST(ConDraw, CellsInAnotherStyleAreNotWrittenAgain) {
    ConTermCaps caps = fakeCaps();
    ConTermState state = blankState(5, 10);
    // Moving from column 10 to 13 by writing would pass over column 11 and repaint it in the
    // current style, so the cursor has to jump. With the style unknown, not even the plain blank
    // at column 10 can be written again.
    state.cells[5 * kScreenCols + 11].style = colours(1, 4);
    EXPECT_EQ(visible(conCursorMotion(state, 5, 13, caps)), "\\e[3C");
    state.styleKnown = false;
    EXPECT_EQ(visible(conCursorMotion(state, 5, 11, caps)), "\\e[C");
}

TEST(ConDraw, NothingChangedSendsNothing) {
    ConTermCaps caps = fakeCaps();
    ConTermState state = blankState(20, 10);
    ConTermFrame frame;
    frame.row = 20;
    frame.col = 10;
    EXPECT_EQ(conDrawFrame(state, frame, caps), "");
}

// The cursor ends where it began, so saving and restoring it takes 4 bytes where moving back would
// take 8. The whole update comes to 21 bytes.
TEST(ConDraw, OneColouredCellWithTheCursorElsewhere) {
    ConTermCaps caps = fakeCaps();
    ConTermState state = blankState(20, 10);
    state.style = colours(0, 7);
    ConTermFrame frame;
    frame.row = 20;
    frame.col = 10;
    put(frame, 12, 40, "X", colours(15, 1));
    std::string bytes = conDrawFrame(state, frame, caps);
    EXPECT_EQ(visible(bytes), "\\e7\\e[13;41H\\e[97;41mX\\e8");
    EXPECT_LE(bytes.size(), 24u);
    EXPECT_EQ(state.row, 20);
    EXPECT_EQ(state.col, 10);
    EXPECT_FALSE(state.styleKnown); // the restore may have brought back 30;47
    EXPECT_EQ(state.cells[12 * kScreenCols + 40], frame.cells[12 * kScreenCols + 40]);

    // As the style is unknown after the restore, the next update must reset it even for a plain
    // cell.
    put(frame, 18, 50, "Y", kPlainStyle);
    bytes = conDrawFrame(state, frame, caps);
    EXPECT_EQ(visible(bytes), "\\e7\\e[19;51H\\e(B\\e[mY\\e8");
}

// Moving back with an absolute address leaves the style as it was last set, so here it stays
// known, unlike after a restore.
TEST(ConDraw, WithoutSaveAndRestoreTheCursorIsMovedBack) {
    ConTermCaps caps = fakeCapsWithout({ConCap::Sc});
    ConTermState state = blankState(20, 10);
    ConTermFrame frame;
    frame.row = 20;
    frame.col = 10;
    put(frame, 12, 40, "X", colours(15, 1));
    EXPECT_EQ(visible(conDrawFrame(state, frame, caps)), "\\e[13;41H\\e[97;41mX\\e[21;11H");
    EXPECT_TRUE(state.styleKnown);
    EXPECT_EQ(state.style, colours(15, 1));
}

// Writing H moves the cursor to column 19 by itself, which is where the frame wants it, so no
// motion is sent. The second letter has the same style and costs a single byte.
TEST(ConDraw, TypingAtTheCursor) {
    ConTermCaps caps = fakeCaps();
    ConTermState state = blankState(9, 18);
    ConTermFrame frame;
    frame.row = 9;
    frame.col = 19;
    put(frame, 9, 18, "H", colours(0, 7));
    EXPECT_EQ(visible(conDrawFrame(state, frame, caps)), "\\e[30;47mH");
    frame.col = 20;
    put(frame, 9, 19, "E", colours(0, 7));
    EXPECT_EQ(visible(conDrawFrame(state, frame, caps)), "E");
}

// Z is put last but drawn first, because rows are taken from the top. The two unchanged blanks
// between `ab` and `c` are written again, being cheaper than a jump. The line feed after Z keeps
// the column, so the column is then set with `\e[6G`.
TEST(ConDraw, ChangedCellsInRowOrder) {
    ConTermCaps caps = fakeCaps();
    ConTermState state = blankState(0, 0);
    ConTermFrame frame;
    frame.row = 3;
    frame.col = 0;
    put(frame, 2, 5, "ab", kPlainStyle);
    put(frame, 2, 9, "c", kPlainStyle);
    put(frame, 1, 70, "Z", colours(3, 4));
    EXPECT_EQ(visible(conDrawFrame(state, frame, caps)),
              "\\x0a\\e[71G\\e[33;44mZ\\x0a\\e[6G\\e(B\\e[mab  c\\x0a\\x0d");
}

TEST(ConDraw, TheCursorHiddenAndShown) {
    ConTermCaps caps = fakeCaps();
    ConTermState state = blankState(4, 4);
    // With -1 it is not known whether the cursor shows, so the first frame has to send the hiding
    // sequence. While hidden the cursor is left where it is; it is moved to the frame's position
    // before it is shown again.
    state.cursorShown = -1;
    ConTermFrame frame;
    frame.row = 10;
    frame.col = 10;
    frame.cursorHidden = true;
    EXPECT_EQ(visible(conDrawFrame(state, frame, caps)), "\\e[?25l"); // not moved
    EXPECT_EQ(conDrawFrame(state, frame, caps), "");
    frame.cursorHidden = false;
    EXPECT_EQ(visible(conDrawFrame(state, frame, caps)), "\\e[11;11H\\e[?25h");
    EXPECT_EQ(conDrawFrame(state, frame, caps), "");
}

TEST(ConDraw, ClippedToASmallTerminal) {
    ConTermCaps caps = fakeCaps();
    ConTermState state = blankState(0, 0);
    // Only rows 0 to 19 and columns 0 to 59 exist here. Of `abcd` two letters fit, and the cursor
    // wanted at row 24, column 79 is held at row 19, column 59.
    state.rows = 20;
    state.cols = 60;
    ConTermFrame frame;
    frame.row = 24;
    frame.col = 79;
    put(frame, 21, 0, "gone", kPlainStyle);
    put(frame, 5, 58, "abcd", kPlainStyle);
    // The cursor is not known after the last column: absolute moves.
    EXPECT_EQ(visible(conDrawFrame(state, frame, caps)), "\\e[6;59Hab\\e[20;60H");
    // The state records only what was really sent, so the cell outside the terminal still counts
    // as blank.
    EXPECT_EQ(state.cells[21 * kScreenCols].glyph, U' ');
}

// The skipped cell must not be recorded as shown. It goes on differing from the frame, and so it
// is sent by the next draw that is allowed to write it.
TEST(ConDraw, TheLastCellIsLeftOutWhereItWouldScroll) {
    ConTermCaps caps = fakeCaps();
    caps.lastCellScrolls = true;
    ConTermState state = blankState(0, 0);
    ConTermFrame frame;
    put(frame, 24, 78, "yz", kPlainStyle);
    EXPECT_EQ(visible(conDrawFrame(state, frame, caps)), "\\e7\\e[25;79Hy\\e8");
    caps.lastCellScrolls = false;
    EXPECT_EQ(visible(conDrawFrame(state, frame, caps)), "\\e7\\e[25;80Hz\\e8");
}

// The style is reset before the clearing because many terminals fill the erased screen with the
// current background colour. The last call finds the style already plain and known, and leaves the
// reset out.
TEST(ConDraw, ClearScreen) {
    ConTermCaps caps = fakeCaps();
    ConTermState state;
    state.cells[7].glyph = U'x';
    EXPECT_EQ(visible(conClearScreen(state, caps)), "\\e(B\\e[m\\e[H\\e[2J");
    EXPECT_EQ(state.cells[7], ConShownCell());
    EXPECT_EQ(state.row, 0);
    EXPECT_EQ(state.col, 0);
    state.style = colours(1, 4);
    EXPECT_EQ(visible(conClearScreen(state, caps)), "\\e(B\\e[m\\e[H\\e[2J");
    EXPECT_EQ(visible(conClearScreen(state, caps)), "\\e[H\\e[2J");
}

TEST(ConDraw, FrameCells) {
    uint8_t cells[kCellBytes] = {};
    // Cells are pairs of character and attribute. 0xC9 is a double-line corner in code page 437,
    // and 0x1F is bright white on blue, 15 on 4.
    const uint8_t row0[] = {0x00, 0x07, 0xC9, 0x1F, 'A', 0x70, 0x01, 0x0F};
    std::copy(row0, row0 + sizeof row0, cells);
    ConShownCell out[kScreenCells];
    conFrameCells(cells, 16, true, out);
    EXPECT_EQ(out[0], ConShownCell()); // 0x00 in grey on black: a blank in the default colours
    EXPECT_EQ(out[1].glyph, U'\u2554');
    EXPECT_EQ(out[1].style, colours(15, 4));
    EXPECT_EQ(out[2].style, colours(0, 7));
    EXPECT_EQ(out[3].style, colours(15, 0));
    EXPECT_EQ(out[4].style, colours(0, 0)); // black on black is not the default
    // Without Unicode output the corner and the smiling face, 0x01, fall back to the ASCII
    // characters + and o. With 8 colours bright white on black becomes the default colours with
    // bold.
    conFrameCells(cells, 8, false, out);
    EXPECT_EQ(out[1].glyph, U'+');
    EXPECT_EQ(out[3].glyph, U'o');
    ConStyle bright = kPlainStyle;
    bright.bold = true;
    EXPECT_EQ(out[3].style, bright);
    // With no colours, black on grey can only be shown as reverse, and bright white as bold.
    conFrameCells(cells, 0, true, out);
    EXPECT_EQ(out[2].style, styled(false, false, true));
    EXPECT_EQ(out[3].style, styled(true, false, false));
}

TEST(ConDraw, Utf8) {
    std::string out;
    // One character for each encoded length, from one byte to four.
    for (char32_t c : {U'A', U'\u00E9', U'\u2554', U'\U0001F600'}) plAppendUtf8(out, c);
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x95\x94\xF0\x9F\x98\x80");
}

} // namespace

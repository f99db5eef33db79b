// The report viewer on the memory console: what each key shows, cell by cell, and a
// report read from its data file and shown.
#include "console/memory_console.h"
#include "fs/fs.h"
#include "report/report.h"
#include "tests/report/report_testing.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ReportViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSreset();
        conSetConsole(&con);
        FSdetect();
        text.file = std::tmpfile();
        ASSERT_TRUE(text.file);
        for (int k = 1; k <= 100; ++k) std::fprintf(text.file, "line %d of the report\n", k);
        std::fputs("Böll \xE2\x80\x94 wide line", text.file); // a last line without its end
        ASSERT_EQ(reportIndexLines(text.file, text), 0);
    }
    void TearDown() override {
        conSetConsole(nullptr);
        FSreset();
    }
    std::string row(int r) const { return con.rowText(r); }
    std::string trimmedRow(int r) const {
        std::string t = row(r);
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
    MemoryConsole con;
    ReportText text;
};

TEST_F(ReportViewTest, LinesAreIndexedWhereTheyBegin) {
    ASSERT_EQ(text.starts.size(), 101u);
    EXPECT_EQ(reportLine(text, 0), "line 1 of the report");
    EXPECT_EQ(reportLine(text, 99), "line 100 of the report");
    EXPECT_EQ(reportLine(text, 100), "Böll \xE2\x80\x94 wide line");
    EXPECT_EQ(reportLine(text, 101), "");
}

TEST_F(ReportViewTest, ScrollsByLineAndPageAndLeavesOnEsc) {
    con.pushExtended(FS_PGDN);
    con.pushExtended(FS_DOWN);
    con.pushExtended(FS_END);
    con.pushCodes({FS_ESC});
    reportView("Books by author", text);
    // After End: the last 23 lines, line 101 on row 23, drawn in code page 437.
    EXPECT_EQ(trimmedRow(0),
              " Books by author                                            lines 79-101 of 101");
    EXPECT_EQ(con.attrAt(0, 0), 0x70);
    EXPECT_EQ(trimmedRow(1), "line 79 of the report");
    EXPECT_EQ(con.attrAt(1, 0), 0x07);
    EXPECT_EQ(trimmedRow(23), "B\x94ll ? wide line");
    EXPECT_EQ(trimmedRow(24), " Arrows PgUp PgDn Home End   / search   n again   Esc or q leave");
    EXPECT_EQ(con.keysLeft(), 0u);
    // The cursor's shape as it was before.
    EXPECT_EQ(con.shapeStart(), 6);
    EXPECT_EQ(con.shapeEnd(), 7);
}

TEST_F(ReportViewTest, PageDownThenHomeAndSidewaysSteps) {
    con.pushExtended(FS_PGDN);
    con.pushCodes({'q'});
    reportView("T", text);
    EXPECT_EQ(trimmedRow(1), "line 24 of the report");
    EXPECT_NE(trimmedRow(0).find("lines 24-46 of 101"), std::string::npos);

    con.pushExtended(FS_PGDN);
    con.pushExtended(FS_HOME);
    con.pushExtended(FS_RIGHT);
    con.pushExtended(FS_UP);
    con.pushCodes({FS_ESC});
    reportView("T", text);
    EXPECT_EQ(trimmedRow(1), "the report"); // ten columns to the right
    EXPECT_NE(trimmedRow(0).find("lines 1-23 of 101"), std::string::npos);
}

TEST_F(ReportViewTest, SearchMovesToTheNextLineThatHoldsTheTextAndMarksIt) {
    con.pushCodes({'/'});
    con.pushText("LINE 7");
    con.pushCodes({FS_ENTER, 'n', FS_ESC});
    reportView("T", text);
    // "line 7" then again from the line after: line 70.
    EXPECT_EQ(trimmedRow(1), "line 70 of the report");
    for (int c = 0; c < 6; ++c) EXPECT_EQ(con.attrAt(1, c), 0x70) << c;
    EXPECT_EQ(con.attrAt(1, 6), 0x07);
    EXPECT_EQ(con.attrAt(2, 0), 0x70); // line 71 holds it too
    EXPECT_EQ(con.attrAt(3, 0), 0x70);

    con.pushCodes({'/'});
    con.pushText("nowhere");
    con.pushCodes({FS_ENTER});
    con.pushCodes({FS_ESC});
    reportView("T", text);
    EXPECT_EQ(trimmedRow(24), " Not found: nowhere");
    EXPECT_EQ(trimmedRow(1), "line 1 of the report");
}

TEST_F(ReportViewTest, AnEmptyTextShowsNoLines) {
    ReportText none;
    none.file = std::tmpfile();
    ASSERT_EQ(reportIndexLines(none.file, none), 0);
    con.pushCodes({FS_ESC});
    reportView("Empty", none);
    EXPECT_NE(trimmedRow(0).find("empty"), std::string::npos);
    EXPECT_EQ(trimmedRow(1), "");
}

} // namespace

namespace {

// A report read from its data file and shown, as ZKreport shows it.
class ReportShowTest : public ReportViewTest {
protected:
    void SetUp() override {
        ReportViewTest::SetUp();
        reporttest::writeBooksDesign(dir.str("BOOKS"));
        ReportDesign design;
        std::string error;
        ASSERT_EQ(reportLoadDesign(dir.str("BOOKS"), design, error), 0) << error;
        ASSERT_EQ(storeConfigure("", error), 0) << error;
        auto store = storeOpen(dir.str("BOOKS"), design.schema, error);
        ASSERT_TRUE(store) << error;
        for (const StoreRow& r : reporttest::books()) ASSERT_EQ(store->insert(r), kStoreOk);
    }
    TempDir dir;
};

TEST_F(ReportShowTest, TheReportIsShownFromItsDataFile) {
    zkttest::writeText(dir.str("BYAUTH.RPT"), reporttest::exampleReport("BOOKS"));
    con.pushExtended(FS_DOWN);
    con.pushCodes({FS_ESC});
    std::string error;
    EXPECT_EQ(reportShow(dir.str("byauth"), error), 0) << error;
    EXPECT_EQ(trimmedRow(0),
              " Books by author                                               lines 2-24 of 32");
    // Shown without pages: the date alone in the heading.
    EXPECT_EQ(trimmedRow(1), "");
    EXPECT_EQ(trimmedRow(2),
              "Author               Title                           Year        Price");
    EXPECT_EQ(trimmedRow(4), "Author: Adams");
    EXPECT_EQ(trimmedRow(9), "Author: B\x94ll");
}

// The progress line by a clock of the test's: nothing before a second, then
// the count of records read, drawn again no sooner than a quarter second on.
TEST_F(ReportViewTest, TheProgressLineComesAfterASecond) {
    double now = 100;
    ReportProgress progress = reportProgressLine("BOOKS", [&] { return now; });
    const std::string blank(80, ' ');
    struct Step {
        double at;
        long long read;
        int col;           // where row 12 shows
        const char* shown; // that, or null for a blank row
    };
    const Step steps[] = {{100.5, 256, 0, nullptr},
                          {100.999, 512, 0, nullptr},
                          {101.0, 768, 26, " Reading BOOKS: 768 records "},
                          {101.2, 1024, 26, " Reading BOOKS: 768 records "},
                          {101.25, 1280, 25, " Reading BOOKS: 1280 records "}};
    for (const Step& step : steps) {
        now = step.at;
        progress(step.read);
        SCOPED_TRACE(step.at);
        if (!step.shown) {
            EXPECT_EQ(row(12), blank);
            continue;
        }
        int size = static_cast<int>(std::string(step.shown).size());
        EXPECT_EQ(con.text(12, step.col, size), step.shown);
        EXPECT_EQ(con.attrAt(12, step.col - 1), 0x07);
        EXPECT_EQ(con.attrAt(12, step.col), 0x70);
        EXPECT_EQ(con.attrAt(12, step.col + size - 1), 0x70);
        EXPECT_EQ(con.text(12, 0, step.col), std::string(step.col, ' '));
    }
}

// While a long report is read the line shows; the viewer then covers it.
TEST_F(ReportShowTest, TheProgressLineWhileALongReportIsRead) {
    ReportDesign design;
    std::string error;
    ASSERT_EQ(reportLoadDesign(dir.str("BOOKS"), design, error), 0) << error;
    {
        auto store = storeOpen(dir.str("BOOKS"), design.schema, error);
        ASSERT_TRUE(store) << error;
        ASSERT_EQ(store->begin(), kStoreOk);
        for (int k = 0; k < 1100; ++k)
            ASSERT_EQ(store->insert(reporttest::book("Dunn", "Extra " + std::to_string(1000 + k),
                                                     1960, 100, "A1", 20200101)),
                      kStoreOk);
        ASSERT_EQ(store->commit(), kStoreOk);
    }
    zkttest::writeText(dir.str("BYAUTH.RPT"), reporttest::exampleReport("BOOKS"));
    // Each reading of the clock, half a second after the last, sees the
    // middle row as drawn before it.
    double now = 0;
    std::vector<std::string> seen;
    std::vector<int> attrs;
    auto clock = [&] {
        seen.push_back(con.text(12, 25, 30));
        attrs.push_back(con.attrAt(12, 26));
        return now += 0.5;
    };
    con.pushCodes({FS_ESC});
    EXPECT_EQ(reportShow(dir.str("byauth"), error, clock), 0) << error;
    // Made at 0.5; read at 1.0 (256 records), 1.5 (512: drawn), 2.0 (768: drawn), 2.5 (1024:
    // drawn).
    ASSERT_EQ(seen.size(), 5u);
    const std::string blank(30, ' ');
    EXPECT_EQ(seen[0], blank);
    EXPECT_EQ(seen[1], blank);
    EXPECT_EQ(seen[2], blank);
    EXPECT_EQ(seen[3], "  Reading BOOKS: 512 records  ");
    EXPECT_EQ(attrs[3], 0x70);
    EXPECT_EQ(seen[4], "  Reading BOOKS: 768 records  ");
    // The viewer over the whole screen, as without the line.
    EXPECT_EQ(trimmedRow(0),
              " Books by author                                             lines 1-23 of 1135");
    EXPECT_EQ(trimmedRow(12),
              "B\x94ll                 The \"Clown\", a novel            1963        13.25");
    EXPECT_EQ(con.attrAt(12, 26), 0x07);
}

TEST_F(ReportShowTest, AReportWithMistakesGivesTheFirstOne) {
    zkttest::writeText(dir.str("BAD.RPT"), "from BOOKS\ncolumns AUTHR\ntotal sum TITLE\n");
    std::string error;
    EXPECT_EQ(reportShow(dir.str("BAD"), error), kStoreError);
    EXPECT_EQ(error, dir.str("BAD.RPT") + ":2: AUTHR: BOOKS has no such field (and 1 more)");
    EXPECT_EQ(reportShow(dir.str("NOSUCH"), error), kStoreError);
    EXPECT_EQ(error, "Can't open " + dir.str("NOSUCH.RPT"));
}

} // namespace

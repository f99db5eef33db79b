// Report files: every setting read as written, and every mistake a message with its line.
#include "tests/report/report_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using reporttest::book;

// Feeds small report files, held as strings, to the report parser and checks either the definition
// it fills or the exact list of messages. The fixture first writes the BOOKS design into a
// temporary folder, because a from line is resolved against the design files there. One helper
// runs a text and shortens its messages, and a second wraps it for texts that must read without a
// mistake. Tables of bad texts expect -1 and their messages instead. The tests of referred columns
// add further designs to the same folder.
class ReportFileTest : public ::testing::Test {
protected:
    void SetUp() override { reporttest::writeBooksDesign(dir.str("BOOKS")); }
    // Reads a report file's text; the messages without the folder.
    int parse(const std::string& text, ReportDefinition& report, std::vector<std::string>& errors) {
        std::vector<std::string> found;
        int rc = reportParse(dir.str("BYAUTH.RPT"), text, report, found);
        // Cuts off the folder and the separator after it, so that expected messages need not know
        // the temporary path. A message has to start with the folder for this: another one would
        // lose its own first characters, and one shorter than the folder would make substr throw.
        for (std::string& e : found) errors.push_back(e.substr(dir.path.size() + 1));
        return rc;
    }
    // Uses EXPECT and not ASSERT because a googletest ASSERT can't return from a function that
    // gives back a value. After a failure the caller therefore goes on with whatever the parser
    // left in the report, and the messages are printed as failures of their own.
    ReportDefinition good(const std::string& text) {
        ReportDefinition report;
        std::vector<std::string> errors;
        EXPECT_EQ(parse(text, report, errors), 0) << text;
        for (const std::string& e : errors) ADD_FAILURE() << e;
        return report;
    }
    TempDir dir;
};

TEST_F(ReportFileTest, TheExampleReadsAsWritten) {
    ReportDefinition r = good(reporttest::exampleReport("BOOKS"));
    EXPECT_EQ(r.title, "Books by author");
    EXPECT_EQ(r.design.name, "BOOKS");
    // Indexes are numbered from 0 in the order of the design: BYAUTHOR is 0 and BYYEAR is 1.
    EXPECT_EQ(r.index, 0);
    ASSERT_TRUE(r.hasLow && r.hasHigh);
    EXPECT_EQ(r.low.text, "A");
    EXPECT_EQ(r.high.text, "M");
    ASSERT_TRUE(r.hasWhere);
    EXPECT_EQ(r.where.kind, ReportCondition::And);
    ASSERT_EQ(r.where.parts.size(), 2u);
    // Fields count from 0 in the order of the design: AUTHOR 0, TITLE 1, YEAR 2, PRICE 3, SHELF 4,
    // BOUGHT 5. A leaf of the condition holds its value as a number or as a text, after the kind
    // of its field.
    EXPECT_EQ(r.where.parts[0].field, 2);
    EXPECT_EQ(r.where.parts[0].op, ReportOp::GreaterEqual);
    EXPECT_EQ(r.where.parts[0].value.number, 1950);
    EXPECT_EQ(r.where.parts[1].value.text, "A1");
    // Headings from the titles; widths from the values (PRICE: -21474836.48).
    std::vector<std::string> headings;
    std::vector<int> widths;
    for (const ReportColumn& c : r.columns) {
        headings.push_back(c.heading);
        widths.push_back(c.width);
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Author", "Title", "Year", "Price"}));
    // The 12 for PRICE is the length of -21474836.48, sign and point included; the 5 for YEAR has
    // room for a value such as 65535.
    EXPECT_EQ(widths, (std::vector<int>{20, 30, 5, 12}));
    EXPECT_FALSE(r.columns[0].right);
    EXPECT_TRUE(r.columns[3].right);
    // A group is kept as the number of its field, so 0 stands for AUTHOR.
    EXPECT_EQ(r.groups, std::vector<int>{0});
    ASSERT_EQ(r.totals.size(), 3u);
    EXPECT_EQ(r.totals[0].kind, ReportTotalKind::Count);
    EXPECT_EQ(r.totals[1].kind, ReportTotalKind::Sum);
    EXPECT_EQ(r.totals[1].field, 3);
    EXPECT_EQ(r.totals[2].kind, ReportTotalKind::Max);
    EXPECT_EQ(r.pageLines, 66);
}

TEST_F(ReportFileTest, SettingsTheirDefaultsAndOtherForms) {
    // Comments, blank lines and keywords in any case; no title, columns or page.
    ReportDefinition r = good("# books\n\nFROM books   # the first index\n");
    // The default title takes the design's name in capitals, though the from line spells it
    // "books".
    EXPECT_EQ(r.title, "Report of BOOKS");
    EXPECT_EQ(r.index, 0);
    // Without a columns line the six fields of the design are shown.
    EXPECT_EQ(r.columns.size(), 6u);
    EXPECT_EQ(r.pageLines, 0);
    EXPECT_FALSE(r.hasLow || r.hasHigh || r.hasWhere);

    // Here the # stands inside quotes and belongs to the title, where outside them it starts a
    // comment. After a column's field come an optional heading and an optional width, and the
    // comma between two columns may be left out, as it is before BOUGHT.
    r = good("title \"Books # and more\"\nfrom BOOKS by byyear\nrange 1950\n"
             "columns TITLE \"Book\" 40, YEAR 8 BOUGHT \"On\"\npage 0\n");
    EXPECT_EQ(r.title, "Books # and more");
    EXPECT_EQ(r.index, 1);
    // A range without "to" sets the low end only. Its value is read for the first field of the
    // chosen index, which is YEAR here, so it lands in number and not in text.
    EXPECT_TRUE(r.hasLow && !r.hasHigh);
    EXPECT_EQ(r.low.number, 1950);
    ASSERT_EQ(r.columns.size(), 3u);
    EXPECT_EQ(r.columns[0].heading, "Book");
    EXPECT_EQ(r.columns[0].width, 40);
    // A width given alone leaves the heading to the field's title, and a heading given alone
    // leaves the width to the default. For BOUGHT that is 10, the length of a date written
    // YYYY-MM-DD.
    EXPECT_EQ(r.columns[1].heading, "Year");
    EXPECT_EQ(r.columns[1].width, 8);
    EXPECT_EQ(r.columns[2].heading, "On");
    EXPECT_EQ(r.columns[2].width, 10);

    // Covers the forms left over: a range with its high end only, groups on both fields of the
    // index in index order, min and max of a date, and the smallest page that is not 0.
    r = good("from BOOKS by BYAUTHOR\nrange to \"M\"\ngroup AUTHOR, TITLE\n"
             "total min PRICE, avg PRICE, min BOUGHT, max BOUGHT\npage 10\n");
    EXPECT_TRUE(!r.hasLow && r.hasHigh);
    EXPECT_EQ(r.groups, (std::vector<int>{0, 1}));
    EXPECT_EQ(r.totals.size(), 4u);
    EXPECT_EQ(r.pageLines, 10);
}

TEST_F(ReportFileTest, TheFilterTakesTextsNumbersDatesAndParentheses) {
    ReportDefinition r = good("from BOOKS\nwhere (YEAR < 1950 or AUTHOR starts \"Car\") and "
                              "BOUGHT >= 2019-03-13 and PRICE <> 10.00\n");
    // Each row settles a different part of the filter. Fires gets in by its author and Winter
    // Rooms by its year 1949, while Tide Tables (Adams, 1975) meets neither side of the or. The
    // author "Ca" is shorter than the prefix "Car" and must not count as beginning with it.
    struct Case {
        StoreRow row;
        bool passes;
    } cases[] = {
        {book("Carver", "Fires", 1983, 875, "A1", 20190314), true},
        {book("Carver", "Cathedral", 1983, 1000, "A1", 20190312), false}, // bought too early
        {book("Carver", "Priced", 1983, 1000, "A1", 20190314), false},    // PRICE is 10.00
        {book("Adams", "Winter Rooms", 1949, 1500, "A1", 20190401), true},
        {book("Adams", "Tide Tables", 1975, 899, "A1", 20210310), false},
        {book("Ca", "Short", 1975, 899, "A1", 20210310), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportMatches(r, r.where, c.row), c.passes)
            << c.row[0].text << " " << c.row[1].text;
    r = good("from BOOKS\nwhere SHELF = a1 or YEAR > 1980 and YEAR <= 1983\n");
    EXPECT_EQ(r.where.kind, ReportCondition::Or); // and binds closer than or
    EXPECT_EQ(r.where.parts[0].value.text, "A1"); // typed into an upper-case field
    // The first row passes by its shelf alone, although 1950 is outside the years. The second has
    // the wrong shelf and passes by 1980 < 1983 <= 1983; the third fails both sides, as 1984 is
    // past the upper year.
    EXPECT_TRUE(reportMatches(r, r.where, book("X", "Y", 1950, 0, "A1", 0)));
    EXPECT_TRUE(reportMatches(r, r.where, book("X", "Y", 1983, 0, "B2", 0)));
    EXPECT_FALSE(reportMatches(r, r.where, book("X", "Y", 1984, 0, "B2", 0)));
}

// A report text that must be refused, with its messages in the order they are found and without
// the folder.
struct Bad {
    const char* text;
    std::vector<std::string> messages;
};

TEST_F(ReportFileTest, EveryMistakeIsAMessageWithItsLine) {
    const std::string from = "from BOOKS by BYAUTHOR\n";
    const Bad cases[] = {
        {"title Books by author\nfrom BOOKS by BYAUTHOR\nrange \"A\" to \"M\"\n"
         "where YEAR >= 1950\ncolumns AUTHR TITLE\ngroup AUTHOR\ntotal count, sum TITLE\n",
         {"BYAUTH.RPT:5: AUTHR: BOOKS has no such field",
          "BYAUTH.RPT:7: sum TITLE: TITLE is not a number"}},
        {"title A\ncolour red\n",
         {"BYAUTH.RPT:2: colour: no such setting",
          "BYAUTH.RPT: no from line: a report needs from DESIGN by INDEX"}},
        {"title A\nfrom BOOKS\ntitle B\n", {"BYAUTH.RPT:3: title: given twice (first on line 1)"}},
        {"from BOOKS by\n", {"BYAUTH.RPT:1: from: from DESIGN by INDEX is needed"}},
        {"from BOOKX by BYAUTHOR\n", {"BYAUTH.RPT:1: BOOKX: no such design"}},
        {"from BOOKS by BYTITLE\n", {"BYAUTH.RPT:1: BYTITLE: BOOKS has no such index"}},
        {"from BOOKS\nrange \"M\" to \"A\"\n",
         {"BYAUTH.RPT:2: range: its first end comes after its second"}},
        {"from BOOKS\nrange to\n", {"BYAUTH.RPT:2: range: a value is needed after to"}},
        {"from BOOKS\nrange \"A\" \"B\"\n",
         {"BYAUTH.RPT:2: range: range FROM to TO is needed (either end may be left out)"}},
        {"from BOOKS by BYYEAR\nrange abc\n", {"BYAUTH.RPT:2: range abc: abc is not a number"}},
        {"from BOOKS\nwhere YEAR >= abc\n", {"BYAUTH.RPT:2: YEAR >= abc: abc is not a number"}},
        {"from BOOKS\nwhere YEAR\n",
         {"BYAUTH.RPT:2: YEAR: a comparison (= <> < <= > >= starts) is needed after it"}},
        {"from BOOKS\nwhere YEAR >=\n", {"BYAUTH.RPT:2: YEAR >=: a value is needed"}},
        {"from BOOKS\nwhere\n", {"BYAUTH.RPT:2: where: a field is needed at the end"}},
        {"from BOOKS\nwhere YEAR > 1 and\n", {"BYAUTH.RPT:2: where: a field is needed at the end"}},
        {"from BOOKS\nwhere (YEAR > 1 or SHELF = A1\n",
         {"BYAUTH.RPT:2: where: a ) is missing before the end"}},
        {"from BOOKS\nwhere YEAR > 1 SHELF = A1\n",
         {"BYAUTH.RPT:2: where: and or or is needed before \"SHELF\""}},
        {"from BOOKS\nwhere YEAR > 1)\n", {"BYAUTH.RPT:2: where: a ) without its ("}},
        {"from BOOKS\nwhere YEAR starts \"19\"\n",
         {"BYAUTH.RPT:2: YEAR starts \"19\": YEAR is not a text"}},
        {"from BOOKS\nwhere BOUGHT < 2019-02-30\n",
         {"BYAUTH.RPT:2: BOUGHT < 2019-02-30: 2019-02-30 is not a date (YYYY-MM-DD)"}},
        {"from BOOKS\nwhere PRICE = 1.234\n",
         {"BYAUTH.RPT:2: PRICE = 1.234: at most 2 decimal places"}},
        {"from BOOKS\nwhere TITLE = \"open\n", {"BYAUTH.RPT:2: a quoted text is not closed"}},
        {"from BOOKS\ncolumns TITLE MEMBERS.NAME\n",
         {"BYAUTH.RPT:2: MEMBERS.NAME: BOOKS has no reference to MEMBERS"}},
        {"from BOOKS\ncolumns TITLE 0\n", {"BYAUTH.RPT:2: TITLE 0: a width is 1 to 250"}},
        {"from BOOKS\ncolumns TITLE 251\n", {"BYAUTH.RPT:2: TITLE 251: a width is 1 to 250"}},
        {"from BOOKS\ncolumns\n", {"BYAUTH.RPT:2: columns: at least one field is needed"}},
        {"from BOOKS\ncolumns \"Book\"\n", {"BYAUTH.RPT:2: \"Book\": a field is needed"}},
        {"from BOOKS\ngroup SHELF\n",
         {"BYAUTH.RPT:2: SHELF: groups follow the index BYAUTHOR, whose field 1 is AUTHOR"}},
        {"from BOOKS\ngroup AUTHOR, TITLE, YEAR\n",
         {"BYAUTH.RPT:2: YEAR: groups follow the index BYAUTHOR, which has 2 fields"}},
        {"from BOOKS\ngroup AUTHOR, TITLE, YEAR, PRICE\n",
         {"BYAUTH.RPT:2: group: one to three fields are needed"}},
        {"from BOOKS\ngroup AUTHER\n", {"BYAUTH.RPT:2: AUTHER: BOOKS has no such field"}},
        {"from BOOKS\ntotal mean PRICE\n",
         {"BYAUTH.RPT:2: mean PRICE: no such total (count, sum, min, max, avg)"}},
        {"from BOOKS\ntotal sum\n", {"BYAUTH.RPT:2: sum: one field is needed"}},
        {"from BOOKS\ntotal count PRICE\n", {"BYAUTH.RPT:2: count PRICE: count takes no field"}},
        {"from BOOKS\ntotal avg BOUGHT\n", {"BYAUTH.RPT:2: avg BOUGHT: BOUGHT is not a number"}},
        {"from BOOKS\ntotal max PRYCE\n", {"BYAUTH.RPT:2: PRYCE: BOOKS has no such field"}},
        {"from BOOKS\ntotal sum PRICE,\n",
         {"BYAUTH.RPT:2: total: a total is needed before each comma and at the end"}},
        {"from BOOKS\npage 5\n",
         {"BYAUTH.RPT:2: page 5: a page holds 0 (no pages) or 10 to 10000 lines"}},
        {"from BOOKS\npage many\n",
         {"BYAUTH.RPT:2: page many: a page holds 0 (no pages) or 10 to 10000 lines"}},
    };
    for (const Bad& c : cases) {
        // A new report and a new list for each case, because parse appends to the list it is given
        // and messages of an earlier case would stay in it.
        ReportDefinition report;
        std::vector<std::string> errors;
        EXPECT_EQ(parse(c.text, report, errors), -1) << c.text;
        EXPECT_EQ(errors, c.messages) << c.text;
    }
}

TEST_F(ReportFileTest, ColumnsOfAReferredDesign) {
    // Writes both designs into the fixture's folder, where the parser finds MEMBERS through the
    // reference that LOANS has to it.
    reporttest::writeLoansDesigns(dir.path, "LOANS", "MEMBERS");
    ReportDefinition r =
        good("from LOANS\n"
             "columns TITLE members.NAME \"Member\" 12, MEMBERS.FEE MEMBERS.JOINED\n");
    ASSERT_EQ(r.refers.size(), 1u); // one look-up for the three columns
    EXPECT_EQ(r.refers[0].design.name, "MEMBERS");
    EXPECT_EQ(r.refers[0].index, 0);
    ASSERT_EQ(r.referred.size(), 3u);
    std::vector<std::string> names, headings;
    std::vector<int> fields, widths;
    // The shown name is the design and the field in capitals, also for the column typed as
    // members.NAME.
    for (const ReportReferred& f : r.referred) names.push_back(f.shown.name);
    for (const ReportColumn& c : r.columns) {
        headings.push_back(c.heading);
        fields.push_back(c.field);
        widths.push_back(c.width);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"MEMBERS.NAME", "MEMBERS.FEE", "MEMBERS.JOINED"}));
    // This is the place of FEE inside MEMBERS (number, name, joined, fee). The field of a column
    // is another count, which runs on from the loan's own fields: those are 0 to 2, so referred[1]
    // is column field 3 + 1 = 4.
    EXPECT_EQ(r.referred[1].field, 3);
    // The referred fields come after the loan's three.
    EXPECT_EQ(fields, (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(headings, (std::vector<std::string>{"Book", "Member", "Fee", "Joined"}));
    // The 30 and the last 12 and 10 are defaults; only the member's name has its 12 from the
    // report file. FEE has the same default width as PRICE.
    EXPECT_EQ(widths, (std::vector<int>{30, 12, 12, 10}));
    // An amount from a referred design is set to the right like one of the report's own, and a
    // date is not.
    EXPECT_TRUE(r.columns[2].right);
    EXPECT_FALSE(r.columns[3].right);
    EXPECT_EQ(reportColumnField(r, 4).title, "Fee");
    // No record referred to: no value, also in a number or date column.
    StoreValue none;
    // Marks the value as absent by its kind, since the number in it could not tell a missing fee
    // from a fee of 0.
    none.stored = StoreKind::Null;
    EXPECT_EQ(reportValueText(reportColumnField(r, 4), none), "");
    EXPECT_EQ(reportValueText(reportColumnField(r, 5), none), "");
}

TEST_F(ReportFileTest, MistakesInColumnsOfAReferredDesign) {
    reporttest::writeLoansDesigns(dir.path, "LOANS", "MEMBERS");
    // LENDS refers to MEMBERS twice: by the borrower and by the one who vouches.
    Design d;
    d.fields = {testdesign::makeField("MEMBER", "Member", 'u', 2),
                testdesign::makeField("VOUCHER", "Vouched by", 'u', 2)};
    d.fieldCount = 2;
    writeDesign(d, dir.str("LENDS"));
    // Both rules lead to the same design by the same index, so a name like MEMBERS.NAME can't say
    // which of the two members it means. The parser has to refuse it and not take the first rule.
    zkttest::writeText(dir.str("LENDS.ZKR"),
                       "refer MEMBER MEMBERS BYNUMBER\nrefer VOUCHER MEMBERS BYNUMBER\n");
    const Bad cases[] = {
        {"from LOANS\ncolumns TITLE MEMBERS.NAM\n",
         {"BYAUTH.RPT:2: MEMBERS.NAM: MEMBERS has no such field"}},
        {"from LOANS\n\ncolumns AUTHORS.NAME, BOOKS.TITLE MEMBERS.\n",
         {"BYAUTH.RPT:3: AUTHORS.NAME: LOANS has no reference to AUTHORS",
          "BYAUTH.RPT:3: BOOKS.TITLE: LOANS has no reference to BOOKS",
          "BYAUTH.RPT:3: MEMBERS.: MEMBERS has no such field"}},
        {"from LOANS\ncolumns MEMBERS.NAME 0\n",
         {"BYAUTH.RPT:2: MEMBERS.NAME 0: a width is 1 to 250"}},
        {"from LENDS\ncolumns MEMBERS.NAME\n",
         {"BYAUTH.RPT:2: MEMBERS.NAME: LENDS refers to MEMBERS more than once, so which record "
          "is meant is not clear"}},
        {"from LOANS\nwhere MEMBERS.NAME = \"Baker\"\n",
         {"BYAUTH.RPT:2: MEMBERS.NAME: fields of other designs (DESIGN.FIELD) are for columns "
          "only"}},
        {"from LOANS\ngroup MEMBERS.NAME\ntotal sum MEMBERS.FEE\n",
         {"BYAUTH.RPT:2: MEMBERS.NAME: fields of other designs (DESIGN.FIELD) are for columns "
          "only",
          "BYAUTH.RPT:3: MEMBERS.FEE: fields of other designs (DESIGN.FIELD) are for columns "
          "only"}},
    };
    for (const Bad& c : cases) {
        ReportDefinition report;
        std::vector<std::string> errors;
        EXPECT_EQ(parse(c.text, report, errors), -1) << c.text;
        EXPECT_EQ(errors, c.messages) << c.text;
    }
}

TEST_F(ReportFileTest, AMissingReportFileIsAMessage) {
    ReportDefinition report;
    std::vector<std::string> errors;
    // Calls reportRead directly, without the helper, so the message keeps the path as it was
    // passed. No line was read, so there is no line number in it.
    EXPECT_EQ(reportRead(dir.str("NOSUCH.RPT"), report, errors), -1);
    EXPECT_EQ(errors, std::vector<std::string>{"Can't open " + dir.str("NOSUCH.RPT")});
    // The whole path is put in capitals, folder included, and .RPT is added only to a name that
    // has no ending.
    EXPECT_EQ(reportFilePath("reports/byauth.rpt"), "REPORTS/BYAUTH.RPT"); // DOS names
    EXPECT_EQ(reportFilePath("BYAUTH"), "BYAUTH.RPT");
}

} // namespace

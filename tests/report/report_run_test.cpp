// zkreport on both stores: the text, CSV and web page of the fixture checked against the
// golden files, the range read through the index, and the command line's mistakes.
#include "tests/report/report_testing.h"
#include "tests/store/store_testing.h"
#include "tests/support/golden.h"
#include "tests/support/run.h"
#include "tests/support/test_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using storetest::Backend;
using zkttest::quote;
using zkttest::RunResult;

// Counts the records a run takes from the store.
class CountingStore : public Store {
public:
    // Keeps a reference and does not own the store, which must therefore outlive the wrapper.
    explicit CountingStore(Store& inner) : s_(inner) {}
    int useIndex(int index) override { return s_.useIndex(index); }
    int rewind() override { return s_.rewind(); }
    int next(StoreRow& row) override { return count(s_.next(row)); }
    int prev(StoreRow& row) override { return count(s_.prev(row)); }
    int find(const StoreRow& key, StoreRow& row) override { return count(s_.find(key, row)); }
    // Not counted: it gives again the record the store already stands on.
    int current(StoreRow& row) override { return s_.current(row); }
    bool selected() const override { return s_.selected(); }
    int insert(const StoreRow& row) override { return s_.insert(row); }
    int update(const StoreRow& row) override { return s_.update(row); }
    int remove() override { return s_.remove(); }
    int begin() override { return s_.begin(); }
    int commit() override { return s_.commit(); }
    int rollback() override { return s_.rollback(); }
    // Counts the records that came back and not the number asked for, so a run that takes a page
    // larger than its range needs shows up in reads.
    int page(int index, const StorePage& ask, std::vector<StoreListed>& out) override {
        int rc = s_.page(index, ask, out);
        reads += static_cast<int>(out.size());
        ++pages;
        return rc;
    }
    int select(const StoreListed& record, StoreRow& row) override { return s_.select(record, row); }
    std::string lastError() const override { return s_.lastError(); }
    int reads = 0, pages = 0;

private:
    int count(int rc) {
        // A code other than kStoreOk can count too: when the wanted record is not there but the
        // store has one selected after the call, a record was read all the same. The comparison
        // adds 1 or 0.
        reads += rc == kStoreOk || (rc == kStoreNoSuchRecord && s_.selected());
        return rc;
    }
    Store& s_;
};

// Gathers what a writer is told, one line per event.
class EventWriter : public ReportWriter {
public:
    // The report is held by reference and has to outlive the writer; its groups and totals are
    // looked up again at each event.
    explicit EventWriter(const ReportDefinition& r) : r_(r) {}
    int begin() override { return 0; }
    int groupStart(int level, const StoreRow& row) override {
        events.push_back("start " + std::to_string(level) + " " + reportGroupText(level, row));
        return 0;
    }
    int record(const StoreRow& row) override {
        events.push_back("record " + row[1].text);
        return 0;
    }
    // Names the group from its first record. The end of a group is known only once a record of
    // another group, or no record, has followed, so the latest record read would give the wrong
    // name.
    int groupEnd(int level, const StoreRow& first, const ReportTotals& t) override {
        events.push_back("end " + std::to_string(level) + " " + reportGroupText(level, first) +
                         ": " + reportTotalsText(r_, t));
        return 0;
    }
    int end(const ReportTotals& t) override {
        events.push_back("total: " + reportTotalsText(r_, t));
        return 0;
    }
    std::vector<std::string> events;

private:
    std::string reportGroupText(int level, const StoreRow& row) const {
        // A level is a place in the groups, not a field: with groups AUTHOR, TITLE level 1 leads
        // to field 1, but with one group on another field level 0 would lead to that field.
        int field = r_.groups[level];
        return reportValueText(r_.design.fields[field], row[field]);
    }
    const ReportDefinition& r_;
};

// Gives each test a data file of its own with the sixteen books in it, then runs the zkreport
// program in the temporary folder and compares what it writes. The golden files are shared by the
// stores, so a difference between two stores shows as a failure of one of them.
class ReportRunTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (!GetParam().available()) GTEST_SKIP() << "no test server";
        // At most eight characters, of which the last six come from the test's name.
        name = "RP" + testInitials().substr(0, 6);
        GetParam().drop(name);
        reporttest::writeBooksDesign(dir.str(name));
        std::string error;
        auto store = open();
        // A fatal failure in SetUp keeps the test's body from running, so no report is made from a
        // half-filled store.
        ASSERT_TRUE(store);
        for (const StoreRow& r : reporttest::books())
            ASSERT_EQ(store->insert(r), kStoreOk) << store->lastError();
    }
    void TearDown() override {
        if (GetParam().available()) GetParam().drop(name);
    }
    std::unique_ptr<Store> open() {
        ReportDesign design;
        std::string error;
        EXPECT_EQ(reportLoadDesign(dir.str(name), design, error), 0) << error;
        auto store = GetParam().open(dir.path, design.schema, error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    // Writes a report file NAME.RPT whose `from` names this test's data file.
    void report(const std::string& file, const std::string& text) {
        std::string body = text;
        // Replaces until no BOOKS is left, which ends only because the test's own name does not
        // contain that word. The match is on capitals, so "Books" in a title stays and can appear
        // in a golden file.
        for (size_t at; (at = body.find("BOOKS")) != std::string::npos;) body.replace(at, 5, name);
        zkttest::writeText(dir.str(file + ".RPT"), body);
    }
    RunResult zkreport(const std::string& arguments) const {
        // The report's date is fixed through the environment, since today's date would make the
        // golden files differ from day to day. The program runs inside the folder, so reports are
        // named without a path and messages show none.
        return zkttest::runIn(
            dir.path, "ZKT_REPORT_DATE=2027-01-02 ZKT_DATABASE=" + quote(GetParam().database()) +
                          " " + quote(zkttest::bin("zkreport")) + " " + arguments);
    }
    // Runs zkreport and checks its output against golden/`golden`.
    void expectGolden(const std::string& arguments, const std::string& golden,
                      const std::string& file = "") {
        RunResult run = zkreport(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Without a file name the standard output is compared, otherwise the file the run has
        // written.
        std::string out = file.empty() ? run.out : zkttest::readText(dir.str(file));
        golden::expectFile(std::string(ZKT_TEST_DIR) + "/golden/" + golden, out);
    }
    TempDir dir;
    std::string name;
};

// Twelve lines are few enough to break the list, and groups in it, over several pages.
const char* const kPaged = "title Books by author, a page of twelve lines\n"
                           "from BOOKS by BYAUTHOR\nrange \"A\" to \"M\"\n"
                           "where YEAR >= 1950 and SHELF = \"A1\"\n"
                           "columns AUTHOR TITLE \"Book\" 28 YEAR PRICE\n"
                           "group AUTHOR\ntotal count, sum PRICE, max YEAR\npage 12\n";

TEST_P(ReportRunTest, TheExampleAsTextCsvAndWebPage) {
    report("BYAUTH", reporttest::exampleReport("BOOKS"));
    expectGolden("BYAUTH", "example.txt");
    // With -o the file must hold the same text that otherwise goes to the standard output, so both
    // are checked against one golden file.
    expectGolden("BYAUTH -o OUT.TXT", "example.txt", "OUT.TXT");
    // The name in small letters with its ending leads to the same BYAUTH.RPT.
    expectGolden("byauth.rpt --csv", "example.csv");
    expectGolden("BYAUTH --html OUT.HTML", "example.html", "OUT.HTML");
}

TEST_P(ReportRunTest, PagesGroupsThatGoOnAndNestedGroups) {
    report("PAGED", kPaged);
    expectGolden("PAGED", "paged.txt");
    // Two levels on the two fields of the index: a new author closes the title group as well as
    // the author's.
    report("NESTED", "title Every book by author and title\nfrom BOOKS by BYAUTHOR\n"
                     "columns TITLE YEAR SHELF BOUGHT\ngroup AUTHOR, TITLE\n"
                     "total count, avg PRICE, min BOUGHT\n");
    expectGolden("NESTED", "nested.txt");
    expectGolden("NESTED --html OUT.HTML", "nested.html", "OUT.HTML");
}

TEST_P(ReportRunTest, EmptyReportsAndARangeWithNoRecords) {
    // Here the range has records and the filter keeps none; in the report NONE below the range
    // itself is empty, as no author in the fixture sorts from "X" on.
    report("EMPTY", "title Nothing after 3000\nfrom BOOKS by BYAUTHOR\nwhere YEAR > 3000\n"
                    "columns AUTHOR TITLE YEAR PRICE\ngroup AUTHOR\ntotal count, sum PRICE, max "
                    "YEAR\npage 20\n");
    expectGolden("EMPTY", "empty.txt");
    expectGolden("EMPTY --html OUT.HTML", "empty.html", "OUT.HTML");
    report("NONE",
           "title Authors from X on\nfrom BOOKS by BYAUTHOR\nrange \"X\"\ncolumns AUTHOR TITLE\n");
    expectGolden("NONE", "none.txt");
    expectGolden("NONE --csv", "none.csv");
}

TEST_P(ReportRunTest, TheRangeIsReadThroughTheIndex) {
    ReportDefinition r;
    std::vector<std::string> errors;
    report("MONLY",
           "from BOOKS by BYAUTHOR\nrange \"M\" to \"M\"\ngroup AUTHOR\ntotal count, sum PRICE\n");
    ASSERT_EQ(reportRead(dir.str("MONLY.RPT"), r, errors), 0) << errors[0];
    auto store = open();
    // The run is given the wrapper, so what it takes from the store is counted while the records
    // are those of the real one.
    CountingStore counting(*store);
    EventWriter writer(r);
    std::string error;
    ASSERT_EQ(reportRun(r, &counting, writer, error), 0) << error;
    // From Mann on, in one page: Mann and Miller (M and everything that
    // begins with it), then Nabokov ends the range: four records read of sixteen.
    EXPECT_EQ(counting.reads, 4);
    EXPECT_EQ(counting.pages, 1);
    // Three records are told to the writer although four were read: Nabokov only shows that the
    // range is over and must not start a group. The last line adds up the groups, 2 + 1 records
    // and 32.00 + 11.50 = 43.50.
    EXPECT_EQ(writer.events,
              (std::vector<std::string>{
                  "start 0 Mann", "record Doctor Faustus", "record The Holy Sinner",
                  "end 0 Mann: count 2, sum Price 32.00", "start 0 Miller", "record Big Sur",
                  "end 0 Miller: count 1, sum Price 11.50", "total: count 3, sum Price 43.50"}));
}

TEST_P(ReportRunTest, ABadReportStopsBeforeAnythingIsRead) {
    report("BAD", "from BOOKS by BYAUTHOR\ncolumns AUTHR\ntotal sum TITLE\n");
    RunResult run = zkreport("BAD -o OUT.TXT");
    EXPECT_EQ(run.status, 1);
    // Both mistakes are reported in one run, and the store's design name stands in the first
    // because the field was looked up there.
    EXPECT_EQ(run.err, "BAD.RPT:2: AUTHR: " + name +
                           " has no such field\n"
                           "BAD.RPT:3: sum TITLE: TITLE is not a number\n");
    // The output file must not exist after a bad report, so it may be opened only once the report
    // has been read without mistakes.
    EXPECT_FALSE(plFileExists(dir.str("OUT.TXT")));
    run = zkreport("NOSUCH");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Can't open NOSUCH.RPT\n");
    // In turn: no report, --html without its file, two formats at once, a second report name and
    // an unknown option. Each must give the usage text and status 1.
    for (const char* args : {"", "BAD --html", "BAD --csv --html X.HTML", "BAD OTHER", "BAD -x"}) {
        run = zkreport(args);
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_NE(run.err.find("Usage: zkreport rptfile [-o FILE] [--csv] [--html FILE]"),
                  std::string::npos)
            << args;
    }
    run = zkreport("--help");
    EXPECT_EQ(run.status, 0);
    // rfind with position 0 looks only at the start of the text, so 0 means that the output begins
    // with these words.
    EXPECT_EQ(run.out.rfind("zkreport - ZKT Report Writer", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
}

// Loans with the names, dates and fees of their members from the members'
// file, the same member on records in a row; a loan of no member (0) and one
// of a member not in the file have empty cells.
TEST_P(ReportRunTest, ColumnsOfTheMembersOfLoans) {
    // TearDown drops only the fixture's own name, so these two data files are dropped here, before
    // the test and at its end.
    const std::string loans = name + "L", members = name + "M";
    GetParam().drop(loans);
    GetParam().drop(members);
    reporttest::writeLoansDesigns(dir.path, loans, members);
    auto fill = [&](const std::string& design, const std::vector<StoreRow>& rows) {
        ReportDesign d;
        std::string error;
        ASSERT_EQ(reportLoadDesign(dir.str(design), d, error), 0) << error;
        auto store = GetParam().open(dir.path, d.schema, error);
        ASSERT_TRUE(store) << error;
        for (const StoreRow& r : rows) ASSERT_EQ(store->insert(r), kStoreOk) << store->lastError();
    };
    using reporttest::loan;
    using reporttest::member;
    // The comma in the first name and the quotes in the third need quoting in CSV, and the fee of
    // 0 must be shown as a value, unlike an empty cell.
    fill(members, {member(1, "Ørsted, Anna", 20190301, 1250), member(2, "Baker", 20200115, 0),
                   member(3, "Chen \"Wei\"", 20210630, 725)});
    // A loan of a member who is not in the file is stored before the rule is
    // written, as another program might have stored it.
    std::string rule = zkttest::readText(dir.str(loans + ".ZKR"));
    std::remove(dir.str(loans + ".ZKR").c_str());
    // Stored out of order on purpose of the index: by date the members are 1, 3, 0, 1, 1, 2, 9. So
    // one member is looked up twice in a row, and also again after others have come between.
    fill(loans, {loan(3, "Big Sur", 20260107), loan(1, "Pnin", 20260105),
                 loan(0, "Lost and found", 20260108), loan(1, "Fires", 20260110),
                 loan(2, "Tide Tables", 20260111), loan(1, "Elephant", 20260110),
                 loan(9, "Winter Rooms", 20260112)});
    // The rule has to be back before the report runs, because without it MEMBERS.NAME is refused
    // as a reference LOANS does not have.
    zkttest::writeText(dir.str(loans + ".ZKR"), rule);
    std::string text = "title Loans and their members\nfrom LOANS by BYOUT\n"
                       "columns OUT TITLE MEMBER \"No\" MEMBERS.NAME \"Member\", "
                       "MEMBERS.JOINED MEMBERS.FEE 8\n";
    for (size_t at; (at = text.find("LOANS")) != std::string::npos;) text.replace(at, 5, loans);
    // MEMBER, the loan's own field, is left alone because the word searched for has an S at the
    // end.
    for (size_t at; (at = text.find("MEMBERS")) != std::string::npos;) text.replace(at, 7, members);
    zkttest::writeText(dir.str("LENT.RPT"), text);
    expectGolden("LENT", "loans.txt");
    expectGolden("LENT --csv", "loans.csv");
    expectGolden("LENT --html OUT.HTML", "loans.html", "OUT.HTML");
    GetParam().drop(loans);
    GetParam().drop(members);
}

// Whether the data file of `design` was made: its SQLite file, or its table on the server.
bool made(const Backend& backend, const TempDir& dir, const std::string& design) {
    // Opening a file for reading does not create it, so the check can't itself bring about what it
    // looks for.
    if (!backend.server) return std::ifstream(dir.str(design + ".DB")).good();
    return !backend.view(dir.path, design)->columns().empty();
}

// A report reads: a data file never made is an empty report, and a referred
// one never made gives empty cells; neither is made by the report.
TEST_P(ReportRunTest, DataFilesNeverMadeAreEmptyAndStaySo) {
    const std::string never = name + "N", loans = name + "L", members = name + "M";
    for (const std::string& d : {never, loans, members}) GetParam().drop(d);
    reporttest::writeBooksDesign(dir.str(never));
    report("EMPTY", "title Nothing after 3000\nfrom BOOKS by BYAUTHOR\n"
                    "columns AUTHOR TITLE YEAR PRICE\ngroup AUTHOR\ntotal count, sum PRICE, max "
                    "YEAR\npage 20\n");
    std::string text = zkttest::readText(dir.str("EMPTY.RPT"));
    // Only the first place is replaced. That is the from line, as the title before it does not
    // hold the name.
    zkttest::writeText(dir.str("EMPTY.RPT"), text.replace(text.find(name), name.size(), never));
    expectGolden("EMPTY", "empty.txt");
    // Checked after the run, since it is the run that must not have made the data file.
    EXPECT_FALSE(made(GetParam(), dir, never));

    reporttest::writeLoansDesigns(dir.path, loans, members);
    std::string rule = zkttest::readText(dir.str(loans + ".ZKR"));
    std::remove(dir.str(loans + ".ZKR").c_str()); // the loan is stored as another program might
    {
        ReportDesign d;
        std::string error;
        ASSERT_EQ(reportLoadDesign(dir.str(loans), d, error), 0) << error;
        auto store = GetParam().open(dir.path, d.schema, error);
        ASSERT_TRUE(store) << error;
        ASSERT_EQ(store->insert(reporttest::loan(1, "Pnin", 20260105)), kStoreOk)
            << store->lastError();
    }
    zkttest::writeText(dir.str(loans + ".ZKR"), rule);
    zkttest::writeText(dir.str("LENT.RPT"), "from " + loans + "\ncolumns TITLE " + members +
                                                ".NAME " + members + ".FEE\n");
    RunResult run = zkreport("LENT --csv");
    EXPECT_EQ(run.status, 0) << run.err;
    // In CSV the header has the names of the fields, with the design in front for a referred one,
    // and lines end in CR LF. Member 1 can't be found, so both of its cells are empty and the loan
    // is still listed.
    EXPECT_EQ(run.out, "TITLE," + members + ".NAME," + members + ".FEE\r\nPnin,,\r\n");
    EXPECT_FALSE(made(GetParam(), dir, members));
    for (const std::string& d : {never, loans, members}) GetParam().drop(d);
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param.name;
}

// The list of stores is asked for when the tests are registered; a store that can't be reached is
// still listed, and its tests are skipped in SetUp.
INSTANTIATE_TEST_SUITE_P(Stores, ReportRunTest, ::testing::ValuesIn(storetest::backends()),
                         backendName);

} // namespace

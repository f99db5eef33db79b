// Reports on both stores: the records a filter keeps, listed by the store with the filter sent to
// the database, against the report's own check of every record of the order.
#include "tests/report/report_testing.h"
#include "tests/store/store_raw.h"
#include "tests/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using storetest::Backend;

// Books beside the fixture's: wildcards of LIKE and a backslash in the
// texts, letters beyond ASCII, an empty text, negative prices, no date.
std::vector<StoreRow> moreBooks() {
    using reporttest::book;
    // The rows come in pairs that a careless pattern would mix up: AUTHOR starts "10_" has to keep
    // "10_ Wild" and leave out "10x Wild", which an unescaped underscore in LIKE would match too.
    // "A1 " with its space must stay apart from "A1". The prices go to both ends of a signed
    // 32-bit number, except for its very lowest value.
    return {book("100% Pure", "a_b", 1950, -250, "A1", 20240229),
            book("10_ Wild", "x\\y", 1950, 0, "", 0),
            book("10x Wild", "a%b", 1949, -1, "B1", 19991231),
            book("\\Back", "%", 0, 1, "A1 ", 20000101),
            book("Ölund", "Ärger", 2001, -99999, "B1", 19991231),
            book("Øster", "", 65535, 2147483647, "A2", 20991231),
            book("Zoë", "café", 1950, 1250, "A1", 20240205),
            book("", "no author", 1960, -2147483647, "A1", 19000101)};
}

// The filters, each as a report's where line.
const char* const kFilters[] = {
    "YEAR = 1950",
    "YEAR <> 1950",
    "YEAR < 1950",
    "YEAR <= 1950",
    "YEAR > 1950",
    "YEAR >= 1950",
    "YEAR = 0",
    "PRICE < 0",
    "PRICE <= -2.50",
    "PRICE > 12.50",
    "PRICE = 0",
    "PRICE >= -0.01",
    "BOUGHT >= 2024-02-05",
    "BOUGHT < 2000-01-01",
    "AUTHOR starts \"100%\"",
    "AUTHOR starts \"10_\"",
    "AUTHOR starts \"%\"",
    "AUTHOR starts \"_\"",
    "AUTHOR starts \"\\\"",
    "TITLE starts \"a_\"",
    "TITLE starts \"a%\"",
    "AUTHOR starts \"Ö\"",
    "AUTHOR starts \"B\"",
    "AUTHOR starts \"\"",
    "TITLE starts \"caf\"",
    "AUTHOR starts \"\xC3\"",
    "AUTHOR < \"\xC3\"",
    "AUTHOR >= \"\xFF\"",
    "AUTHOR = \"Böll\"",
    "AUTHOR > \"Mann\"",
    "AUTHOR < \"a\"",
    "AUTHOR >= \"Ö\"",
    "AUTHOR <= \"\"",
    "TITLE = \"\"",
    "TITLE <> \"\"",
    "SHELF = \"\"",
    "SHELF <> \"A1\"",
    "SHELF = \"a1\"",
    "SHELF = \"A1 \"",
    "SHELF > \"A1\"",
    "YEAR >= 1950 and SHELF = \"A1\"",
    "(YEAR < 1950 or YEAR > 1980) and SHELF <> \"A2\"",
    "AUTHOR starts \"C\" or PRICE < 0 and YEAR > 1900",
    "(AUTHOR starts \"C\" or PRICE < 0) and YEAR > 1900",
    "YEAR > 3000 or (SHELF = \"B1\" and (PRICE < 0 or BOUGHT = 1999-12-31))",
    "YEAR > 3000",
};

// A record as a test compares it. The row id is part of the comparison, so a list with the right
// texts from the wrong records still fails.
struct Listed {
    long long rowId;
    StoreRow row;
    bool operator==(const Listed& o) const { return rowId == o.rowId && row == o.row; }
};

// googletest finds this by its name and argument type and uses it to print a differing list as
// readable lines; it must stay in the namespace of Listed to be found.
void PrintTo(const Listed& l, std::ostream* os) {
    *os << l.rowId << " " << l.row[0].text << "/" << l.row[1].text;
}

// Runs each test once per store. The lists a store makes with a filter are compared with what
// reportMatches picks from its unfiltered lists, so the two ways of judging a record are held to
// one answer. open() has to come first in a test, because it fills the design that the scans use
// to read a row.
class ReportFilterTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // A skip here leaves out the test's body, but googletest still calls TearDown, which is
        // why that asks for the server again before it drops anything.
        if (!GetParam().available()) GTEST_SKIP() << "no test server";
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The length and the first four letters of the test's name keep the tests' data files
        // apart while the name stays short.
        name = "RF" + std::to_string(test.size()) + test.substr(0, 4);
        // toupper is defined only for values of unsigned char and EOF, hence the cast before the
        // call.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Clears what a run that broke off may have left under this name; otherwise its records
        // would be listed beside the new ones.
        GetParam().drop(name);
        reporttest::writeBooksDesign(dir.str(name));
    }
    void TearDown() override {
        if (GetParam().available()) GetParam().drop(name);
    }
    std::unique_ptr<Store> open() {
        std::string error;
        EXPECT_EQ(reportLoadDesign(dir.str(name), design, error), 0) << error;
        auto store = GetParam().open(dir.path, design.schema, error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    void fill(Store& store) {
        std::vector<StoreRow> rows = reporttest::books();
        for (const StoreRow& r : moreBooks()) rows.push_back(r);
        for (const StoreRow& r : rows) ASSERT_EQ(store.insert(r), kStoreOk) << store.lastError();
    }
    // The records of index 0 from `ask`, in pages of `count`, through `filter` when given.
    std::vector<Listed> list(Store& store, StorePage ask, const StoreFilter* filter, int count) {
        // ask is a copy, so moving it from page to page does not touch the caller's start.
        ask.filter = filter;
        ask.count = count;
        std::vector<Listed> out;
        std::vector<StoreListed> page;
        for (;;) {
            EXPECT_EQ(store.page(0, ask, page), kStoreOk) << store.lastError();
            for (StoreListed& l : page) out.push_back({l.rowId, l.row});
            // A page that is not full is the last one. When the records come out even, one more
            // call is needed: six records with a count of 3 give pages of 3, 3 and 0. Past this
            // line the page is full, so back() has a record to give.
            if (page.size() < static_cast<size_t>(count)) return out;
            ask.at = page.back();
            // Keeps the direction of the start: a list that begins at the last record goes on
            // backwards, and the other starts go on forwards.
            ask.from = ask.from == StorePageFrom::Last || ask.from == StorePageFrom::Before
                           ? StorePageFrom::Before
                           : StorePageFrom::After;
        }
    }
    // The records a scan of index 0 from `ask` hands over through `filter`,
    // up to the first one that `end` does not keep.
    std::vector<Listed> scanned(Store& store, StorePage ask, const StoreFilter* filter,
                                const StoreFilter* end) {
        StoreScan scan;
        scan.index = 0;
        scan.start = ask;
        scan.start.filter = filter;
        scan.end = end;
        std::vector<Listed> out;
        // Returning false stops the scan, which must still end with kStoreOk. The end is checked
        // here as well, so the list is cut at the same record whether or not the store stops there
        // by itself.
        auto take = [&](const StoreListed& l) {
            if (end && !storeFilterKeeps(design.schema, *end, l.row)) return false;
            out.push_back({l.rowId, l.row});
            return true;
        };
        EXPECT_EQ(store.scan(scan, take), kStoreOk) << store.lastError();
        return out;
    }
    // Every filter of the table, from each start, against the report's own check.
    void expectEveryFilter(Store& store) {
        // Four starts: the first record, the last one going backwards, the first author from
        // "Mann" on, and a key of U+10FFFF. That key sorts after the authors used here, so it
        // covers a start with nothing behind it.
        StorePage first, last, fromM, beyond;
        last.from = StorePageFrom::Last;
        fromM.from = beyond.from = StorePageFrom::AtLeast;
        fromM.key = {StoreValue{0, "Mann"}};
        beyond.key = {StoreValue{0, "\xF4\x8F\xBF\xBF"}};
        // A range's end as a report asks for it: an author up to "M" or beginning with it.
        StoreFilter upToM, beginsM, endM;
        upToM.kind = beginsM.kind = StoreFilter::Compare;
        upToM.field = beginsM.field = 0;
        upToM.op = StoreCompare::LessEqual;
        beginsM.op = StoreCompare::Starts;
        upToM.value.text = beginsM.value.text = "M";
        endM.kind = StoreFilter::Or;
        // Both halves are needed. "Mann" sorts after "M", so LessEqual alone would end the range
        // before it, and Starts lets it in; "Nabokov" fails both and is the end.
        endM.parts = {upToM, beginsM};
        for (const char* where : kFilters) {
            SCOPED_TRACE(where);
            ReportDefinition r;
            std::vector<std::string> errors;
            std::string text = "from " + name + " by BYAUTHOR\nwhere " + where + "\n";
            // The message is built only when the check fails, so errors[0] is not touched for a
            // filter that reads well.
            ASSERT_EQ(reportParse(dir.str("F.RPT"), text, r, errors), 0) << errors[0];
            // The parsed condition is itself what the store takes as a filter. This is a reference
            // into r, so r has to live as long as the lists below are made.
            const StoreFilter& filter = r.where;
            for (const StorePage* from : {&first, &last, &fromM, &beyond}) {
                std::vector<Listed> kept;
                // The expected list: an unfiltered page large enough for the whole table, sifted
                // by the report's own check.
                for (const Listed& l : list(store, *from, nullptr, 1000))
                    if (reportMatches(r, r.where, l.row)) kept.push_back(l);
                // A page of 3 makes the store take up a filtered list again and again from its
                // last record; the next line asks for the same list at once. Both must agree, or
                // records are lost or repeated where pages meet.
                EXPECT_EQ(list(store, *from, &filter, 3), kept);
                EXPECT_EQ(list(store, *from, &filter, 1000), kept);
                EXPECT_EQ(scanned(store, *from, &filter, nullptr), kept);
                std::vector<Listed> ended;
                for (const Listed& l : kept) {
                    // Stops at the first record outside the end and does not merely skip it, as a
                    // scan does not resume when a later record would fit again.
                    if (!storeFilterKeeps(design.schema, endM, l.row)) break;
                    ended.push_back(l);
                }
                EXPECT_EQ(scanned(store, *from, &filter, &endM), ended);
            }
        }
    }
    TempDir dir;
    std::string name;
    ReportDesign design;
};

TEST_P(ReportFilterTest, TheStoreKeepsWhatTheReportKeeps) {
    auto store = open();
    ASSERT_TRUE(store);
    fill(*store);
    expectEveryFilter(*store);
}

// Values another program stored: no value, and on SQLite a text or a real in a
// number field and bytes in a text field.
TEST_P(ReportFilterTest, ValuesStoredOtherwiseAreComparedAsRead) {
    const Backend& backend = GetParam();
    if (!backend.server) { // columns that take NULL, as another tool would make them
        // Has to run before the store makes its own table, since CREATE TABLE fails when the name
        // is taken.
        ASSERT_TRUE(storetest::rawExec(
            dir.str(name + ".DB"),
            "CREATE TABLE " + name +
                "(AUTHOR TEXT, TITLE TEXT, YEAR INTEGER, PRICE INTEGER, SHELF TEXT, "
                "BOUGHT INTEGER, _zkt_row INTEGER PRIMARY KEY AUTOINCREMENT)"));
    }
    {
        // The block ends the life of this store before the rows are changed behind it, and a new
        // one is opened for the comparison.
        auto store = open();
        ASSERT_TRUE(store);
        fill(*store);
    }
    auto view = backend.view(dir.path, name);
    std::string table = view->name(name);
    // The value goes into the statement as it stands, so callers write NULL, a number or a quoted
    // literal themselves. Rows are found by their title; once a title has been changed, that row
    // can't be reached by it again, so such a change comes last for its row.
    auto set = [&](const char* column, const std::string& value, const char* title) {
        ASSERT_TRUE(view->exec("UPDATE " + table + " SET " + view->name(column) + "=" + value +
                               " WHERE " + view->name("TITLE") + "='" + title + "'"));
    };
    if (backend.server) {
        for (const char* column : {"YEAR", "SHELF", "TITLE"})
            ASSERT_TRUE(view->exec("ALTER TABLE " + table + " ALTER COLUMN " + view->name(column) +
                                   " DROP NOT NULL"));
    }
    set("SHELF", "NULL", "Beginners");
    set("YEAR", "NULL", "Big Sur");
    set("TITLE", "NULL", "Pnin");
    // SQLite's column types are only a preference, so an INTEGER column takes a text or a real and
    // a TEXT column takes bytes. A server with strict column types refuses these, so they are set
    // on SQLite only.
    if (!backend.server) {
        set("YEAR", "'abc'", "Fires");
        set("PRICE", "3.5", "Elephant");
        set("SHELF", "x'4131'", "Cathedral");
        set("TITLE", "x'41'", "Tide Tables");
    }
    auto store = open();
    ASSERT_TRUE(store);
    expectEveryFilter(*store);
}

// A filtered page leaves the position where it was, and the steps from it as they were.
TEST_P(ReportFilterTest, StepsAreNotMovedByAFilteredPage) {
    auto store = open();
    ASSERT_TRUE(store);
    fill(*store);
    std::vector<std::string> all;
    StoreRow row;
    ASSERT_EQ(store->useIndex(0), kStoreOk);
    while (store->next(row) == kStoreOk) all.push_back(row[1].text);
    // Sixteen books of the fixture and eight of moreBooks; a smaller number would mean that the
    // steps had missed some.
    ASSERT_EQ(all.size(), 24u);
    ReportDefinition r;
    std::vector<std::string> errors;
    ASSERT_EQ(reportParse(dir.str("F.RPT"), "from " + name + "\nwhere YEAR >= 1950\n", r, errors),
              0);
    const StoreFilter& filter = r.where;
    StorePage ask;
    ask.filter = &filter;
    ask.count = 2;
    std::vector<StoreListed> page;
    ASSERT_EQ(store->rewind(), kStoreOk);
    std::vector<std::string> stepped;
    // After each step a filtered page is read from the end of the order or from the present
    // record, in turn. current() must still give the record of the step, and the next next() must
    // go on from there and not from the page.
    for (size_t k = 0; k < all.size(); ++k) {
        ASSERT_EQ(store->next(row), kStoreOk);
        stepped.push_back(row[1].text);
        ask.from = k % 2 ? StorePageFrom::Here : StorePageFrom::Last;
        ASSERT_EQ(store->page(0, ask, page), kStoreOk) << store->lastError();
        ASSERT_EQ(store->current(row), kStoreOk);
        EXPECT_EQ(row[1].text, all[k]);
    }
    EXPECT_EQ(stepped, all);
    std::vector<std::string> back;
    while (store->prev(row) == kStoreOk) {
        back.push_back(row[1].text);
        ASSERT_EQ(store->page(0, ask, page), kStoreOk) << store->lastError();
    }
    // The position is on the last record when the steps back begin, so the first prev() gives the
    // one before it. That makes 23 titles, the reversed list without its first.
    EXPECT_EQ(back, std::vector<std::string>(all.rbegin() + 1, all.rend()));
}

// Becomes the end of each test's name, which googletest allows to hold letters, digits and
// underscores only.
std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Stores, ReportFilterTest, ::testing::ValuesIn(storetest::backends()),
                         backendName);

} // namespace

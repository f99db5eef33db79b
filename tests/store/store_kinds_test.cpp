// SQLite store: values another tool stored as another kind than their field's, in steps and writes.
#include "tests/store/store_raw.h"
#include "tests/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace storetest;

namespace {

// The codes of the records in the order of `index`, forwards from the
// start or (after stepping past the end) backwards from the end; at most
// twenty, so that steps that go round in a circle end.
std::vector<std::string> steps(Store& s, int index, bool forward) {
    std::vector<std::string> out;
    StoreRow row;
    s.useIndex(index);
    if (!forward)
        for (int k = 0; k < 20 && s.next(row) == kStoreOk;) ++k;
    while (out.size() < 20 && (forward ? s.next(row) : s.prev(row)) == kStoreOk)
        out.push_back(row[0].text);
    return out;
}

std::vector<std::string> reversed(std::vector<std::string> v) {
    std::reverse(v.begin(), v.end());
    return v;
}

// One value of another kind, put by another tool into the field `column` of
// the records B20 and D40 (a tie, broken by insertion order).
struct KindCase {
    const char* name;
    const char* column; // AGE (a number field) or NAME (a text field)
    const char* sql;    // the value, in SQL
    StoreValue read;    // as the store reads it
};

const KindCase kKindCases[] = {
    {"BlobInANumber", "AGE", "x'01ff'", {0, "\x01\xff", StoreKind::Blob}},
    {"EmptyTextInANumber", "AGE", "''", {0, "", StoreKind::Text}},
    {"TextInANumber", "AGE", "'abc'", {0, "abc", StoreKind::Text}},
    {"RealInANumber", "AGE", "1.5", {0, "1.5", StoreKind::Real}},
    {"RealWhoseTextReadsBackOtherwise",
     "AGE",
     "0.1+0.2",
     {0, "0.30000000000000004", StoreKind::Real}},
    {"RealBeyondTheIntegers",
     "AGE",
     "9223372036854775808.0",
     {0, "9.223372036854776e+18", StoreKind::Real}},
    {"NullInANumber", "AGE", "NULL", {0, "", StoreKind::Null}},
    {"BlobInAText", "NAME", "x'41'", {0, "A", StoreKind::Blob}},
    {"NullInAText", "NAME", "NULL", {0, "", StoreKind::Null}},
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class OtherKinds : public InTempDir, public ::testing::WithParamInterface<KindCase> {
protected:
    std::string file() { return dir() + "/CUST.DB"; }
    std::unique_ptr<Store> open() {
        std::string error;
        EXPECT_EQ(storeConfigure(nullptr, error), 0) << error;
        auto s = storeOpen(dir() + "/CUST", customers("CUST"), error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    // The engine's own order of the codes over the columns of an index.
    std::vector<std::string> engineOrder(const std::string& columns) {
        return rawColumn(file(), "SELECT CODE FROM CUST ORDER BY " + columns + ", _zkt_row");
    }
    // The stored value of a column of one record, in SQL.
    std::string stored(const std::string& code) {
        auto v = rawColumn(file(), std::string("SELECT quote(") + GetParam().column +
                                       ") FROM CUST WHERE CODE = '" + code + "'");
        return v.empty() ? "(none)" : v[0];
    }
};

TEST_P(OtherKinds, StepsVisitEachRecordOnceAndWritesKeepTheValue) {
    const KindCase& c = GetParam();
    // Columns that take NULL: the table as another tool would make it.
    if (std::string(c.sql) == "NULL") {
        ASSERT_TRUE(rawExec(file(), "CREATE TABLE CUST(CODE TEXT, AGE INTEGER, BAL INTEGER, "
                                    "DUE INTEGER, NAME TEXT, _zkt_row INTEGER PRIMARY KEY "
                                    "AUTOINCREMENT)"));
    }
    {
        auto s = open();
        ASSERT_TRUE(s);
        for (const StoreRow& r :
             {customer("C30", 40, 1, 0, "Carol"), customer("B20", 61, 2, 0, "Bob"),
              customer("A10", 25, 3, 0, "Alice"), customer("D40", 25, 4, 0, "Bob"),
              customer("E50", 0, 5, 0, "")})
            ASSERT_EQ(s->insert(r), kStoreOk) << s->lastError();
    }
    ASSERT_TRUE(rawExec(file(), std::string("UPDATE CUST SET ") + c.column + "=" + c.sql +
                                    " WHERE CODE IN ('B20', 'D40')"));
    std::string kept = stored("B20");
    auto s = open();
    ASSERT_TRUE(s);
    std::vector<std::string> byAge = engineOrder("AGE, NAME");
    std::vector<std::string> byRow = engineOrder("_zkt_row");
    ASSERT_EQ(byAge.size(), 5u);
    EXPECT_EQ(steps(*s, 1, true), byAge);
    EXPECT_EQ(steps(*s, 1, false), reversed(byAge));
    EXPECT_EQ(steps(*s, -1, true), byRow);
    EXPECT_EQ(steps(*s, -1, false), reversed(byRow));

    int field = std::string(c.column) == "AGE" ? 1 : 4;
    StoreRow row;
    s->useIndex(0);
    ASSERT_EQ(s->find({StoreValue{0, "B20"}}, row), kStoreOk);
    EXPECT_EQ(row[field], c.read);
    row[2].number = 99; // amended, the other kind's value left as it is
    EXPECT_EQ(s->update(row), kStoreOk) << s->lastError();
    EXPECT_EQ(stored("B20"), kept);
    EXPECT_EQ(rawColumn(file(), "SELECT BAL FROM CUST WHERE CODE = 'B20'"),
              std::vector<std::string>{"99"});
    // The value itself is never overwritten.
    row[field] = field == 1 ? StoreValue{7, ""} : StoreValue{0, "Bert"};
    EXPECT_EQ(s->update(row), kStoreTooLarge);
    EXPECT_EQ(stored("B20"), kept);

    ASSERT_EQ(s->find({StoreValue{0, "D40"}}, row), kStoreOk);
    EXPECT_EQ(s->remove(), kStoreOk) << s->lastError();
    EXPECT_EQ(stored("D40"), "(none)");
    EXPECT_EQ(steps(*s, 1, true), engineOrder("AGE, NAME"));
}

INSTANTIATE_TEST_SUITE_P(Values, OtherKinds, ::testing::ValuesIn(kKindCases),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return i.param.name; });

// Lists page through the same orders: a page after a record of another kind
// goes on with the next one.
class KindPages : public InTempDir {};

TEST_F(KindPages, PagesPassValuesOfOtherKinds) {
    std::string error, file = dir() + "/CUST.DB";
    ASSERT_EQ(storeConfigure(nullptr, error), 0);
    auto s = storeOpen(dir() + "/CUST", customers("CUST"), error);
    ASSERT_TRUE(s) << error;
    for (int k = 0; k < 6; ++k)
        ASSERT_EQ(s->insert(customer("K" + std::to_string(k), k, 0, 0, "")), kStoreOk);
    ASSERT_TRUE(rawExec(file, "UPDATE CUST SET AGE = x'00' WHERE CODE = 'K1';"
                              "UPDATE CUST SET AGE = '' WHERE CODE = 'K3';"
                              "UPDATE CUST SET AGE = 2.5 WHERE CODE = 'K5'"));
    std::vector<std::string> seen;
    StorePage ask;
    ask.count = 2;
    std::vector<StoreListed> page;
    for (int k = 0; k < 10; ++k) {
        ASSERT_EQ(s->page(1, ask, page), kStoreOk) << s->lastError();
        if (page.empty()) break;
        for (const StoreListed& l : page) seen.push_back(l.row[0].text);
        ask.from = StorePageFrom::After;
        ask.at = page.back();
    }
    EXPECT_EQ(seen, rawColumn(file, "SELECT CODE FROM CUST ORDER BY AGE, NAME, _zkt_row"));
    EXPECT_EQ(seen, (std::vector<std::string>{"K0", "K2", "K5", "K4", "K3", "K1"}));
}

} // namespace

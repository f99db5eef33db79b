// Store bulk inserts and long scans: records in order, a refused record named, few round trips.
#include "tests/store/store_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace storetest;

namespace {

std::string code(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "K%05d", n);
    return text;
}

// Record n of a bulk: texts with what COPY's text format escapes, the ends
// of each number range, dates and none.
StoreRow bulkRecord(int n) {
    const char* names[] = {"tab\there", "back\\slash", "line\nbreak",
                           "cr\rhere",  "\\N",         "M\xC3\xBCller \xE2\x96\x91",
                           "",          "plain"};
    long long balances[] = {-2147483648LL, 2147483647LL, 0, -1, n};
    return customer(code(n), n % 2 ? 255 : 0, balances[n % 5], n % 3 ? 20240229 : 0, names[n % 8]);
}

class Bulk : public OnBackend {
protected:
    Bulk() : OnBackend("B") {}
    std::unique_ptr<Store> open() {
        std::string error;
        auto s = GetParam().open(dir(), customers(table_), error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    // Records 0 to count-1 in one transaction, each tagged with n + 1.
    int load(Store& s, int count, long long& refused) {
        if (int rc = s.begin()) return rc;
        for (int n = 0; n < count; ++n)
            if (int rc = s.bulkInsert(bulkRecord(n), n + 1, refused)) return rc;
        return s.bulkEnd(refused);
    }
    // Every record in insertion order.
    std::vector<StoreRow> all(Store& s) {
        std::vector<StoreRow> out;
        s.useIndex(-1);
        StoreRow row;
        while (s.next(row) == kStoreOk) out.push_back(row);
        return out;
    }
};

// More than one part of those the server store moves at a time.
constexpr int kMany = 12345;

TEST_P(Bulk, RecordsComeInTheOrderGivenWithEveryValueKept) {
    auto s = open();
    ASSERT_EQ(s->insert(customer("OLD", 1, 0, 0, "before")), kStoreOk);
    long long refused = -1;
    ASSERT_EQ(load(*s, kMany, refused), kStoreOk) << s->lastError();
    EXPECT_EQ(refused, 0);
    ASSERT_EQ(s->commit(), kStoreOk) << s->lastError();
    std::vector<StoreRow> stored = all(*s);
    ASSERT_EQ(stored.size(), size_t(kMany) + 1);
    EXPECT_EQ(stored[0], customer("OLD", 1, 0, 0, "before"));
    for (int n = 0; n < kMany; ++n) ASSERT_EQ(stored[n + 1], bulkRecord(n)) << n;
    // The index orders them as ever.
    StoreRow row;
    ASSERT_EQ(s->useIndex(0), kStoreOk);
    ASSERT_EQ(s->find({StoreValue{0, code(777)}}, row), kStoreOk);
    EXPECT_EQ(row, bulkRecord(777));
}

TEST_P(Bulk, ARollbackLeavesNothingAndNoTransactionIsRefused) {
    auto s = open();
    long long refused = 0;
    EXPECT_EQ(s->bulkInsert(bulkRecord(1), 9, refused), kStoreError);
    EXPECT_EQ(refused, 9);
    ASSERT_EQ(load(*s, 2500, refused), kStoreOk) << s->lastError();
    ASSERT_EQ(s->rollback(), kStoreOk) << s->lastError();
    EXPECT_TRUE(all(*s).empty());
    // The store goes on as before, and a second bulk in a new transaction works.
    ASSERT_EQ(load(*s, 3, refused), kStoreOk) << s->lastError();
    ASSERT_EQ(s->commit(), kStoreOk) << s->lastError();
    EXPECT_EQ(all(*s).size(), 3u);
}

TEST_P(Bulk, AnotherOperationSeesTheRecordsHeld) {
    auto s = open();
    long long refused = 0;
    ASSERT_EQ(s->begin(), kStoreOk);
    for (int n = 0; n < 10; ++n) ASSERT_EQ(s->bulkInsert(bulkRecord(n), n, refused), kStoreOk);
    StoreRow row;
    ASSERT_EQ(s->useIndex(0), kStoreOk);
    ASSERT_EQ(s->find({StoreValue{0, code(9)}}, row), kStoreOk) << s->lastError();
    EXPECT_EQ(row, bulkRecord(9));
    ASSERT_EQ(s->bulkInsert(bulkRecord(10), 10, refused), kStoreOk);
    ASSERT_EQ(s->bulkEnd(refused), kStoreOk) << s->lastError();
    ASSERT_EQ(s->commit(), kStoreOk) << s->lastError();
    EXPECT_EQ(all(*s).size(), 11u);
}

TEST_P(Bulk, AValueTooLargeIsRefusedAtOnceWithItsTag) {
    auto s = open();
    long long refused = 0;
    ASSERT_EQ(s->begin(), kStoreOk);
    ASSERT_EQ(s->bulkInsert(bulkRecord(0), 1, refused), kStoreOk);
    EXPECT_EQ(s->bulkInsert(customer("TOOLONGCODE", 0, 0, 0, ""), 2, refused), kStoreTooLarge);
    EXPECT_EQ(refused, 2);
    ASSERT_EQ(s->rollback(), kStoreOk);
    EXPECT_TRUE(all(*s).empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, Bulk, ::testing::ValuesIn(backends()),
                         [](const ::testing::TestParamInfo<Backend>& i) { return i.param.name; });

// A record that the table refuses (by a unique index of another program's
// making) fails the bulk with its tag, wherever it comes, and nothing stays.
struct Refusal {
    const char* name;
    int duplicate; // the record whose code comes again
    int at;        // where it comes again (its tag is at + 1)
    int count = kMany;
};

const Refusal kRefusals[] = {
    {"InTheFirstPart", 3, 40},
    {"InALaterPart", 10, 11500},
    {"AsTheLastRecord", 0, kMany - 1},
    {"NextToTheFirst", 0, 1},
    {"OfARecordStoredBefore", -1, 7000},
    // The first part goes by the staging table, the next ones straight into
    // the table, 50,000 records each: refused in the second of those.
    {"InALaterStraightPart", 10020, 65000, 70000},
};

class Refused : public InTempDir, public ::testing::WithParamInterface<Refusal> {};
class RefusedText : public InTempDir {};

TEST_P(Refused, TheRecordIsNamedAndNothingStays) {
    Backend pg{"Postgres", true};
    if (!pg.available()) GTEST_SKIP() << "no PostgreSQL test server: run through ctest";
    const Refusal& c = GetParam();
    std::string table = std::string("BR") + c.name;
    pg.drop(table);
    std::string error;
    auto s = pg.open(dir(), customers(table), error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->insert(customer("OLD", 0, 0, 0, "")), kStoreOk);
    auto view = pg.view(dir(), table);
    ASSERT_TRUE(view->exec("CREATE UNIQUE INDEX " + view->name(table + "_unique") + " ON " +
                           view->name(table) + "(\"CODE\")"));
    ASSERT_EQ(s->begin(), kStoreOk);
    long long refused = 0;
    int rc = kStoreOk;
    for (int n = 0; n < c.count && rc == kStoreOk; ++n) {
        StoreRow r = bulkRecord(n);
        if (n == c.at) r[0].text = c.duplicate < 0 ? "OLD" : code(c.duplicate);
        rc = s->bulkInsert(r, n + 1, refused);
    }
    if (rc == kStoreOk) rc = s->bulkEnd(refused);
    EXPECT_NE(rc, kStoreOk);
    EXPECT_EQ(refused, c.at + 1);
    EXPECT_NE(s->lastError().find("duplicate key"), std::string::npos) << s->lastError();
    s->rollback();
    EXPECT_EQ(view->rows("CODE").size(), 1u);
    // The store goes on.
    ASSERT_EQ(s->insert(customer("NEW", 0, 0, 0, "")), kStoreOk) << s->lastError();
    EXPECT_EQ(view->rows("CODE").size(), 2u);
    s.reset();
    pg.drop(table);
}

// A text the server cannot take ends the stream with the server's message;
// which record it was is not told, and nothing stays.
TEST_F(RefusedText, TheServersMessageAndNothingStays) {
    Backend pg{"Postgres", true};
    if (!pg.available()) GTEST_SKIP() << "no PostgreSQL test server: run through ctest";
    pg.drop("BRTEXT");
    std::string error;
    auto s = pg.open(dir(), customers("BRTEXT"), error);
    ASSERT_TRUE(s) << error;
    for (int at : {5, kMany - 1}) { // early in a stream, or in the last records held
        ASSERT_EQ(s->begin(), kStoreOk);
        long long refused = -1;
        int rc = kStoreOk;
        for (int n = 0; n < kMany && rc == kStoreOk; ++n) {
            StoreRow r = bulkRecord(n);
            if (n == at) r[4].text = "not \xff UTF-8";
            rc = s->bulkInsert(r, n + 1, refused);
        }
        if (rc == kStoreOk) rc = s->bulkEnd(refused);
        EXPECT_EQ(rc, kStoreError) << at;
        EXPECT_EQ(refused, 0) << at;
        EXPECT_NE(s->lastError().find("the server says: invalid byte sequence"), std::string::npos)
            << s->lastError();
        s->rollback();
        EXPECT_TRUE(pg.view(dir(), "BRTEXT")->rows("CODE").empty());
    }
    pg.drop("BRTEXT");
}

INSTANTIATE_TEST_SUITE_P(Cases, Refused, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& i) { return i.param.name; });

// A long scan takes about one statement a thousand records, once its pages
// have grown.
TEST_P(Bulk, ALongScanTakesFewStatements) {
    auto s = open();
    long long refused = 0;
    constexpr int kRecords = 20000;
    ASSERT_EQ(load(*s, kRecords, refused), kStoreOk) << s->lastError();
    ASSERT_EQ(s->commit(), kStoreOk);
    for (int index : {-1, 0}) {
        ASSERT_EQ(s->useIndex(index), kStoreOk);
        long long before = s->statements();
        StoreRow row;
        int count = 0;
        while (s->next(row) == kStoreOk) ++count;
        EXPECT_EQ(count, kRecords);
        long long statements = s->statements() - before;
        // Pages of 1, 8, 64, 256, then 1024 records, and the look-up that finds the end.
        EXPECT_LE(statements * 1000, 1.5 * kRecords) << statements << " in order " << index;
        EXPECT_EQ(statements, 4 + (kRecords - 329 + 1023) / 1024 + 1) << index;
    }
}

// The page after a full one is asked for while that one is served; it is
// then served no longer than a page read when it was asked for would be.
TEST_P(Bulk, APageAskedForEarlyIsAsOldAsItsAsking) {
    constexpr int kLifetimeMs = 300;
    ScopedEnv lifetime("ZKT_READ_AHEAD_MS", std::to_string(kLifetimeMs));
    auto a = open(), b = open();
    long long refused = 0;
    ASSERT_EQ(load(*a, 2000, refused), kStoreOk) << a->lastError();
    ASSERT_EQ(a->commit(), kStoreOk);
    ASSERT_EQ(a->useIndex(0), kStoreOk);
    StoreRow row;
    // Pages of 1, 8, 64 and 256: the next one was asked for with the last.
    for (int n = 0; n < 329; ++n) ASSERT_EQ(a->next(row), kStoreOk);
    ASSERT_EQ(row[0].text, code(328));
    ASSERT_EQ(b->useIndex(0), kStoreOk);
    ASSERT_EQ(b->find({StoreValue{0, code(335)}}, row), kStoreOk);
    row[4].text = "amended";
    ASSERT_EQ(b->update(row), kStoreOk) << b->lastError();
    auto wait = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLifetimeMs * 6 / 10));
    };
    wait();
    ASSERT_EQ(a->next(row), kStoreOk);
    EXPECT_EQ(row[0].text, code(329));
    wait(); // older than a page may be, counted from its asking
    for (int n = 330; n <= 335; ++n) ASSERT_EQ(a->next(row), kStoreOk);
    EXPECT_EQ(row[0].text, code(335));
    EXPECT_EQ(row[4].text, "amended");
}

} // namespace

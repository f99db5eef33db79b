// Store pages for lists: every way a page begins, the position kept, selecting, on both stores.
#include "tests/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

using namespace storetest;

namespace {

// Checks pages of records, on each backend from backends(), by comparing the codes a page returns,
// in order, with a written-out list. Tests that need records insert the four below, then ask for
// pages through codes(), which leaves the raw page in page_; listed() picks a record out of such a
// page to serve as a starting point. Stored order (C30, A10, D40, B20), code order and age order
// all differ, so a page that follows the wrong order fails.
const std::vector<StoreRow> kFour = {
    customer("C30", 40, 1250, 20240131, "Carol"), customer("A10", 25, -500, 0, "Alice"),
    customer("D40", 25, 0, 19991231, "Dave"), customer("B20", 61, 99999, 20000229, "Bob")};

class StorePageTest : public InTempDir, public ::testing::WithParamInterface<Backend> {
protected:
    // A skip here also skips the test body, but TearDown still runs, so TearDown must cope with an
    // empty store_ and an absent server.
    void SetUp() override {
        InTempDir::SetUp();
        if (!GetParam().available()) GTEST_SKIP() << "no PostgreSQL test server";
        // A table of its own per test, so that tests may share one server.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        table_ = "P" + std::to_string(std::hash<std::string>()(test) % 100000000);
        GetParam().drop(table_);
        std::string error;
        store_ = GetParam().open(dir(), customers(table_), error);
        ASSERT_TRUE(store_) << error;
    }
    void TearDown() override {
        store_.reset();
        if (GetParam().available()) GetParam().drop(table_);
        InTempDir::TearDown();
    }
    void insertFour() {
        for (const StoreRow& r : kFour)
            ASSERT_EQ(store_->insert(r), kStoreOk) << store_->lastError();
    }
    // The codes of a page.
    std::vector<std::string> codes(int index, StorePageFrom from, int count,
                                   const StoreListed& at = StoreListed(),
                                   const StoreRow& key = StoreRow()) {
        StorePage ask;
        ask.from = from;
        ask.at = at;
        ask.key = key;
        ask.count = count;
        // EXPECT rather than ASSERT, since ASSERT can only return from a void function; after a
        // failure the codes of whatever page_ holds are still returned.
        EXPECT_EQ(store_->page(index, ask, page_), kStoreOk) << store_->lastError();
        std::vector<std::string> out;
        for (const StoreListed& r : page_) out.push_back(r.row[0].text);
        return out;
    }
    // The listed record with this code, from a page over the whole file.
    StoreListed listed(const std::string& code) {
        // Ten is more than the four records, so one page holds them all. This refills page_, but
        // the result is a copy and outlasts later pages.
        codes(0, StorePageFrom::First, 10);
        for (const StoreListed& r : page_)
            if (r.row[0].text == code) return r;
        ADD_FAILURE() << code << " not listed";
        return StoreListed();
    }
    std::string nextCode() {
        StoreRow row;
        return store_->next(row) == kStoreOk ? row[0].text : "(none)";
    }
    std::string table_;
    std::unique_ptr<Store> store_;
    std::vector<StoreListed> page_;
};

using Codes = std::vector<std::string>;

StoreRow key(const std::string& text) {
    StoreRow k(1);
    k[0].text = text;
    return k;
}

StoreRow key(long long number) {
    StoreRow k(1);
    k[0].number = number;
    return k;
}

TEST_P(StorePageTest, PagesBeginWhereAsked) {
    insertFour();
    StoreListed b20 = listed("B20"), c30 = listed("C30");
    EXPECT_EQ(codes(0, StorePageFrom::First, 2), (Codes{"A10", "B20"}));
    // Last and Before run backwards: the record nearest the starting point comes first.
    EXPECT_EQ(codes(0, StorePageFrom::Last, 2), (Codes{"D40", "C30"}));
    EXPECT_EQ(codes(0, StorePageFrom::After, 5, b20), (Codes{"C30", "D40"}));
    EXPECT_EQ(codes(0, StorePageFrom::Before, 5, c30), (Codes{"B20", "A10"}));
    EXPECT_EQ(codes(0, StorePageFrom::From, 2, b20), (Codes{"B20", "C30"}));
    // No code equals B, so the page begins at the first one above it, B20.
    EXPECT_EQ(codes(0, StorePageFrom::AtLeast, 2, StoreListed(), key("B")), (Codes{"B20", "C30"}));
    EXPECT_EQ(codes(0, StorePageFrom::AtLeast, 2, StoreListed(), key("Z")), Codes{});
    // The second index (AGE, NAME) from its first field alone.
    EXPECT_EQ(codes(1, StorePageFrom::AtLeast, 9, StoreListed(), key(25)),
              (Codes{"A10", "D40", "C30", "B20"}));
    EXPECT_EQ(codes(1, StorePageFrom::AtLeast, 9, StoreListed(), key(41)), (Codes{"B20"}));
    // c30 was listed through index 0, yet it marks a place in index 1 too: age 40, followed by 61.
    EXPECT_EQ(codes(1, StorePageFrom::From, 9, c30), (Codes{"C30", "B20"}));
    // Index -1 gives the order in which the records were inserted.
    EXPECT_EQ(codes(-1, StorePageFrom::First, 9), (Codes{"C30", "A10", "D40", "B20"}));
    EXPECT_EQ(codes(-1, StorePageFrom::After, 9, c30), (Codes{"A10", "D40", "B20"}));
}

TEST_P(StorePageTest, PagesLeaveThePositionAlone) {
    insertFour();
    ASSERT_EQ(store_->useIndex(0), kStoreOk);
    StoreRow row;
    ASSERT_EQ(store_->find(key("B20"), row), kStoreOk);
    codes(0, StorePageFrom::Last, 3);
    codes(1, StorePageFrom::First, 3);
    // next() still continues from B20, the record find() reached, though pages of both indexes
    // were read in between.
    EXPECT_EQ(nextCode(), "C30");
}

TEST_P(StorePageTest, PagesFromThePosition) {
    insertFour();
    ASSERT_EQ(store_->useIndex(0), kStoreOk);
    EXPECT_EQ(codes(0, StorePageFrom::Here, 2), (Codes{"A10", "B20"})) << "before the first";
    StoreRow row;
    ASSERT_EQ(store_->find(key("C30"), row), kStoreOk);
    EXPECT_EQ(codes(0, StorePageFrom::Here, 5), (Codes{"C30", "D40"})) << "on a record";
    // The removal leaves the position at the gap where C30 was, so the page starts at D40.
    ASSERT_EQ(store_->remove(), kStoreOk);
    EXPECT_EQ(codes(0, StorePageFrom::Here, 5), (Codes{"D40"})) << "where one was deleted";
    while (store_->next(row) == kStoreOk) {
    }
    EXPECT_EQ(codes(0, StorePageFrom::Here, 5), Codes{}) << "after the last";
    StorePage ask;
    ask.from = StorePageFrom::Here;
    // page() is called directly because codes() expects kStoreOk.
    EXPECT_EQ(store_->page(1, ask, page_), kStoreError) << "the position is in index 0";
}

TEST_P(StorePageTest, AGoneRecordPagesFromTheNextOne) {
    insertFour();
    StoreListed b20 = listed("B20");
    ASSERT_EQ(store_->useIndex(0), kStoreOk);
    StoreRow row;
    ASSERT_EQ(store_->find(key("B20"), row), kStoreOk);
    ASSERT_EQ(store_->remove(), kStoreOk);
    EXPECT_EQ(codes(0, StorePageFrom::From, 5, b20), (Codes{"C30", "D40"}));
    // A page can begin at the next record instead, but select() needs the very record, so it
    // reports kStoreChanged.
    EXPECT_EQ(store_->select(b20, row), kStoreChanged);
}

TEST_P(StorePageTest, SelectMakesAListedRecordCurrent) {
    insertFour();
    ASSERT_EQ(store_->useIndex(0), kStoreOk);
    StoreRow row;
    ASSERT_EQ(store_->select(listed("B20"), row), kStoreOk) << store_->lastError();
    EXPECT_EQ(row, kFour[3]);
    EXPECT_EQ(nextCode(), "C30");
    // nextCode() moved on to C30, so B20 is selected again before the amend.
    ASSERT_EQ(store_->select(listed("B20"), row), kStoreOk);
    ASSERT_EQ(store_->current(row), kStoreOk);
    row[4].text = "Robert";
    EXPECT_EQ(store_->update(row), kStoreOk) << "a selected record can be amended";
}

TEST_P(StorePageTest, AnEmptyFileGivesEmptyPages) {
    ASSERT_EQ(store_->useIndex(0), kStoreOk);
    EXPECT_EQ(codes(0, StorePageFrom::First, 5), Codes{});
    EXPECT_EQ(codes(0, StorePageFrom::Last, 5), Codes{});
    EXPECT_EQ(codes(0, StorePageFrom::Here, 5), Codes{});
    EXPECT_EQ(codes(0, StorePageFrom::AtLeast, 5, StoreListed(), key("A")), Codes{});
}

INSTANTIATE_TEST_SUITE_P(Both, StorePageTest, ::testing::ValuesIn(backends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param.name;
                         });

} // namespace

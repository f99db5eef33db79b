// Store tests: the rules of a design as the stores keep them for every program: unique keys and
// references between data files.
#include "tests/store/store_children.h"
#include "tests/store/store_fixture.h"
#include "tests/store/store_raw.h"

#include <gtest/gtest.h>

#include <map>

using namespace storetest;

namespace {

StoreValue text(const std::string& t) {
    return StoreValue{0, t};
}

class UniqueKeys : public OnBackend {
protected:
    UniqueKeys() : OnBackend("U") {}
    StoreSchema schema(bool unique) {
        StoreSchema s = customers(table_);
        s.indexes[0].unique = unique;
        return s;
    }
    std::unique_ptr<Store> open(bool unique) {
        std::string error;
        auto s = GetParam().open(dir(), schema(unique), error);
        EXPECT_TRUE(s) << error;
        if (s) s->useIndex(0);
        return s;
    }
    std::vector<std::vector<std::string>> rows() {
        return GetParam().view(dir(), table_)->rows("NAME");
    }
    std::string duplicate(const std::string& code) {
        return "data file " + table_ + ": CODE " + code +
               ": another record has this key of the unique index BYCODE; nothing was written";
    }
};

TEST_P(UniqueKeys, AnInsertOrAmendToAKeyAnotherRecordHasIsRefused) {
    auto s = open(true);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->notices().empty());
    ASSERT_EQ(s->insert(customer("A1", 30, 0, 0, "ANN")), kStoreOk);
    ASSERT_EQ(s->insert(customer("B2", 40, 0, 0, "BOB")), kStoreOk);
    auto before = rows();
    EXPECT_EQ(s->insert(customer("A1", 50, 0, 0, "CAT")), kStoreDuplicate);
    EXPECT_EQ(s->lastError(), duplicate("A1"));
    StoreRow row;
    ASSERT_EQ(s->find({text("B2")}, row), kStoreOk);
    row[0].text = "A1";
    EXPECT_EQ(s->update(row), kStoreDuplicate);
    EXPECT_EQ(s->lastError(), duplicate("A1"));
    EXPECT_EQ(rows(), before);
    // Its own key again, and a new one, are no duplicates.
    row[0].text = "B2";
    row[4].text = "BOBBY";
    EXPECT_EQ(s->update(row), kStoreOk) << s->lastError();
    row[0].text = "C3";
    EXPECT_EQ(s->update(row), kStoreOk) << s->lastError();
    // In a transaction the refusal leaves the transaction's other writes.
    ASSERT_EQ(s->begin(), kStoreOk);
    EXPECT_EQ(s->insert(customer("D4", 1, 0, 0, "DAN")), kStoreOk);
    EXPECT_EQ(s->insert(customer("C3", 1, 0, 0, "DUP")), kStoreDuplicate);
    ASSERT_EQ(s->commit(), kStoreOk) << s->lastError();
    EXPECT_EQ(rows().size(), 3u);
}

// Records stored before the rule share a key: the file opens, says once that
// the index is not in force, and refuses every write that adds a duplicate,
// until the records no longer share the key.
TEST_P(UniqueKeys, DuplicatesStoredBeforeTheRuleLeaveTheIndexNotInForce) {
    {
        auto s = open(false);
        ASSERT_TRUE(s);
        for (const char* code : {"A1", "A1", "B2"})
            ASSERT_EQ(s->insert(customer(code, 1, 0, 0, std::string("N") + code)), kStoreOk);
    }
    auto s = open(true);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->notices(),
              std::vector<std::string>{"data file " + table_ +
                                       ": the unique index BYCODE is not in force: 2 records "
                                       "share a key; zkdata check lists them"});
    EXPECT_EQ(s->insert(customer("A1", 2, 0, 0, "X")), kStoreDuplicate);
    EXPECT_EQ(s->insert(customer("B2", 2, 0, 0, "X")), kStoreDuplicate);
    EXPECT_EQ(s->lastError(), duplicate("B2"));
    EXPECT_EQ(s->insert(customer("C3", 2, 0, 0, "NC3")), kStoreOk);
    StoreRow row;
    ASSERT_EQ(s->find({text("C3")}, row), kStoreOk);
    row[0].text = "B2";
    EXPECT_EQ(s->update(row), kStoreDuplicate);
    // A record that shares its key already may still be amended otherwise.
    ASSERT_EQ(s->find({text("A1")}, row), kStoreOk);
    row[1].number = 9;
    EXPECT_EQ(s->update(row), kStoreOk) << s->lastError();
    EXPECT_EQ(rows().size(), 4u);
    ASSERT_EQ(s->remove(), kStoreOk);
    s.reset();
    // No longer shared: the index is made unique at the next open.
    s = open(true);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->notices().empty());
    EXPECT_EQ(s->insert(customer("A1", 2, 0, 0, "X")), kStoreDuplicate);
    EXPECT_EQ(s->lastError(), duplicate("A1"));
    // A program of the design without the rule makes the index plain again.
    s = open(false);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->insert(customer("A1", 2, 0, 0, "X")), kStoreOk) << s->lastError();
}

class UniquePrograms : public OnBackend {
protected:
    UniquePrograms() : OnBackend("P") {}
    ScopedEnv patient_{"ZKT_BUSY_TIMEOUT", "60000"};
};

// Four programs insert the same keys at once: each key is stored once, and
// exactly one program is told it stored it.
TEST_P(UniquePrograms, ProgramsRacingForAKeyStoreItOnce) {
    {
        std::string error;
        StoreSchema s = counters(table_);
        s.indexes[0].unique = true;
        ASSERT_TRUE(GetParam().open(dir(), s, error)) << error;
    }
    std::vector<Child> children;
    for (int p = 0; p < 4; ++p)
        children.push_back(startHelper({"unique", dir(), table_, "1", "40"}, GetParam().database()));
    std::map<long long, int> wins;
    size_t lines = 0;
    for (Child& c : children) {
        std::vector<std::string> out = c.rest();
        lines += out.size();
        for (long long k : reportedKeys(out)) ++wins[k];
        EXPECT_EQ(c.wait(), 0);
    }
    EXPECT_EQ(lines, 160u);
    EXPECT_EQ(wins.size(), 40u);
    for (const auto& w : wins) EXPECT_EQ(w.second, 1) << w.first;
    EXPECT_EQ(GetParam().view(dir(), table_)->rows("KEYNUM").size(), 40u);
}

INSTANTIATE_TEST_SUITE_P(Stores, UniqueKeys, ::testing::ValuesIn(backends()),
                         [](const auto& i) { return i.param.name; });
INSTANTIATE_TEST_SUITE_P(Stores, UniquePrograms, ::testing::ValuesIn(backends()),
                         [](const auto& i) { return i.param.name; });

} // namespace

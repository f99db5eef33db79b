// Store on a server: index names unique for every pair of table and index, and older tables'
// indexes.
#include "tests/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace storetest;

namespace {

class IndexNames : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        if (!pg_.available()) GTEST_SKIP() << "no PostgreSQL test server: run through ctest";
    }
    void TearDown() override {
        for (const std::string& t : tables_) pg_.drop(t);
        InTempDir::TearDown();
    }
    // A design TABLE with one index NAME over CODE.
    StoreSchema design(const std::string& table, const std::string& index) {
        StoreSchema s = customers(table);
        s.indexes = {indexDef(index, {0})};
        if (tables_.empty() || tables_.back() != table) tables_.push_back(table);
        pg_.drop(table);
        return s;
    }
    std::unique_ptr<Store> open(const StoreSchema& s) {
        std::string error;
        auto store = pg_.open(dir(), s, error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    // The store finds the record of `code` by its index 0.
    void findsByIndex(Store& s, const std::string& code) {
        ASSERT_EQ(s.insert(customer(code, 1, 0, 0, "x")), kStoreOk) << s.lastError();
        StoreRow row;
        ASSERT_EQ(s.useIndex(0), kStoreOk);
        EXPECT_EQ(s.find({StoreValue{0, code}}, row), kStoreOk) << s.lastError();
    }
    Backend pg_{"Postgres", true};
    std::vector<std::string> tables_;
};

// The names stay as they are made here: tables of every version keep them.
TEST_F(IndexNames, PairsThatJoinAlikeGetTheirOwnNames) {
    auto first = open(design("NXA", "B_C"));
    auto second = open(design("NXA_B", "C"));
    ASSERT_TRUE(first && second);
    findsByIndex(*first, "K1");
    findsByIndex(*second, "K2");
    EXPECT_EQ(pg_.view(dir(), "NXA")->indexes(),
              (std::vector<std::string>{"NXA_B_C_437d0acb8a5cab62"}));
    EXPECT_EQ(pg_.view(dir(), "NXA_B")->indexes(),
              (std::vector<std::string>{"NXA_B_C_246011c437f3110e"}));
    open(design("NXA", "B_C")); // opened again: nothing to change
    EXPECT_EQ(pg_.view(dir(), "NXA")->indexes(),
              (std::vector<std::string>{"NXA_B_C_437d0acb8a5cab62"}));
}

TEST_F(IndexNames, LongNamesStayWithinTheServersLimit) {
    std::string table = "NL" + std::string(61, 'T'); // 63 bytes, the longest name kept
    std::string shared = std::string(60, 'I');
    StoreSchema s = design(table, shared + "ONE");
    s.indexes.push_back(indexDef(shared + "TWO", {4}));
    auto store = open(s);
    ASSERT_TRUE(store);
    findsByIndex(*store, "K1");
    auto names = pg_.view(dir(), table)->indexes();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    for (const std::string& n : names) EXPECT_LE(n.size(), 63u) << n;
    store = open(s); // found again under the same names
    EXPECT_EQ(pg_.view(dir(), table)->indexes(), names);
    ASSERT_EQ(store->useIndex(1), kStoreOk);
    StoreRow row;
    EXPECT_EQ(store->find({StoreValue{0, "x"}}, row), kStoreOk) << store->lastError();
}

// A table as the library made it before write tokens and unique index names,
// with a user's own indexes beside the library's.
TEST_F(IndexNames, OldStyleTableIsBroughtInLine) {
    StoreSchema s = design("NOLD", "BYCODE");
    s.indexes.push_back(indexDef("BYAGE", {1, 4}));
    PgView raw(serverConninfo(), "NOLD");
    for (const char* sql :
         {"CREATE TABLE \"NOLD\"(\"_zkt_row\" bigint GENERATED ALWAYS AS IDENTITY, "
          "\"_zkt_version\" bigint NOT NULL DEFAULT 1, \"CODE\" text COLLATE \"C\" NOT NULL "
          "DEFAULT '', \"AGE\" integer NOT NULL DEFAULT 0, \"BAL\" integer NOT NULL DEFAULT 0, "
          "\"DUE\" integer NOT NULL DEFAULT 0, \"NAME\" text COLLATE \"C\" NOT NULL DEFAULT '', "
          "CONSTRAINT \"NOLD$row\" PRIMARY KEY (\"_zkt_row\"))",
          "CREATE INDEX \"NOLD_BYCODE\" ON \"NOLD\"(\"CODE\", \"_zkt_row\")",
          "CREATE INDEX \"NOLD_BYAGE\" ON \"NOLD\"(\"AGE\", \"NAME\", \"_zkt_row\")",
          "CREATE INDEX \"NOLD_BYDROPPED\" ON \"NOLD\"(\"DUE\", \"_zkt_row\")",
          "CREATE INDEX \"NOLD_MINE\" ON \"NOLD\"(\"NAME\")",
          "CREATE INDEX \"MYINDEX\" ON \"NOLD\"(\"BAL\", \"_zkt_row\")",
          "INSERT INTO \"NOLD\"(\"CODE\", \"AGE\", \"NAME\") VALUES ('B', 2, 'b'), ('A', 1, 'a')"})
        ASSERT_TRUE(raw.exec(sql)) << sql;
    auto store = open(s);
    ASSERT_TRUE(store);
    std::vector<std::string> names = pg_.view(dir(), "NOLD")->indexes();
    EXPECT_EQ(designIndexes(*pg_.view(dir(), "NOLD")),
              (std::vector<std::string>{"MYINDEX", "NOLD_BYAGE", "NOLD_BYCODE", "NOLD_MINE"}));
    EXPECT_EQ(std::count(names.begin(), names.end(), "NOLD_BYCODE"), 0) << "renamed";
    ASSERT_EQ(store->useIndex(0), kStoreOk);
    StoreRow row;
    ASSERT_EQ(store->next(row), kStoreOk);
    EXPECT_EQ(row[0].text, "A");
    auto columns = pg_.view(dir(), "NOLD")->columns();
    EXPECT_EQ(columns.back(), (std::pair<std::string, std::string>{"_zkt_token", "bigint"}));
    row[4].text = "amended"; // a write on the table as it is now
    ASSERT_EQ(store->update(row), kStoreOk) << store->lastError();
    open(s);
    EXPECT_EQ(pg_.view(dir(), "NOLD")->indexes(), names);
}

} // namespace

// Store on a server: what other clients of the server do to a table, as psql would do it.
#include "tests/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace storetest;

namespace {

const std::vector<StoreRow> kTwo = {customer("A10", 25, -500, 0, "Alice"),
                                    customer("B20", 61, 275, 20000229, "Bob")};

class OtherClient : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        if (serverConninfo().empty()) GTEST_SKIP() << "no PostgreSQL test server: run ctest";
        table_ = std::string("O") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        pg_.drop(table_);
    }
    void TearDown() override {
        store_.reset();
        if (!table_.empty()) pg_.drop(table_);
        InTempDir::TearDown();
    }
    Store& open() {
        std::string error;
        store_ = pg_.open(dir(), customers(table_), error);
        if (!store_) ADD_FAILURE() << error;
        return *store_;
    }
    void fill() {
        Store& s = open();
        for (const StoreRow& r : kTwo) ASSERT_EQ(s.insert(r), kStoreOk) << s.lastError();
    }
    // Runs `sql` on the table as another client would; {T} stands for its name.
    void other(std::string sql) {
        auto view = pg_.view(dir(), table_);
        sql.replace(sql.find("{T}"), 3, view->name(table_));
        ASSERT_TRUE(view->exec(sql)) << sql;
    }
    std::vector<std::vector<std::string>> stored() { return pg_.view(dir(), table_)->rows("CODE"); }
    void onB20(StoreRow& row) {
        ASSERT_EQ(store_->useIndex(0), kStoreOk);
        ASSERT_EQ(store_->find({StoreValue{0, "B20"}}, row), kStoreOk) << store_->lastError();
    }

    Backend pg_{"Postgres", true};
    std::string table_;
    std::unique_ptr<Store> store_;
};

// A plain UPDATE by another client between read and write, of a field the
// program does not write, or with the same values: the amend and the delete
// report the change and leave the other client's record as it is.
TEST_F(OtherClient, APlainUpdateSinceTheReadIsAChange) {
    fill();
    const char* updates[] = {"UPDATE {T} SET \"BAL\" = 999 WHERE \"CODE\" = 'B20'",
                             "UPDATE {T} SET \"NAME\" = \"NAME\" WHERE \"CODE\" = 'B20'"};
    for (const char* update : updates) {
        StoreRow row;
        onB20(row);
        other(update);
        auto before = stored();
        row[4].text = "Bobby";
        EXPECT_EQ(store_->update(row), kStoreChanged) << update;
        EXPECT_EQ(store_->remove(), kStoreChanged) << update;
        EXPECT_EQ(stored(), before) << update;
    }
    StoreRow row;
    onB20(row); // read again, the record is written
    row[4].text = "Bobby";
    ASSERT_EQ(store_->update(row), kStoreOk) << store_->lastError();
    EXPECT_EQ(stored()[1][4], "Bobby");
    EXPECT_EQ(stored()[1][2], "999");
    ASSERT_EQ(store_->remove(), kStoreOk) << store_->lastError();
    EXPECT_EQ(stored().size(), 1u);
}

// The program's own writes, one after another and in a transaction, need no new read.
TEST_F(OtherClient, OwnWritesFollowEachOther) {
    fill();
    StoreRow row;
    onB20(row);
    for (const char* name : {"Bobby", "Robert"}) {
        row[4].text = name;
        ASSERT_EQ(store_->update(row), kStoreOk) << store_->lastError();
    }
    ASSERT_EQ(store_->begin(), kStoreOk);
    ASSERT_EQ(store_->insert(customer("C30", 1, 0, 0, "Carol")), kStoreOk);
    row = customer("C30", 2, 0, 0, "Caroline");
    ASSERT_EQ(store_->update(row), kStoreOk) << store_->lastError();
    row[1].number = 3;
    ASSERT_EQ(store_->update(row), kStoreOk) << store_->lastError();
    ASSERT_EQ(store_->commit(), kStoreOk) << store_->lastError();
    ASSERT_EQ(store_->remove(), kStoreOk) << store_->lastError();
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(stored()[1][4], "Robert");
}

// A column whose type another client changed to one that does not keep the
// design's values exactly is refused at open, by name; whole numbers and
// texts of other widths are taken.
TEST_F(OtherClient, ColumnTypesTheDesignCannotHoldAreRefused) {
    struct {
        const char* column;
        const char* type;
        bool taken;
    } cases[] = {
        {"BAL", "numeric", false},       {"BAL", "double precision", false},
        {"BAL", "real", false},          {"DUE", "numeric(12,2)", false},
        {"CODE", "character(6)", false}, {"NAME", "character varying(40)", true},
        {"AGE", "smallint", true},       {"BAL", "bigint", true},
    };
    for (const auto& c : cases) {
        pg_.drop(table_);
        fill();
        store_.reset();
        other(std::string("ALTER TABLE {T} ALTER COLUMN \"") + c.column + "\" TYPE " + c.type);
        auto before = stored();
        std::string error;
        store_ = pg_.open(dir(), customers(table_), error);
        EXPECT_EQ(store_ != nullptr, c.taken) << c.type;
        if (!c.taken) {
            EXPECT_NE(error.find("the field " + std::string(c.column) + " is of type "),
                      std::string::npos)
                << c.type << ": " << error;
        }
        EXPECT_EQ(stored(), before) << c.type;
    }
}

// The server tells names apart by case, and the library quotes every name:
// a column another client renamed "code" is no longer the field CODE, so
// the open is refused by the column's name and the table left as it was.
TEST_F(OtherClient, AColumnNamedAsAFieldInOtherCaseIsNoField) {
    fill();
    store_.reset();
    other("ALTER TABLE {T} RENAME COLUMN \"CODE\" TO code");
    auto view = pg_.view(dir(), table_);
    auto columns = view->columns();
    auto rows = view->rows("code");
    auto indexes = view->indexes();
    std::string error;
    store_ = pg_.open(dir(), customers(table_), error);
    EXPECT_FALSE(store_);
    EXPECT_EQ(error, "data file " + table_ +
                         ": the field code is no longer in the design; the data file was left "
                         "unchanged");
    EXPECT_EQ(view->columns(), columns);
    EXPECT_EQ(view->rows("code"), rows);
    EXPECT_EQ(view->indexes(), indexes);
}

// A table whose row id another client made a plain column has no row ids
// to give: refused at open, and left as it was.
TEST_F(OtherClient, ARowIdWithoutItsSequenceIsRefused) {
    fill();
    store_.reset();
    other("ALTER TABLE {T} ALTER COLUMN _zkt_row DROP IDENTITY");
    auto before = stored();
    std::string error;
    store_ = pg_.open(dir(), customers(table_), error);
    EXPECT_FALSE(store_);
    EXPECT_NE(error.find("not made by this library"), std::string::npos) << error;
    EXPECT_EQ(stored(), before);
}

// A session that may only read opens a data file and reads it, though it
// cannot clear the tokens of writes; its write is refused by the server.
TEST_F(OtherClient, AReadOnlySessionReadsAndCannotWrite) {
    fill();
    std::string error;
    if (storeConfigure(
            (serverConninfo() + " options='-c default_transaction_read_only=on'").c_str(), error))
        FAIL() << error;
    auto reader = storeOpen(dir() + "/" + table_, customers(table_), error);
    ASSERT_TRUE(reader) << error;
    StoreRow row;
    ASSERT_EQ(reader->useIndex(0), kStoreOk);
    ASSERT_EQ(reader->next(row), kStoreOk) << reader->lastError();
    EXPECT_EQ(row, kTwo[0]);
    EXPECT_EQ(reader->insert(customer("C30", 1, 0, 0, "")), kStoreError);
    EXPECT_NE(reader->lastError().find("read-only"), std::string::npos) << reader->lastError();
    EXPECT_EQ(stored().size(), 2u);
}

} // namespace

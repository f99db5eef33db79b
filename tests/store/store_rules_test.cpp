// Store tests: the rules of a design as the stores keep them for every program: unique keys and
// references between data files.
#include "tests/store/store_children.h"
#include "tests/store/store_fixture.h"
#include "tests/store/store_raw.h"

#include <gtest/gtest.h>

#include <cstdio>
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
        children.push_back(
            startHelper({"unique", dir(), table_, "1", "40"}, GetParam().database()));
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

// LOANS (LOANNO u2, BOOKCODE s4) refers to BOOKS (CODE s4, TITLE s20) by
// its unique index BYCODE; both tables named after the test.
class References : public OnBackend {
protected:
    References() : OnBackend("F") {}
    void SetUp() override {
        OnBackend::SetUp();
        if (IsSkipped()) return;
        books_ = table_ + "B";
        loans_ = table_ + "L";
        GetParam().drop(loans_);
        GetParam().drop(books_);
    }
    void TearDown() override {
        if (!loans_.empty()) GetParam().drop(loans_);
        if (!books_.empty()) GetParam().drop(books_);
        OnBackend::TearDown();
    }
    StoreLink link(const std::string& table, std::vector<int> fields, const std::string& column) {
        return StoreLink{dir() + "/" + table, table, table, std::move(fields), {column}};
    }
    StoreSchema books() {
        StoreSchema s;
        s.table = s.dataName = books_;
        s.fields = {field("CODE", 's', 4), field("TITLE", 's', 20)};
        s.indexes = {StoreIndex{"BYCODE", {0}, true}};
        s.referredBy = {link(loans_, {0}, "BOOKCODE")};
        return s;
    }
    StoreSchema loans() {
        StoreSchema s;
        s.table = s.dataName = loans_;
        s.fields = {field("LOANNO", 'u', 2), field("BOOKCODE", 's', 4)};
        s.indexes = {StoreIndex{"BYLOAN", {0}, false}};
        s.refers = {link(books_, {1}, "CODE")};
        return s;
    }
    std::unique_ptr<Store> open(const StoreSchema& schema) {
        std::string error;
        auto s = GetParam().open(dir(), schema, error);
        EXPECT_TRUE(s) << error;
        if (s) s->useIndex(0);
        return s;
    }
    static StoreRow book(const std::string& code, const std::string& title) {
        return {text(code), text(title)};
    }
    static StoreRow loan(long long no, const std::string& code) {
        return {StoreValue{no, ""}, text(code)};
    }
    size_t stored(const std::string& table, const std::string& by) {
        return GetParam().view(dir(), table)->rows(by).size();
    }
    std::string books_, loans_;
};

TEST_P(References, AReferenceToNoRecordIsRefused) {
    auto b = open(books());
    ASSERT_TRUE(b);
    ASSERT_EQ(b->insert(book("ALGO", "ALGORITHMS")), kStoreOk);
    auto l = open(loans());
    ASSERT_TRUE(l);
    const struct {
        long long no;
        const char* code;
        int rc;
    } cases[] = {{1, "ZZZ", kStoreNoRef},
                 {2, "", kStoreOk},
                 {3, "    ", kStoreOk},
                 {4, "ALGO", kStoreOk},
                 {5, "algo", kStoreNoRef}};
    size_t rows = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(l->insert(loan(c.no, c.code)), c.rc) << c.no << " " << l->lastError();
        rows += c.rc == kStoreOk;
        EXPECT_EQ(stored(loans_, "LOANNO"), rows) << c.no;
    }
    l->insert(loan(6, "ZZZ"));
    EXPECT_EQ(l->lastError(), "data file " + loans_ + ": BOOKCODE ZZZ: there is no " + books_ +
                                  " record with this key; nothing was written");
    // An amend is checked when it changes the reference.
    StoreRow row;
    ASSERT_EQ(l->find({StoreValue{2, ""}}, row), kStoreOk);
    row[1].text = "NONE";
    EXPECT_EQ(l->update(row), kStoreNoRef);
    row[1].text = "ALGO";
    EXPECT_EQ(l->update(row), kStoreOk) << l->lastError();
    // In a transaction the refusal leaves its other writes.
    ASSERT_EQ(l->begin(), kStoreOk);
    EXPECT_EQ(l->insert(loan(7, "ALGO")), kStoreOk) << l->lastError();
    EXPECT_EQ(l->insert(loan(8, "NONE")), kStoreNoRef);
    ASSERT_EQ(l->commit(), kStoreOk) << l->lastError();
    EXPECT_EQ(stored(loans_, "LOANNO"), rows + 1);
}

// A bulk insert (zkdata's import and copy) keeps the references too: a record
// naming no record is refused with its tag, and the transaction leaves nothing.
TEST_P(References, ABulkInsertKeepsTheReferences) {
    auto b = open(books());
    ASSERT_TRUE(b);
    ASSERT_EQ(b->insert(book("ALGO", "ALGORITHMS")), kStoreOk);
    auto l = open(loans());
    ASSERT_TRUE(l);
    ASSERT_EQ(l->begin(), kStoreOk);
    long long refused = -1;
    EXPECT_EQ(l->bulkInsert(loan(1, "ALGO"), 11, refused), kStoreOk) << l->lastError();
    EXPECT_EQ(l->bulkInsert(loan(2, ""), 12, refused), kStoreOk) << l->lastError();
    EXPECT_EQ(l->bulkInsert(loan(3, "ZZZ"), 13, refused), kStoreNoRef);
    EXPECT_EQ(refused, 13);
    EXPECT_NE(l->lastError().find("there is no " + books_ + " record"), std::string::npos)
        << l->lastError();
    EXPECT_EQ(l->rollback(), kStoreOk);
    EXPECT_EQ(stored(loans_, "LOANNO"), 0u);
}

TEST_P(References, ARecordReferredToIsNeitherDeletedNorGivenAnotherKey) {
    auto b = open(books());
    ASSERT_TRUE(b);
    for (const char* code : {"ALGO", "CALC"}) ASSERT_EQ(b->insert(book(code, code)), kStoreOk);
    auto l = open(loans());
    ASSERT_TRUE(l);
    for (long long no : {1, 2}) ASSERT_EQ(l->insert(loan(no, "ALGO")), kStoreOk);
    StoreRow row;
    ASSERT_EQ(b->find({text("ALGO")}, row), kStoreOk);
    EXPECT_EQ(b->remove(), kStoreInUse);
    EXPECT_EQ(b->lastError(), "data file " + books_ + ": 2 records of " + loans_ +
                                  " refer to this record; nothing was deleted");
    row[0].text = "ALGX";
    EXPECT_EQ(b->update(row), kStoreInUse);
    EXPECT_EQ(b->lastError(), "data file " + books_ + ": 2 records of " + loans_ +
                                  " refer to this record; nothing was written");
    EXPECT_EQ(GetParam().view(dir(), books_)->rows("CODE"),
              (std::vector<std::vector<std::string>>{{"ALGO", "ALGO"}, {"CALC", "CALC"}}));
    // Another field may change; a record no one refers to may go.
    row[0].text = "ALGO";
    row[1].text = "ALGORITHMS";
    EXPECT_EQ(b->update(row), kStoreOk) << b->lastError();
    ASSERT_EQ(b->find({text("CALC")}, row), kStoreOk);
    EXPECT_EQ(b->remove(), kStoreOk) << b->lastError();
    // One loan left: told as one.
    ASSERT_EQ(l->find({StoreValue{1, ""}}, row), kStoreOk);
    ASSERT_EQ(l->remove(), kStoreOk);
    ASSERT_EQ(b->find({text("ALGO")}, row), kStoreOk);
    EXPECT_EQ(b->remove(), kStoreInUse);
    EXPECT_EQ(b->lastError(), "data file " + books_ + ": 1 record of " + loans_ +
                                  " refers to this record; nothing was deleted");
    ASSERT_EQ(l->find({StoreValue{2, ""}}, row), kStoreOk);
    ASSERT_EQ(l->remove(), kStoreOk);
    ASSERT_EQ(b->find({text("ALGO")}, row), kStoreOk);
    EXPECT_EQ(b->remove(), kStoreOk) << b->lastError();
    EXPECT_EQ(stored(books_, "CODE"), 0u);
}

// A reference that another tool broke stops nothing: the record may be
// amended in its other fields, and only a new reference is checked.
TEST_P(References, ARecordWithABrokenReferenceMayStillBeAmended) {
    auto b = open(books());
    ASSERT_TRUE(b);
    ASSERT_EQ(b->insert(book("ALGO", "ALGORITHMS")), kStoreOk);
    auto l = open(loans());
    ASSERT_TRUE(l);
    ASSERT_EQ(l->insert(loan(1, "ALGO")), kStoreOk);
    auto view = GetParam().view(dir(), books_);
    ASSERT_TRUE(view->exec("DELETE FROM " + view->name(books_)));
    StoreRow row;
    ASSERT_EQ(l->find({StoreValue{1, ""}}, row), kStoreOk);
    row[0].number = 5;
    EXPECT_EQ(l->update(row), kStoreOk) << l->lastError();
    row[1].text = "CALC";
    EXPECT_EQ(l->update(row), kStoreNoRef);
}

// A file that refers to itself: STAFF (NO u2, BOSS u2), BOSS the NO of another record.
TEST_P(References, AFileMayReferToItself) {
    StoreSchema staff;
    staff.table = staff.dataName = table_;
    staff.fields = {field("NO", 'u', 2), field("BOSS", 'u', 2)};
    staff.indexes = {StoreIndex{"BYNO", {0}, true}};
    staff.refers = {link(table_, {1}, "NO")};
    staff.referredBy = {link(table_, {0}, "BOSS")};
    auto s = open(staff);
    ASSERT_TRUE(s);
    auto member = [](long long no, long long boss) {
        return StoreRow{StoreValue{no, ""}, StoreValue{boss, ""}};
    };
    ASSERT_EQ(s->insert(member(1, 0)), kStoreOk) << s->lastError();
    // The record just written is current: it is still the one referred to.
    EXPECT_EQ(s->insert(member(2, 1)), kStoreOk) << s->lastError();
    EXPECT_EQ(s->insert(member(3, 9)), kStoreNoRef);
    StoreRow row;
    ASSERT_EQ(s->find({StoreValue{1, ""}}, row), kStoreOk);
    EXPECT_EQ(s->remove(), kStoreInUse);
    EXPECT_EQ(s->lastError(), "data file " + table_ + ": 1 record of " + table_ +
                                  " refers to this record; nothing was deleted");
    ASSERT_EQ(s->find({StoreValue{2, ""}}, row), kStoreOk);
    EXPECT_EQ(s->remove(), kStoreOk) << s->lastError();
    ASSERT_EQ(s->find({StoreValue{1, ""}}, row), kStoreOk);
    EXPECT_EQ(s->remove(), kStoreOk) << s->lastError();
}

// Two programs at once (two stores of one process, with short waits for
// locks): a loan not committed yet holds off the delete of its book, and a
// delete not committed yet holds off a loan of the book; after the commit
// the other is refused by the rule.
TEST_P(References, WritesOfTwoProgramsAtOnceNeverPassEachOther) {
    ScopedEnv busy("ZKT_BUSY_TIMEOUT", "300"), server("ZKT_PG_TIMEOUT", "0.6");
    auto b = open(books());
    ASSERT_TRUE(b);
    for (const char* code : {"ALGO", "CALC"}) ASSERT_EQ(b->insert(book(code, code)), kStoreOk);
    auto l = open(loans());
    ASSERT_TRUE(l);
    ASSERT_EQ(l->begin(), kStoreOk);
    ASSERT_EQ(l->insert(loan(1, "ALGO")), kStoreOk) << l->lastError();
    StoreRow row;
    ASSERT_EQ(b->find({text("ALGO")}, row), kStoreOk);
    EXPECT_EQ(b->remove(), kStoreBusy) << b->lastError();
    ASSERT_EQ(l->commit(), kStoreOk) << l->lastError();
    ASSERT_EQ(b->find({text("ALGO")}, row), kStoreOk);
    EXPECT_EQ(b->remove(), kStoreInUse) << b->lastError();

    ASSERT_EQ(b->begin(), kStoreOk);
    ASSERT_EQ(b->find({text("CALC")}, row), kStoreOk);
    ASSERT_EQ(b->remove(), kStoreOk) << b->lastError();
    EXPECT_EQ(l->insert(loan(2, "CALC")), kStoreBusy) << l->lastError();
    ASSERT_EQ(b->commit(), kStoreOk) << b->lastError();
    EXPECT_EQ(l->insert(loan(2, "CALC")), kStoreNoRef) << l->lastError();
    EXPECT_EQ(stored(loans_, "LOANNO"), 1u);
    EXPECT_EQ(stored(books_, "CODE"), 1u);
}

// A table another tool made is rebuilt at its first open under a unique
// rule: its records, their row ids and the user's objects stay, and the
// index is in force, or told not to be when records share its key.
class OldFileRules : public InTempDir {};

TEST_F(OldFileRules, ConvertedWithEveryRecordAndObjectUnderTheRule) {
    const struct {
        const char* extra; // another record, or none
        const char* notice;
    } cases[] = {
        {"", nullptr},
        {",('A10', 9, 0, 0, 'Again')", "data file CUST: the unique index BYCODE is not in force: 2 "
                                       "records share a key; zkdata check lists them"},
    };
    for (const auto& c : cases) {
        std::string file = dir() + "/CUST.DB";
        std::remove(file.c_str());
        ASSERT_TRUE(
            rawExec(file, std::string("CREATE TABLE CUST(CODE TEXT, AGE INTEGER, BAL INTEGER, DUE "
                                      "INTEGER, NAME TEXT);"
                                      "INSERT INTO CUST VALUES ('C30', 40, 1, 0, 'Carol'), "
                                      "('X99', 1, 0, 0, 'gone'), ('A10', 25, 0, 0, 'Alice')") +
                              c.extra +
                              ";DELETE FROM CUST WHERE CODE = 'X99';"
                              "CREATE INDEX MYAGE ON CUST(AGE DESC);"
                              "CREATE TABLE LOG(ADDED TEXT);"
                              "CREATE TRIGGER LOGGED AFTER INSERT ON CUST BEGIN "
                              "INSERT INTO LOG VALUES(new.CODE); END;"));
        const char* ids = "SELECT rowid || ' ' || CODE FROM CUST ORDER BY rowid";
        std::vector<std::string> before = rawColumn(file, ids);
        StoreSchema schema = customers("CUST");
        schema.indexes[0].unique = true;
        std::string error;
        ASSERT_EQ(storeConfigure(nullptr, error), 0);
        auto s = storeOpen(dir() + "/CUST", schema, error);
        ASSERT_TRUE(s) << error;
        EXPECT_EQ(rawColumn(file, ids), before);
        EXPECT_EQ(rawColumn(file, "SELECT _zkt_row || ' ' || CODE FROM CUST ORDER BY rowid"),
                  before);
        EXPECT_EQ(rawColumn(file, "SELECT name FROM sqlite_master WHERE name NOT LIKE '\\_zkt\\_%' "
                                  "ESCAPE '\\' ORDER BY 1"),
                  (std::vector<std::string>{"CUST", "LOG", "LOGGED", "MYAGE", "sqlite_sequence"}));
        EXPECT_EQ(rawColumn(file, "SELECT \"unique\" FROM pragma_index_list('CUST') "
                                  "WHERE name = '_zkt_BYCODE'"),
                  std::vector<std::string>{c.notice ? "0" : "1"});
        EXPECT_EQ(s->notices(),
                  c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
        EXPECT_EQ(s->insert(customer("A10", 1, 0, 0, "Dup")), kStoreDuplicate);
        EXPECT_EQ(s->insert(customer("B20", 1, 0, 0, "Bob")), kStoreOk) << s->lastError();
        EXPECT_EQ(rawColumn(file, "SELECT ADDED FROM LOG"), std::vector<std::string>{"B20"});
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, References, ::testing::ValuesIn(backends()),
                         [](const auto& i) { return i.param.name; });
INSTANTIATE_TEST_SUITE_P(Stores, UniqueKeys, ::testing::ValuesIn(backends()),
                         [](const auto& i) { return i.param.name; });
INSTANTIATE_TEST_SUITE_P(Stores, UniquePrograms, ::testing::ValuesIn(backends()),
                         [](const auto& i) { return i.param.name; });

} // namespace

// SQLite store: files made by earlier versions, values other tools wrote, syncing and lock waits.
#include "tests/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

using namespace storetest;

namespace {

class SqliteFile : public InTempDir {
protected:
    std::string file(const std::string& table) { return dir() + "/" + table + ".DB"; }
    std::unique_ptr<Store> open(const StoreSchema& schema, std::string& error) {
        if (storeConfigure(nullptr, error)) return nullptr;
        return storeOpen(dir() + "/" + schema.table, schema, error);
    }
    std::unique_ptr<Store> open(const StoreSchema& schema) {
        std::string error;
        auto s = open(schema, error);
        EXPECT_TRUE(s) << error;
        return s;
    }
};

void insertAll(Store& s, const std::vector<StoreRow>& rows) {
    for (const StoreRow& r : rows) ASSERT_EQ(s.insert(r), kStoreOk) << s.lastError();
}

// The records in the order of `index`, each as its code and name; at most
// ten, so that steps that go round in a circle end.
std::vector<std::string> inOrder(Store& s, int index) {
    std::vector<std::string> out;
    StoreRow row;
    s.useIndex(index);
    while (out.size() < 10 && s.next(row) == kStoreOk) out.push_back(row[0].text + row[4].text);
    return out;
}

// The first column of the first row of a query, as text; "" when there is none.
std::string firstValue(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

std::vector<std::string> columnNames(SqliteView& v) {
    std::vector<std::string> out;
    for (auto& c : v.columns()) out.push_back(c.first);
    return out;
}

// A data file as the store made it before it kept row ids of its own: a
// plain table, an index per design index under the design's name, records
// whose row ids have a gap; and the user's unique index, view and trigger.
void makeOldFile(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* sql =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE \"CUST\"(\"CODE\" TEXT NOT NULL DEFAULT '',"
        "\"AGE\" INTEGER NOT NULL DEFAULT 0, \"BAL\" INTEGER NOT NULL DEFAULT 0,"
        "\"DUE\" INTEGER NOT NULL DEFAULT 0, \"NAME\" TEXT NOT NULL DEFAULT '');"
        "CREATE INDEX \"BYCODE\" ON \"CUST\"(\"CODE\");"
        "CREATE INDEX \"BYAGE\" ON \"CUST\"(\"AGE\",\"NAME\");"
        "INSERT INTO \"CUST\" VALUES('C30',40,1250,20240131,'Carol'),('A10',25,-500,0,'Alice'),"
        "('X99',1,0,0,'gone'),('D40',25,0,19991231,'Dave'),('B20',61,99999,20000229,'Bob');"
        "DELETE FROM \"CUST\" WHERE \"CODE\"='X99';"
        "CREATE UNIQUE INDEX \"MYNAMES\" ON \"CUST\"(\"NAME\");"
        "CREATE VIEW \"RICH\" AS SELECT \"CODE\" FROM \"CUST\" WHERE \"BAL\" > 1000;"
        "CREATE TABLE \"LOG\"(\"ADDED\" TEXT);"
        "CREATE TRIGGER \"LOGGED\" AFTER INSERT ON \"CUST\" BEGIN "
        "INSERT INTO \"LOG\" VALUES(new.\"CODE\"); END;";
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(SqliteFile, OldFileIsConvertedOnceKeepingEveryRecord) {
    makeOldFile(file("CUST"));
    SqliteView v(file("CUST"), "CUST");
    auto before = v.rows("CODE");
    StoreSchema dropped = customers("CUST");
    dropped.fields.pop_back(); // refused: nothing is converted
    dropped.indexes.pop_back();
    std::string error;
    EXPECT_FALSE(open(dropped, error));
    EXPECT_EQ(columnNames(v), (std::vector<std::string>{"CODE", "AGE", "BAL", "DUE", "NAME"}));
    const std::vector<std::string> order = {"C30Carol", "A10Alice", "D40Dave", "B20Bob"};
    {
        auto s = open(customers("CUST"));
        ASSERT_TRUE(s);
        EXPECT_EQ(inOrder(*s, -1), order);
        insertAll(*s, {customer("E50", 1, 0, 0, "Eve")});
    }
    EXPECT_EQ(columnNames(v),
              (std::vector<std::string>{"CODE", "AGE", "BAL", "DUE", "NAME", "_zkt_row"}));
    auto after = v.rows("CODE");
    ASSERT_EQ(after.size(), 5u);
    after.pop_back(); // E50
    EXPECT_EQ(after, before);
    EXPECT_EQ(v.indexes(), (std::vector<std::string>{"MYNAMES", "_zkt_BYAGE", "_zkt_BYCODE"}));
    EXPECT_TRUE(v.sound());
    // The old row ids, 1, 2, 4 and 5, are kept; E50 took 6, and no number is taken twice.
    EXPECT_EQ(firstValue(file("CUST"),
                         "SELECT group_concat(r) FROM (SELECT _zkt_row AS r FROM CUST ORDER BY 1)"),
              "1,2,4,5,6");
    EXPECT_EQ(firstValue(file("CUST"), "SELECT seq FROM sqlite_sequence WHERE name = 'CUST'"), "6");
    SqliteView rich(file("CUST"), "RICH"); // the user's view reads the new table
    EXPECT_EQ(rich.rows("CODE"), (std::vector<std::vector<std::string>>{{"B20"}, {"C30"}}));
    SqliteView log(file("CUST"), "LOG"); // and the trigger still fires
    EXPECT_EQ(log.rows("ADDED"), (std::vector<std::vector<std::string>>{{"E50"}}));

    auto s = open(customers("CUST")); // converted once: the order stays
    ASSERT_TRUE(s);
    std::vector<std::string> more = order;
    more.push_back("E50Eve");
    EXPECT_EQ(inOrder(*s, -1), more);
    EXPECT_EQ(inOrder(*s, 0),
              (std::vector<std::string>{"A10Alice", "B20Bob", "C30Carol", "D40Dave", "E50Eve"}));
    EXPECT_EQ(s->insert(customer("F60", 1, 0, 0, "Alice")), kStoreError); // MYNAMES holds
    EXPECT_EQ(s->lastError(), "data file CUST: refused by the unique index MYNAMES: another "
                              "record has the same NAME; nothing was written");
}

// A unique index over an expression is named by the database itself.
// SQLite's names are the same whatever their case: a column another tool
// renamed "code" is still the field CODE, with its records, its index and
// no second column.
TEST_F(SqliteFile, AColumnNamedAsAFieldInOtherCaseIsTheField) {
    {
        auto s = open(customers("CUST"));
        ASSERT_TRUE(s);
        insertAll(*s, {customer("B20", 61, 275, 0, "Bob"), customer("A10", 25, -500, 0, "Alice")});
    }
    SqliteView view(file("CUST"), "CUST");
    ASSERT_TRUE(view.exec("ALTER TABLE \"CUST\" RENAME COLUMN \"CODE\" TO \"code\""));
    auto indexes = view.indexes();
    auto s = open(customers("CUST"));
    ASSERT_TRUE(s);
    EXPECT_EQ(columnNames(view),
              (std::vector<std::string>{"code", "AGE", "BAL", "DUE", "NAME", "_zkt_row"}));
    EXPECT_EQ(view.indexes(), indexes);
    EXPECT_EQ(view.indexColumns("_zkt_BYCODE"), std::vector<std::string>{"code"});
    insertAll(*s, {customer("C30", 40, 0, 0, "Carol")});
    EXPECT_EQ(inOrder(*s, 0), (std::vector<std::string>{"A10Alice", "B20Bob", "C30Carol"}));
    StoreRow row;
    EXPECT_EQ(s->find({StoreValue{0, "B20"}}, row), kStoreOk) << s->lastError();
    EXPECT_EQ(row[4].text, "Bob");
}

TEST_F(SqliteFile, UniqueIndexOverExpressionIsNamed) {
    auto s = open(customers("CUST"));
    ASSERT_TRUE(s);
    insertAll(*s, {customer("A10", 25, 0, 0, "Alice")});
    SqliteView v(file("CUST"), "CUST");
    ASSERT_TRUE(v.exec("CREATE UNIQUE INDEX \"ONENAME\" ON CUST(lower(NAME))"));
    EXPECT_EQ(s->insert(customer("B20", 25, 0, 0, "ALICE")), kStoreError);
    EXPECT_EQ(s->lastError(), "data file CUST: refused by the unique index ONENAME: another "
                              "record has the same key; nothing was written");
    EXPECT_EQ(v.rows("CODE").size(), 1u);
}

TEST_F(SqliteFile, RowIdColumnNameIsRefusedAsField) {
    StoreSchema schema = counters("ROWS");
    schema.fields.push_back(field("_ZKT_ROW", 'i', 4));
    std::string error;
    EXPECT_FALSE(open(schema, error));
    EXPECT_NE(error.find("data file ROWS"), std::string::npos) << error;
    EXPECT_NE(error.find("_ZKT_ROW"), std::string::npos) << error;
}

// Another tool stored a text and a fraction in number columns. They read as
// number 0 with the stored value as text, and their kind; the record can be deleted and
// amended (nothing "changed"), and steps pass it once.
TEST_F(SqliteFile, NumberColumnHoldingOtherValuesReadsAsText) {
    StoreSchema schema = customers("CUST");
    {
        auto s = open(schema);
        ASSERT_TRUE(s);
        insertAll(*s, {customer("C30", 40, 1250, 20240131, "Carol"),
                       customer("A10", 25, -500, 0, "Alice"), customer("D40", 25, 0, 0, "Dave"),
                       customer("B20", 61, 99999, 20000229, "Bob")});
    }
    SqliteView v(file("CUST"), "CUST");
    ASSERT_TRUE(v.exec("UPDATE CUST SET AGE='abc' WHERE CODE='B20';"
                       "UPDATE CUST SET BAL=2.5 WHERE CODE='C30'"));
    auto s = open(schema);
    ASSERT_TRUE(s);
    // BYAGE: the numbers, then the text
    EXPECT_EQ(inOrder(*s, 1),
              (std::vector<std::string>{"A10Alice", "D40Dave", "C30Carol", "B20Bob"}));
    s->useIndex(0);
    StoreRow row;
    ASSERT_EQ(s->find({StoreValue{0, "B20"}}, row), kStoreOk);
    EXPECT_EQ(row[1], (StoreValue{0, "abc", StoreKind::Text}));
    EXPECT_EQ(row[2], (StoreValue{99999, ""}));
    EXPECT_EQ(s->remove(), kStoreOk) << s->lastError();
    ASSERT_EQ(s->find({StoreValue{0, "C30"}}, row), kStoreOk);
    EXPECT_EQ(row[2], (StoreValue{0, "2.5", StoreKind::Real}));
    row[4].text = "Caroline";
    EXPECT_EQ(s->update(row), kStoreOk) << s->lastError();
    auto rows = v.rows("CODE");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][0], "C30");
    EXPECT_EQ(rows[1][2], "2.5"); // left as the other tool stored it
    EXPECT_EQ(rows[1][4], "Caroline");
}

// The successful fsync and fdatasync calls of the helper program inserting
// `count` records into an existing data file; -1 when it could not be traced.
int syncsWhileInserting(const std::string& dir, const char* sync, int count) {
    std::string trace = dir + "/trace";
    std::string env = sync ? std::string("ZKT_SYNC=") + sync : "-u ZKT_SYNC";
    // LeakSanitizer cannot work under a tracer.
    std::string command = "env -u ZKT_DATABASE " + env + " ASAN_OPTIONS=detect_leaks=0 " +
                          "strace -f -qq -o " + trace + " -e trace=fsync,fdatasync " +
                          ZKT_STORE_HELPER + " insert " + dir + " SYNCED 0 " +
                          std::to_string(count) + " >/dev/null";
    if (std::system(command.c_str()) != 0) return -1;
    std::ifstream in(trace);
    int syncs = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("sync(") != std::string::npos && line.size() > 3 &&
            line.compare(line.size() - 3, 3, "= 0") == 0)
            ++syncs;
    return syncs;
}

struct SyncCase {
    const char* name;
    const char* value; // null: not set
    bool everyInsert;
};

const SyncCase kSyncCases[] = {
    {"Unset", nullptr, true},
    {"Full", "full", true},
    {"Empty", "", true},
    {"Normal", "normal", false},
};

void PrintTo(const SyncCase& c, std::ostream* os) {
    *os << c.name;
}

class SyncSetting : public SqliteFile, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(SyncSetting, SyncsEachInsertUnlessRelaxed) {
    { ASSERT_TRUE(open(counters("SYNCED"))); }
    const int inserts = 20;
    int syncs = syncsWhileInserting(dir(), GetParam().value, inserts);
    ASSERT_GE(syncs, 0) << "the helper could not run under strace (scripts/deps installs it)";
    if (GetParam().everyInsert)
        EXPECT_GE(syncs, inserts);
    else
        EXPECT_LT(syncs, inserts);
    SqliteView v(file("SYNCED"), "SYNCED");
    EXPECT_EQ(v.rows("KEYNUM").size(), static_cast<size_t>(inserts));
}

INSTANTIATE_TEST_SUITE_P(Values, SyncSetting, ::testing::ValuesIn(kSyncCases),
                         [](const ::testing::TestParamInfo<SyncCase>& i) { return i.param.name; });

struct SettingCase {
    const char* variable;
    const char* value;
    bool accepted;
};

const SettingCase kSettingCases[] = {
    {"ZKT_SYNC", "full", true},
    {"ZKT_SYNC", "normal", true},
    {"ZKT_SYNC", "off", false},
    {"ZKT_SYNC", "FULL", false},
    {"ZKT_SYNC", "normal ", false},
    {"ZKT_BUSY_TIMEOUT", "", true},
    {"ZKT_BUSY_TIMEOUT", "0", true},
    {"ZKT_BUSY_TIMEOUT", "250", true},
    {"ZKT_BUSY_TIMEOUT", "86400000", true},
    {"ZKT_BUSY_TIMEOUT", "86400001", false},
    {"ZKT_BUSY_TIMEOUT", "99999999999999999999", false},
    {"ZKT_BUSY_TIMEOUT", "-5", false},
    {"ZKT_BUSY_TIMEOUT", "2s", false},
    {"ZKT_BUSY_TIMEOUT", "soon", false},
};

void PrintTo(const SettingCase& c, std::ostream* os) {
    *os << c.variable << "=\"" << c.value << "\"";
}

class Setting : public SqliteFile, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(Setting, WrongValuesAreRefusedAtOpen) {
    ScopedEnv set(GetParam().variable, GetParam().value);
    std::string error;
    auto s = open(counters("SET"), error);
    EXPECT_EQ(static_cast<bool>(s), GetParam().accepted) << error;
    if (GetParam().accepted) return;
    EXPECT_NE(error.find("data file SET (" + file("SET") + "): " + GetParam().variable),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(std::string("\"") + GetParam().value + "\""), std::string::npos) << error;
    EXPECT_FALSE(std::ifstream(file("SET")).good()); // nothing was made
}

INSTANTIATE_TEST_SUITE_P(Values, Setting, ::testing::ValuesIn(kSettingCases),
                         [](const ::testing::TestParamInfo<SettingCase>& i) {
                             std::string name =
                                 std::string(i.param.variable) + "_" + std::to_string(i.index);
                             return name;
                         });

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Another program holds the write lock while the design gained an index:
// the open, which must change the file, gives up after the busy timeout
// with a message, and opens once the lock is gone.
TEST_F(SqliteFile, OpenGivesUpAfterTheBusyTimeout) {
    { ASSERT_TRUE(open(counters("LOCKED"))); }
    SqliteView holder(file("LOCKED"), "LOCKED");
    ASSERT_TRUE(holder.holdLock());
    ScopedEnv wait("ZKT_BUSY_TIMEOUT", "200");
    auto start = std::chrono::steady_clock::now();
    std::string error;
    StoreSchema more = counters("LOCKED");
    more.indexes.push_back(indexDef("BYWHO", {1}));
    auto s = open(more, error);
    EXPECT_LT(secondsSince(start), 4.0);
    EXPECT_FALSE(s);
    EXPECT_NE(error.find("data file LOCKED (" + file("LOCKED") +
                         "): locked by another program for too long"),
              std::string::npos)
        << error;
    holder.release();
    EXPECT_TRUE(open(more));
}

TEST_F(SqliteFile, BeginGivesUpAfterTheBusyTimeout) {
    ScopedEnv wait("ZKT_BUSY_TIMEOUT", "200");
    auto s = open(counters("LOCKED"));
    ASSERT_TRUE(s);
    SqliteView holder(file("LOCKED"), "LOCKED");
    ASSERT_TRUE(holder.holdLock());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(s->begin(), kStoreBusy);
    EXPECT_LT(secondsSince(start), 4.0);
    EXPECT_NE(s->lastError().find("locked by another program for too long"), std::string::npos)
        << s->lastError();
    holder.release();
    ASSERT_EQ(s->begin(), kStoreOk) << s->lastError();
    insertAll(*s, {counter(1, "in", 0)});
    EXPECT_EQ(s->commit(), kStoreOk) << s->lastError();
}

} // namespace

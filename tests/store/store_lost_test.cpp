// Store on a server: lost answers report the truth, and a server that stops answering ends in time.
#include "tests/store/store_children.h"
#include "tests/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace storetest;

namespace {

// The value of `key` in a key=value connection string.
std::string keyValue(const std::string& conninfo, const std::string& key) {
    size_t at = conninfo.find(key + "=");
    if (at == std::string::npos) return "";
    at += key.size() + 1;
    return conninfo.substr(at, conninfo.find(' ', at) - at);
}

// The test server's connection string with another socket directory.
std::string withHost(const std::string& conninfo, const std::string& host) {
    std::string old = "host=" + keyValue(conninfo, "host");
    std::string out = conninfo;
    return out.replace(out.find(old), old.size(), "host=" + host);
}

// An environment variable set for a scope.
struct EnvSetting {
    std::string name;
    EnvSetting(const std::string& n, const std::string& value) : name(n) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~EnvSetting() { unsetenv(name.c_str()); }
};

// The proxy between a store and the test server, failing one statement.
struct Proxy {
    Child child;
    Proxy(const std::string& dir, const std::string& mode, const std::string& kind, int nth) {
        std::string server = keyValue(serverConninfo(), "host") + "/.s.PGSQL.5432";
        child = startProgram(ZKT_PG_PROXY, {dir, server, mode, kind, std::to_string(nth)}, "");
        std::string line;
        if (!child.line(line) || line != "ready") throw std::runtime_error("no proxy");
    }
    ~Proxy() { child.stop(); }
};

std::unique_ptr<Store> openWith(const std::string& database, const std::string& dir,
                                const StoreSchema& schema) {
    std::string error;
    if (storeConfigure(database.c_str(), error)) throw std::runtime_error(error);
    auto store = storeOpen(dir + "/" + schema.table, schema, error);
    if (!store) throw std::runtime_error("cannot open: " + error);
    return store;
}

const std::vector<StoreRow> kFour = {
    customer("C30", 40, 1250, 20240131, "Carol"), customer("A10", 25, -500, 0, "Alice"),
    customer("D40", 25, 0, 19991231, "Dave"), customer("B20", 61, 99999, 20000229, "Bob")};

// What a case gets: a store straight to the server holding the four
// customers, or none, and one through the proxy; a view of the table.
struct Lost {
    std::string table;
    std::unique_ptr<Store> direct, proxied;
    std::unique_ptr<RawView> view;

    // CODE and NAME of every stored record, in code order.
    std::vector<std::string> stored() {
        std::vector<std::string> out;
        for (auto& r : view->rows("CODE")) out.push_back(r[0] + " " + r[4]);
        return out;
    }
    // The proxied store on the record with `code`, read into `row`.
    void onRecord(const std::string& code, StoreRow& row) {
        ASSERT_EQ(proxied->useIndex(0), kStoreOk);
        ASSERT_EQ(proxied->find({StoreValue{0, code}}, row), kStoreOk) << proxied->lastError();
    }
    void setUp() {
        for (const StoreRow& r : kFour) ASSERT_EQ(direct->insert(r), kStoreOk);
    }
};

const std::vector<std::string> kFourStored = {"A10 Alice", "B20 Bob", "C30 Carol", "D40 Dave"};

void insertAnswerLost(Lost& l) {
    ASSERT_EQ(l.proxied->insert(kFour[0]), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(l.stored(), (std::vector<std::string>{"C30 Carol"}));
    StoreRow row;
    ASSERT_EQ(l.proxied->current(row), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(row, kFour[0]);
    ASSERT_EQ(l.proxied->insert(kFour[1]), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(l.stored(), (std::vector<std::string>{"A10 Alice", "C30 Carol"}));
}

void insertRequestLost(Lost& l) {
    EXPECT_EQ(l.proxied->insert(kFour[0]), kStoreLost);
    EXPECT_NE(l.proxied->lastError().find("the connection was lost; nothing was written"),
              std::string::npos)
        << l.proxied->lastError();
    EXPECT_TRUE(l.stored().empty());
    ASSERT_EQ(l.proxied->insert(kFour[0]), kStoreOk) << l.proxied->lastError(); // the retry
    EXPECT_EQ(l.stored(), (std::vector<std::string>{"C30 Carol"}));
}

void amendAnswerLost(Lost& l) {
    l.setUp();
    StoreRow row;
    l.onRecord("B20", row);
    row[4].text = "Bobby";
    ASSERT_EQ(l.proxied->update(row), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(l.stored()[1], "B20 Bobby");
    row[4].text = "Robert"; // the version read back is the one written
    ASSERT_EQ(l.proxied->update(row), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(l.stored()[1], "B20 Robert");
}

void amendRequestLost(Lost& l) {
    l.setUp();
    StoreRow row;
    l.onRecord("B20", row);
    row[4].text = "Bobby";
    EXPECT_EQ(l.proxied->update(row), kStoreLost);
    EXPECT_NE(l.proxied->lastError().find("nothing was written"), std::string::npos)
        << l.proxied->lastError();
    EXPECT_EQ(l.stored(), kFourStored);
    ASSERT_EQ(l.proxied->update(row), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(l.stored()[1], "B20 Bobby");
}

void deleteAnswerLost(Lost& l) {
    l.setUp();
    StoreRow row;
    l.onRecord("B20", row);
    ASSERT_EQ(l.proxied->remove(), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(l.stored(), (std::vector<std::string>{"A10 Alice", "C30 Carol", "D40 Dave"}));
    ASSERT_EQ(l.proxied->next(row), kStoreOk); // between its neighbours, as after an answer
    EXPECT_EQ(row[0].text, "C30");
}

void deleteRequestLost(Lost& l) {
    l.setUp();
    StoreRow row;
    l.onRecord("B20", row);
    EXPECT_EQ(l.proxied->remove(), kStoreLost);
    EXPECT_NE(l.proxied->lastError().find("nothing was written"), std::string::npos)
        << l.proxied->lastError();
    EXPECT_EQ(l.stored(), kFourStored);
    ASSERT_EQ(l.proxied->remove(), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(l.stored(), (std::vector<std::string>{"A10 Alice", "C30 Carol", "D40 Dave"}));
}

// Inside a transaction nothing is settled or retried: the server undid it.
void transactionWriteLost(Lost& l) {
    ASSERT_EQ(l.proxied->begin(), kStoreOk);
    ASSERT_EQ(l.proxied->insert(kFour[1]), kStoreOk); // the first insert passes
    EXPECT_EQ(l.proxied->insert(kFour[0]), kStoreLost);
    EXPECT_NE(l.proxied->lastError().find("nothing was committed"), std::string::npos)
        << l.proxied->lastError();
    EXPECT_EQ(l.proxied->insert(kFour[2]), kStoreLost);
    EXPECT_EQ(l.proxied->commit(), kStoreLost);
    EXPECT_TRUE(l.stored().empty());
    ASSERT_EQ(l.proxied->insert(kFour[2]), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(l.stored(), (std::vector<std::string>{"D40 Dave"}));
}

// A transaction that inserts, deletes what it inserted, and amends.
void transactionWrites(Lost& l) {
    l.setUp();
    ASSERT_EQ(l.proxied->begin(), kStoreOk);
    ASSERT_EQ(l.proxied->insert(customer("E50", 1, 0, 0, "Eve")), kStoreOk);
    ASSERT_EQ(l.proxied->remove(), kStoreOk);
    ASSERT_EQ(l.proxied->insert(customer("F60", 1, 0, 0, "Fay")), kStoreOk);
    StoreRow row;
    l.onRecord("B20", row);
    row[4].text = "Bobby";
    ASSERT_EQ(l.proxied->update(row), kStoreOk) << l.proxied->lastError();
}

void commitAnswerLost(Lost& l) {
    transactionWrites(l);
    ASSERT_EQ(l.proxied->commit(), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(l.stored(), (std::vector<std::string>{"A10 Alice", "B20 Bobby", "C30 Carol",
                                                    "D40 Dave", "F60 Fay"}));
}

void commitRequestLost(Lost& l) {
    transactionWrites(l);
    EXPECT_EQ(l.proxied->commit(), kStoreLost);
    EXPECT_NE(l.proxied->lastError().find("nothing was written"), std::string::npos)
        << l.proxied->lastError();
    EXPECT_EQ(l.stored(), kFourStored);
}

// The record made, but the server cannot be asked whether: no promise either way.
void insertAnswerCut(Lost& l) {
    EXPECT_EQ(l.proxied->insert(kFour[0]), kStoreLost);
    EXPECT_NE(l.proxied->lastError().find("check before retrying"), std::string::npos)
        << l.proxied->lastError();
    EXPECT_EQ(l.stored(), (std::vector<std::string>{"C30 Carol"}));
}

// A bulk insert in a transaction, before its commit.
void bulkWrites(Lost& l) {
    ASSERT_EQ(l.proxied->begin(), kStoreOk) << l.proxied->lastError();
    long long refused = 0;
    for (size_t k = 0; k < kFour.size(); ++k)
        ASSERT_EQ(l.proxied->bulkInsert(kFour[k], k + 1, refused), kStoreOk)
            << l.proxied->lastError();
    ASSERT_EQ(l.proxied->bulkEnd(refused), kStoreOk) << l.proxied->lastError();
}

void bulkCommitAnswerLost(Lost& l) {
    bulkWrites(l);
    ASSERT_EQ(l.proxied->commit(), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(l.stored(), kFourStored);
}

void bulkCommitRequestLost(Lost& l) {
    bulkWrites(l);
    EXPECT_EQ(l.proxied->commit(), kStoreLost);
    EXPECT_NE(l.proxied->lastError().find("nothing was written"), std::string::npos)
        << l.proxied->lastError();
    EXPECT_TRUE(l.stored().empty());
}

// The stream cut before its records went in: nothing, and a new try works.
void bulkCopyLost(Lost& l) {
    ASSERT_EQ(l.proxied->begin(), kStoreOk);
    long long refused = 0;
    EXPECT_EQ(l.proxied->bulkInsert(kFour[0], 1, refused), kStoreLost);
    EXPECT_NE(l.proxied->lastError().find("nothing was committed"), std::string::npos)
        << l.proxied->lastError();
    EXPECT_EQ(l.proxied->bulkEnd(refused), kStoreOk);
    EXPECT_EQ(l.proxied->commit(), kStoreLost);
    EXPECT_TRUE(l.stored().empty());
    bulkWrites(l);
    ASSERT_EQ(l.proxied->commit(), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(l.stored(), kFourStored);
}

// A load past its first part, whose later parts go straight into the table:
// the first of those cut before its records went in.
void straightCopyLost(Lost& l) {
    ASSERT_EQ(l.proxied->begin(), kStoreOk);
    long long refused = 0;
    int rc = kStoreOk, n = 0;
    for (; n < 10100 && rc == kStoreOk; ++n) {
        char code[8];
        std::snprintf(code, sizeof code, "K%05d", n);
        rc = l.proxied->bulkInsert(customer(code, 1, n, 0, "n"), n + 1, refused);
    }
    EXPECT_EQ(rc, kStoreLost);
    EXPECT_EQ(n, 10001);
    EXPECT_NE(l.proxied->lastError().find("nothing was committed"), std::string::npos)
        << l.proxied->lastError();
    EXPECT_EQ(l.proxied->commit(), kStoreLost);
    EXPECT_TRUE(l.stored().empty());
    bulkWrites(l);
    ASSERT_EQ(l.proxied->commit(), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(l.stored(), kFourStored);
}

struct LostCase {
    const char* name;
    const char* mode; // what the proxy does to the statement: see pg_proxy.cpp
    const char* kind;
    int nth;
    std::function<void(Lost&)> run;
};

// The proxied store's opening commits once, so a commit of a case is the second.
const LostCase kLostCases[] = {
    {"InsertAnswerLost", "answer", "insert", 1, insertAnswerLost},
    {"InsertRequestLost", "request", "insert", 1, insertRequestLost},
    // The write went through, the token that commits with it did not.
    {"InsertTokenLost", "request", "written_insert", 1, insertRequestLost},
    {"AmendTokenLost", "request", "written", 1, amendRequestLost},
    {"DeleteTokenLost", "request", "written", 1, deleteRequestLost},
    {"AmendAnswerLost", "answer", "update", 1, amendAnswerLost},
    {"AmendRequestLost", "request", "update", 1, amendRequestLost},
    {"DeleteAnswerLost", "answer", "delete", 1, deleteAnswerLost},
    {"DeleteRequestLost", "request", "delete", 1, deleteRequestLost},
    {"TransactionWriteLost", "answer", "insert", 2, transactionWriteLost},
    {"CommitAnswerLost", "answer", "COMMIT", 2, commitAnswerLost},
    {"CommitRequestLost", "request", "COMMIT", 2, commitRequestLost},
    {"InsertAnswerCut", "cut", "insert", 1, insertAnswerCut},
    {"BulkCommitAnswerLost", "answer", "COMMIT", 2, bulkCommitAnswerLost},
    {"BulkCommitRequestLost", "request", "COMMIT", 2, bulkCommitRequestLost},
    {"BulkCopyLost", "request", "COPY pg_temp.zkt_bulk FROM STDIN", 1, bulkCopyLost},
    {"StraightCopyLost", "request",
     "SAVEPOINT zkt_straight;COPY \"LStraightCopyLost\"(\"CODE\",\"AGE\",\"BAL\",\"DUE\","
     "\"NAME\") FROM STDIN",
     1, straightCopyLost},
};

void PrintTo(const LostCase& c, std::ostream* os) {
    *os << c.name;
}

class LostAnswer : public InTempDir, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostAnswer, OutcomeIsWhatTheTableHolds) {
    if (serverConninfo().empty()) GTEST_SKIP() << "no PostgreSQL test server: run through ctest";
    const LostCase& c = GetParam();
    Backend pg{"Postgres", true};
    Lost l{std::string("L") + c.name, nullptr, nullptr, nullptr};
    pg.drop(l.table);
    Proxy proxy(dir(), c.mode, c.kind, c.nth);
    l.direct = openWith(serverConninfo(), dir(), customers(l.table));
    l.proxied = openWith(withHost(serverConninfo(), dir()), dir(), customers(l.table));
    l.view = pg.view(dir(), l.table);
    c.run(l);
    l.proxied.reset();
    l.direct.reset();
    pg.drop(l.table);
}

INSTANTIATE_TEST_SUITE_P(Cases, LostAnswer, ::testing::ValuesIn(kLostCases),
                         [](const ::testing::TestParamInfo<LostCase>& i) { return i.param.name; });

class ServerSilence : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        if (serverConninfo().empty()) GTEST_SKIP() << "no PostgreSQL test server: run ctest";
        table_ = std::string("S") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        pg_.drop(table_);
    }
    void TearDown() override {
        if (!table_.empty()) pg_.drop(table_);
        InTempDir::TearDown();
    }
    Backend pg_{"Postgres", true};
    std::string table_;
    EnvSetting timeout_{"ZKT_PG_TIMEOUT", "1"};
};

// A server process stopped for the length of a scope.
struct Stopped {
    int pid;
    explicit Stopped(int p) : pid(p) { kill(pid, SIGSTOP); }
    ~Stopped() { kill(pid, SIGCONT); }
};

// The server process of the newest connection named `name` (an older one
// may not have ended yet).
int backendOf(RawView& view, const std::string& name) {
    auto rows = dynamic_cast<PgView&>(view).query(
        "SELECT pid FROM pg_stat_activity WHERE application_name = $1 "
        "ORDER BY backend_start DESC LIMIT 1",
        name);
    return rows.size() == 1 ? std::atoi(rows[0][0].c_str()) : 0;
}

// A stopped server process ends a read and an insert alike, each in its own
// test so that the two waits run side by side.
TEST_F(ServerSilence, StoppedServerProcessEndsARead) {
    std::string name = "zkt_silence_" + std::to_string(getpid());
    auto s = openWith(serverConninfo() + " application_name=" + name, dir(), customers(table_));
    auto view = pg_.view(dir(), table_);
    for (const StoreRow& r : kFour) ASSERT_EQ(s->insert(r), kStoreOk);
    StoreRow row;
    s->rewind();
    {
        int pid = backendOf(*view, name);
        ASSERT_GT(pid, 0);
        Stopped stopped(pid);
        EXPECT_EQ(s->next(row), kStoreLost);
        EXPECT_NE(s->lastError().find("did not answer"), std::string::npos) << s->lastError();
    }
    ASSERT_EQ(s->next(row), kStoreOk) << s->lastError(); // connected again
}

TEST_F(ServerSilence, StoppedServerProcessEndsAnInsert) {
    std::string name = "zkt_silence_" + std::to_string(getpid());
    auto s = openWith(serverConninfo() + " application_name=" + name, dir(), customers(table_));
    auto view = pg_.view(dir(), table_);
    for (const StoreRow& r : kFour) ASSERT_EQ(s->insert(r), kStoreOk);
    {
        int pid = backendOf(*view, name);
        ASSERT_GT(pid, 0);
        Stopped stopped(pid);
        // The insert is sent whole at once; while the session that has it
        // cannot be ended, whether it will commit cannot be told.
        EXPECT_EQ(s->insert(customer("E50", 1, 0, 0, "")), kStoreLost);
        EXPECT_NE(s->lastError().find("check before retrying"), std::string::npos)
            << s->lastError();
    }
    ASSERT_EQ(s->insert(customer("F60", 1, 0, 0, "")), kStoreOk) << s->lastError();
}

// The round trips the proxy counted so far.
long long roundTrips(const std::string& dir) {
    std::ifstream in(dir + "/round-trips");
    long long n = 0;
    in >> n;
    return n;
}

// A find and each single write outside a transaction take one round trip,
// also the first of its kind on a fresh connection, and the second.
TEST_F(ServerSilence, FindsAndSingleWritesTakeOneRoundTripEach) {
    Proxy proxy(dir(), "request", "no such statement", 1);
    auto s = openWith(withHost(serverConninfo(), dir()), dir(), customers(table_));
    struct Step {
        const char* what;
        std::function<int()> run;
    };
    StoreRow row;
    const Step steps[] = {
        {"insert", [&] { return s->insert(kFour[0]); }},
        {"second insert", [&] { return s->insert(kFour[1]); }},
        {"find",
         [&] {
             return s->useIndex(0) ? -1 : s->find({StoreValue{0, "C30"}}, row);
         }},
        {"amend", [&] { return row[4].text = "Caroline", s->update(row); }},
        {"second amend", [&] { return row[4].text = "Carrie", s->update(row); }},
        {"delete", [&] { return s->remove(); }},
    };
    for (const Step& step : steps) {
        long long before = roundTrips(dir());
        ASSERT_EQ(step.run(), kStoreOk) << step.what << ": " << s->lastError();
        EXPECT_EQ(roundTrips(dir()) - before, 1) << step.what;
    }
    EXPECT_EQ(pg_.view(dir(), table_)->rows("CODE").size(), 1u);
}

// Each write outside a transaction leaves a token in the store's own table,
// committed with it, and deletes the one of the write before; tokens older
// than a day go when a data file is opened. The data file itself holds only
// its records.
TEST_F(ServerSilence, TokensOfWritesAreKeptApartAndCleared) {
    auto s = openWith(serverConninfo(), dir(), customers(table_));
    auto view = pg_.view(dir(), table_);
    auto& pg = dynamic_cast<PgView&>(*view);
    auto tokensOf = [&](const std::string& code) {
        return pg.query("SELECT count(*) FROM _zkt_writes WHERE xmin = (SELECT xmin FROM " +
                            pg.name(table_) + " WHERE \"CODE\" = $1)",
                        code)[0][0];
    };
    ASSERT_EQ(s->insert(kFour[0]), kStoreOk) << s->lastError();
    EXPECT_EQ(tokensOf("C30"), "1");
    ASSERT_EQ(s->insert(kFour[1]), kStoreOk) << s->lastError();
    EXPECT_EQ(tokensOf("C30"), "0");
    EXPECT_EQ(tokensOf("A10"), "1");
    EXPECT_EQ(view->rows("CODE").size(), 2u);
    std::vector<std::string> columns;
    for (auto& c : view->columns()) columns.push_back(c.first);
    EXPECT_EQ(std::count(columns.begin(), columns.end(), "token"), 0);
    ASSERT_TRUE(
        view->exec("INSERT INTO _zkt_writes(token, made) VALUES "
                   "('00000000-0000-0000-0000-0000000000a1', now() - interval '25 hours'), "
                   "('00000000-0000-0000-0000-0000000000a2', now() - interval '23 hours')"));
    auto again = openWith(serverConninfo(), dir(), customers(table_));
    EXPECT_EQ(pg.query("SELECT right(token::text, 2) FROM _zkt_writes WHERE token::text LIKE "
                       "'00000000-0000-0000-0000-0000000000a%' ORDER BY 1",
                       ""),
              (std::vector<std::vector<std::string>>{{"a2"}}));
    view->exec("DELETE FROM _zkt_writes WHERE token = '00000000-0000-0000-0000-0000000000a2'");
}

// A connection that stays open but carries no answer, as over a cut network.
TEST_F(ServerSilence, HeldAnswerEndsAndIsSettled) {
    Proxy proxy(dir(), "hold", "insert", 1);
    auto s = openWith(withHost(serverConninfo(), dir()), dir(), customers(table_));
    ASSERT_EQ(s->insert(kFour[0]), kStoreOk) << s->lastError();
    EXPECT_EQ(pg_.view(dir(), table_)->rows("CODE").size(), 1u);
}

// Another program that, while a write waits for its answer, changes the
// record as soon as the write shows: `sql` (with {T} for the table) is
// run until it returns a row.
struct MeanwhileChange {
    std::thread thread;
    bool changed = false;
    MeanwhileChange(const std::string& table, std::string sql) {
        thread = std::thread([this, table, sql]() mutable {
            PgView view(serverConninfo(), table);
            sql.replace(sql.find("{T}"), 3, view.name(table));
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!changed && std::chrono::steady_clock::now() < end) {
                changed = view.query(sql, "").size() == 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~MeanwhileChange() { join(); }
    void join() {
        if (thread.joinable()) thread.join();
    }
};

struct ChangedCase {
    const char* name;
    const char* kind; // the statement whose answer is held
    int nth;
    const char* meanwhile;
    std::function<void(Lost&, MeanwhileChange&)> run;
};

// Another program amends the new record (and leaves a write token of its
// own, as earlier versions of the library do) or deletes it: the insert was
// made all the same, and a retry would make a second one.
void insertAmendedMeanwhile(Lost& l, MeanwhileChange& other) {
    ASSERT_EQ(l.proxied->insert(kFour[0]), kStoreOk) << l.proxied->lastError();
    other.join();
    ASSERT_TRUE(other.changed);
    EXPECT_EQ(l.stored(), (std::vector<std::string>{"C30 Changed"}));
    StoreRow row;
    ASSERT_EQ(l.proxied->current(row), kStoreOk) << l.proxied->lastError();
    EXPECT_EQ(row[4].text, "Changed");
}

void insertDeletedMeanwhile(Lost& l, MeanwhileChange& other) {
    ASSERT_EQ(l.proxied->insert(kFour[0]), kStoreOk) << l.proxied->lastError();
    other.join();
    ASSERT_TRUE(other.changed);
    EXPECT_TRUE(l.stored().empty());
    StoreRow row;
    EXPECT_EQ(l.proxied->current(row), kStoreChanged);
}

// The amend was made; the other program's change after it is not overwritten.
void amendAmendedMeanwhile(Lost& l, MeanwhileChange& other) {
    l.setUp();
    StoreRow row;
    l.onRecord("B20", row);
    row[4].text = "Bobby";
    ASSERT_EQ(l.proxied->update(row), kStoreOk) << l.proxied->lastError();
    other.join();
    ASSERT_TRUE(other.changed);
    row[4].text = "Robert";
    EXPECT_EQ(l.proxied->update(row), kStoreChanged);
    EXPECT_EQ(l.stored()[1], "B20 Changed");
}

// The last write of the transaction is the one another program changes.
void commitAmendedMeanwhile(Lost& l, MeanwhileChange& other) {
    transactionWrites(l);
    ASSERT_EQ(l.proxied->commit(), kStoreOk) << l.proxied->lastError();
    other.join();
    ASSERT_TRUE(other.changed);
    EXPECT_EQ(l.stored(), (std::vector<std::string>{"A10 Alice", "B20 Changed", "C30 Carol",
                                                    "D40 Dave", "F60 Fay"}));
}

const char* const kAmendC30 = "UPDATE {T} SET \"NAME\" = 'Changed', \"_zkt_token\" = 1 "
                              "WHERE \"CODE\" = 'C30' RETURNING 1";
const char* const kAmendBobby = "UPDATE {T} SET \"NAME\" = 'Changed', \"_zkt_token\" = 1 "
                                "WHERE \"NAME\" = 'Bobby' RETURNING 1";

const ChangedCase kChangedCases[] = {
    {"InsertAmended", "insert", 1, kAmendC30, insertAmendedMeanwhile},
    {"InsertDeleted", "insert", 1, "DELETE FROM {T} WHERE \"CODE\" = 'C30' RETURNING 1",
     insertDeletedMeanwhile},
    {"AmendAmended", "update", 1, kAmendBobby, amendAmendedMeanwhile},
    {"CommitAmended", "COMMIT", 2, kAmendBobby, commitAmendedMeanwhile},
};

void PrintTo(const ChangedCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangedDuringTheWait : public InTempDir, public ::testing::WithParamInterface<ChangedCase> {};

// The answer of a write is held until the store gives up on it; meanwhile
// another program changes what the write wrote. The store still reports the
// write as made.
TEST_P(ChangedDuringTheWait, TheWriteIsReportedAsMade) {
    if (serverConninfo().empty()) GTEST_SKIP() << "no PostgreSQL test server: run through ctest";
    const ChangedCase& c = GetParam();
    EnvSetting timeout("ZKT_PG_TIMEOUT", "1");
    Backend pg{"Postgres", true};
    Lost l{std::string("W") + c.name, nullptr, nullptr, nullptr};
    pg.drop(l.table);
    Proxy proxy(dir(), "hold", c.kind, c.nth);
    l.direct = openWith(serverConninfo(), dir(), customers(l.table));
    l.proxied = openWith(withHost(serverConninfo(), dir()), dir(), customers(l.table));
    l.view = pg.view(dir(), l.table);
    {
        MeanwhileChange other(l.table, c.meanwhile);
        c.run(l, other);
    }
    l.proxied.reset();
    l.direct.reset();
    pg.drop(l.table);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedDuringTheWait, ::testing::ValuesIn(kChangedCases),
                         [](const ::testing::TestParamInfo<ChangedCase>& i) {
                             return i.param.name;
                         });

// The page asked for while the one before is served gets no answer: the
// step that wants it is told, and the next one goes on from the record it
// was on, each record read once.
TEST_F(ServerSilence, ALostPageAskedForEarlyIsToldAndTheScanGoesOn) {
    // Pages of 1 (a look-up of its own), 8 and 64; the third page look-up is the early one.
    Proxy proxy(dir(), "request", "page2_1", 3);
    auto direct = openWith(serverConninfo(), dir(), customers(table_));
    ASSERT_EQ(direct->begin(), kStoreOk);
    char code[8];
    for (int k = 0; k < 400; ++k) {
        std::snprintf(code, sizeof code, "K%03d", k);
        ASSERT_EQ(direct->insert(customer(code, 1, k, 0, "n")), kStoreOk);
    }
    ASSERT_EQ(direct->commit(), kStoreOk);
    auto s = openWith(withHost(serverConninfo(), dir()), dir(), customers(table_));
    ASSERT_EQ(s->useIndex(0), kStoreOk);
    StoreRow row;
    std::vector<long long> seen;
    for (int k = 0; k < 73; ++k) {
        ASSERT_EQ(s->next(row), kStoreOk) << k << s->lastError();
        seen.push_back(row[2].number);
    }
    EXPECT_EQ(s->next(row), kStoreLost);
    EXPECT_NE(s->lastError().find("the connection was lost"), std::string::npos) << s->lastError();
    while (s->next(row) == kStoreOk) seen.push_back(row[2].number);
    ASSERT_EQ(seen.size(), 400u);
    for (int k = 0; k < 400; ++k) ASSERT_EQ(seen[k], k);
}

// The message of a lost read fits the message row with the data file's name.
TEST_F(ServerSilence, LostReadMessageIsShort) {
    Proxy proxy(dir(), "request", "look4_1", 1);
    StoreSchema schema = customers(table_);
    schema.dataName = "PART";
    auto s = openWith(withHost(serverConninfo(), dir()), dir(), schema);
    ASSERT_EQ(s->useIndex(0), kStoreOk);
    StoreRow row;
    EXPECT_EQ(s->find({StoreValue{0, "A"}}, row), kStoreLost);
    EXPECT_EQ(s->lastError(), "data file PART: the connection was lost; try again");
    EXPECT_LE((s->lastError() + " - press a key").size(), 80u);
    EXPECT_EQ(s->find({StoreValue{0, "A"}}, row), kStoreNoSuchRecord) << s->lastError();
}

} // namespace

// Fills the server's data file with `n` customers in one transaction,
// enough that their rows fill the socket between the server and us.
void fillCustomers(Store& s, int n) {
    ASSERT_EQ(s.begin(), kStoreOk) << s.lastError();
    long long refused = 0;
    for (int k = 0; k < n; ++k) {
        std::string code = std::to_string(100000 + k);
        ASSERT_EQ(
            s.bulkInsert(customer(code, k % 100, k, 20240101, "Customer " + code), k + 1, refused),
            kStoreOk)
            << s.lastError();
    }
    ASSERT_EQ(s.bulkEnd(refused), kStoreOk) << s.lastError();
    ASSERT_EQ(s.commit(), kStoreOk) << s.lastError();
}

StoreScan scanOfCodes() {
    StoreScan ask;
    ask.index = 0;
    return ask;
}

// A scan read slower than the session's time limit for one statement (a
// second here) still hands over every record: the limit is lifted while
// its rows come, each wait for them bounded as any answer.
TEST_F(ServerSilence, ASlowScanOutlastsTheTimeLimitOfAStatement) {
    auto s = openWith(serverConninfo(), dir(), customers(table_));
    fillCustomers(*s, 30000);
    long long taken = 0;
    auto slow = [&](const StoreListed&) {
        if (++taken == 1) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return true;
    };
    EXPECT_EQ(s->scan(scanOfCodes(), slow), kStoreOk) << s->lastError();
    EXPECT_EQ(taken, 30000);
    StoreRow row;
    ASSERT_EQ(s->useIndex(0), kStoreOk);
    ASSERT_EQ(s->find({customer("130000", 0, 0, 0, "")[0]}, row), kStoreNoSuchRecord)
        << s->lastError();
}

// A scan stopped early: outside a transaction its connection is given up
// and the next operation connects again; in one, the rest is read and
// dropped, and the transaction goes on.
TEST_F(ServerSilence, AScanStoppedEarlyLeavesTheStoreAsItWas) {
    auto s = openWith(serverConninfo(), dir(), customers(table_));
    fillCustomers(*s, 30000);
    long long taken = 0;
    auto ten = [&](const StoreListed&) { return ++taken < 10; };
    EXPECT_EQ(s->scan(scanOfCodes(), ten), kStoreOk) << s->lastError();
    EXPECT_EQ(taken, 10);
    StoreRow row;
    ASSERT_EQ(s->useIndex(0), kStoreOk);
    ASSERT_EQ(s->find({customer("100005", 0, 0, 0, "")[0]}, row), kStoreOk) << s->lastError();
    ASSERT_EQ(s->begin(), kStoreOk) << s->lastError();
    taken = 0;
    EXPECT_EQ(s->scan(scanOfCodes(), ten), kStoreOk) << s->lastError();
    EXPECT_EQ(taken, 10);
    ASSERT_EQ(s->insert(customer("A1", 1, 0, 0, "In the transaction")), kStoreOk) << s->lastError();
    ASSERT_EQ(s->commit(), kStoreOk) << s->lastError();
    ASSERT_EQ(s->find({customer("A1", 0, 0, 0, "")[0]}, row), kStoreOk) << s->lastError();
    EXPECT_EQ(row[4].text, "In the transaction");
}

// Benchmark of the record store: inserts, steps and finds, through the store and done directly.
//
//   store_bench DIR [CONNINFO]
// runs 200,000 inserts, next over every record and 100,000 finds by random
// keys in SQLite databases under DIR (through the store, and with the SQLite
// C API: same schema, WAL, one commit per insert, one indexed look-up per
// step), and with CONNINFO the same on that PostgreSQL server (through the
// store, and with libpq directly over the same connection string). The two
// sides take turns in chunks of 10,000 operations, so that both meet the
// same state of disk and server.
#include "runtime/store/store.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 200000;
constexpr int kFinds = 100000;
constexpr int kChunk = 10000;

// One way of doing the work.
class Side {
public:
    virtual ~Side() = default;
    virtual void insert(long long key) = 0;
    virtual void rewind() = 0;
    virtual bool next() = 0; // false after the last record
    virtual void find(long long key) = 0;
};

long residentKib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

[[noreturn]] void die(const std::string& text) {
    std::fprintf(stderr, "store_bench: %s\n", text.c_str());
    std::exit(1);
}

std::string nameOf(long long key) {
    return "Customer " + std::to_string(key);
}
long long amountOf(long long key) {
    return key % 1000 * 25;
}
long long dueOf(long long key) {
    return 20260101 + key % 28;
}

// ---------------------------------------------------------------------------
// Through the store
// ---------------------------------------------------------------------------

class StoreSide : public Side {
public:
    StoreSide(const std::string& path, const std::string& table) {
        StoreSchema s;
        s.table = table;
        s.dataName = table;
        s.fields = {{"KEYNUM", 'i', 4}, {"NAME", 's', 20}, {"AMOUNT", 'i', 4}, {"DUE", 'd', 4}};
        s.indexes = {{"BYKEY", {0}}};
        std::string error;
        store_ = storeOpen(path, s, error);
        if (!store_) die(error);
        store_->useIndex(0);
    }
    void insert(long long key) override {
        StoreRow r{StoreValue{key, ""}, StoreValue{0, nameOf(key)}, StoreValue{amountOf(key), ""},
                   StoreValue{dueOf(key), ""}};
        if (store_->insert(r) != kStoreOk) die(store_->lastError());
    }
    void rewind() override { store_->rewind(); }
    bool next() override { return store_->next(row_) == kStoreOk; }
    void find(long long key) override { store_->find({StoreValue{key, ""}}, row_); }

private:
    std::unique_ptr<Store> store_;
    StoreRow row_;
};

// ---------------------------------------------------------------------------
// SQLite directly
// ---------------------------------------------------------------------------

class SqliteSide : public Side {
public:
    explicit SqliteSide(const std::string& file) {
        sqlite3_open(file.c_str(), &db_);
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
             "CREATE TABLE T(KEYNUM INTEGER NOT NULL DEFAULT 0, NAME TEXT NOT NULL DEFAULT '',"
             "AMOUNT INTEGER NOT NULL DEFAULT 0, DUE INTEGER NOT NULL DEFAULT 0);"
             "CREATE INDEX BYKEY ON T(KEYNUM)");
        const std::string head = "SELECT rowid,KEYNUM,NAME,AMOUNT,DUE FROM T ";
        insert_ = prepare("INSERT INTO T(KEYNUM,NAME,AMOUNT,DUE) VALUES(?,?,?,?)");
        first_ = prepare(head + "ORDER BY KEYNUM,rowid LIMIT 1");
        after_ = prepare(head + "WHERE (KEYNUM,rowid)>(?,?) ORDER BY KEYNUM,rowid LIMIT 1");
        find_ = prepare(head + "WHERE KEYNUM>=? ORDER BY KEYNUM,rowid LIMIT 1");
    }
    ~SqliteSide() override {
        for (sqlite3_stmt* s : {insert_, first_, after_, find_}) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    void insert(long long key) override {
        std::string name = nameOf(key);
        sqlite3_bind_int64(insert_, 1, key);
        sqlite3_bind_text(insert_, 2, name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert_, 3, amountOf(key));
        sqlite3_bind_int64(insert_, 4, dueOf(key));
        if (sqlite3_step(insert_) != SQLITE_DONE) die(sqlite3_errmsg(db_));
        sqlite3_reset(insert_);
    }
    void rewind() override { onRecord_ = false; }
    bool next() override {
        if (!onRecord_) return onRecord_ = readOne(first_);
        sqlite3_bind_int64(after_, 1, key_);
        sqlite3_bind_int64(after_, 2, rowId_);
        return onRecord_ = readOne(after_);
    }
    void find(long long key) override {
        sqlite3_bind_int64(find_, 1, key);
        onRecord_ = readOne(find_);
    }

private:
    void exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            die(sqlite3_errmsg(db_));
    }
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        return s;
    }
    // Reads the one row of a look-up, as the store reads a record.
    bool readOne(sqlite3_stmt* s) {
        bool got = sqlite3_step(s) == SQLITE_ROW;
        if (got) {
            rowId_ = sqlite3_column_int64(s, 0);
            key_ = sqlite3_column_int64(s, 1);
            name_ = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            amount_ = sqlite3_column_int64(s, 3);
            due_ = sqlite3_column_int64(s, 4);
        }
        sqlite3_reset(s);
        return got;
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt *insert_, *first_, *after_, *find_;
    bool onRecord_ = false;
    long long key_ = 0, rowId_ = 0, amount_ = 0, due_ = 0;
    std::string name_;
};

// ---------------------------------------------------------------------------
// libpq directly
// ---------------------------------------------------------------------------

void ignoreNotice(void*, const char*) {}

class PgSide : public Side {
public:
    explicit PgSide(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK) die(PQerrorMessage(conn_));
        PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
        exec("DROP TABLE IF EXISTS \"DIRECT\"");
        exec("CREATE TABLE \"DIRECT\"(_zkt_row bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
             "_zkt_version bigint NOT NULL DEFAULT 1, \"KEYNUM\" integer NOT NULL DEFAULT 0,"
             "\"NAME\" text COLLATE \"C\" NOT NULL DEFAULT '', \"AMOUNT\" integer NOT NULL "
             "DEFAULT 0, \"DUE\" integer NOT NULL DEFAULT 0)");
        exec("CREATE INDEX \"DIRECT_BYKEY\" ON \"DIRECT\"(\"KEYNUM\", _zkt_row)");
        const std::string head = "SELECT _zkt_row,_zkt_version,\"KEYNUM\",\"NAME\",\"AMOUNT\","
                                 "\"DUE\" FROM \"DIRECT\" ";
        const std::string order = " ORDER BY \"KEYNUM\",_zkt_row LIMIT 1";
        prepare("ins", "INSERT INTO \"DIRECT\"(\"KEYNUM\",\"NAME\",\"AMOUNT\",\"DUE\") "
                       "VALUES($1,$2,$3,$4) RETURNING _zkt_row,_zkt_version");
        prepare("first", head + order);
        prepare("after", head + "WHERE (\"KEYNUM\",_zkt_row)>($1,$2)" + order);
        prepare("find", head + "WHERE (\"KEYNUM\")>=($1)" + order);
    }
    ~PgSide() override {
        exec("DROP TABLE \"DIRECT\"");
        PQfinish(conn_);
    }
    void insert(long long key) override {
        PGresult* r = run("ins", {std::to_string(key), nameOf(key), std::to_string(amountOf(key)),
                                  std::to_string(dueOf(key))});
        if (PQresultStatus(r) != PGRES_TUPLES_OK) die(PQerrorMessage(conn_));
        PQclear(r);
    }
    void rewind() override { onRecord_ = false; }
    bool next() override {
        if (!onRecord_) return onRecord_ = readOne(run("first", {}));
        return onRecord_ = readOne(run("after", {std::to_string(key_), std::to_string(rowId_)}));
    }
    void find(long long key) override { onRecord_ = readOne(run("find", {std::to_string(key)})); }

private:
    void exec(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK) die(PQerrorMessage(conn_));
        PQclear(r);
    }
    void prepare(const char* name, const std::string& sql) {
        PGresult* r = PQprepare(conn_, name, sql.c_str(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) die(PQerrorMessage(conn_));
        PQclear(r);
    }
    PGresult* run(const char* name, const std::vector<std::string>& values) {
        std::vector<const char*> p;
        for (const std::string& v : values) p.push_back(v.c_str());
        return PQexecPrepared(conn_, name, static_cast<int>(p.size()), p.data(), nullptr, nullptr,
                              0);
    }
    // Reads the one row of a look-up, as the store reads a record.
    bool readOne(PGresult* r) {
        bool got = PQntuples(r) == 1;
        if (got) {
            rowId_ = std::atoll(PQgetvalue(r, 0, 0));
            key_ = std::atoll(PQgetvalue(r, 0, 2));
            name_ = PQgetvalue(r, 0, 3);
            amount_ = std::atoll(PQgetvalue(r, 0, 4));
            due_ = std::atoll(PQgetvalue(r, 0, 5));
        }
        PQclear(r);
        return got;
    }
    PGconn* conn_;
    bool onRecord_ = false;
    long long key_ = 0, rowId_ = 0, amount_ = 0, due_ = 0;
    std::string name_;
};

// ---------------------------------------------------------------------------
// The run: both sides in turns, timed apart
// ---------------------------------------------------------------------------

struct Figures {
    double insert = 0, step = 0, find = 0; // seconds
    long steps = 0;
};

template <typename Work> double timed(Work work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Keys {
    std::vector<long long> inserts, finds;
    Keys() {
        std::mt19937 random(42);
        for (int k = 0; k < kRecords; ++k) inserts.push_back(k * 3LL);
        std::shuffle(inserts.begin(), inserts.end(), random);
        for (int k = 0; k < kFinds; ++k) finds.push_back(random() % (kRecords * 3LL));
    }
};

// Runs the three phases on both sides; memory of the process after half
// of the inserts and at the end.
void runBoth(Side& store, Side& direct, Figures& s, Figures& d, long& rssEarly, long& rssEnd) {
    static const Keys keys;
    Side* sides[2] = {&store, &direct};
    Figures* figures[2] = {&s, &d};
    for (size_t from = 0; from < keys.inserts.size(); from += kChunk) {
        for (int k = 0; k < 2; ++k)
            figures[k]->insert += timed([&] {
                for (size_t i = from; i < from + kChunk; ++i) sides[k]->insert(keys.inserts[i]);
            });
        if (from == kRecords / 2) rssEarly = residentKib();
    }
    bool more[2] = {true, true};
    for (int k = 0; k < 2; ++k) sides[k]->rewind();
    while (more[0] || more[1])
        for (int k = 0; k < 2; ++k)
            figures[k]->step += timed([&] {
                for (int i = 0; i < kChunk && more[k]; ++i)
                    if ((more[k] = sides[k]->next())) ++figures[k]->steps;
            });
    for (size_t from = 0; from < keys.finds.size(); from += kChunk)
        for (int k = 0; k < 2; ++k)
            figures[k]->find += timed([&] {
                for (size_t i = from; i < from + kChunk; ++i) sides[k]->find(keys.finds[i]);
            });
    rssEnd = residentKib();
}

void report(const char* name, const Figures& s, const Figures& d, double goal, long early,
            long end) {
    auto line = [&](const char* what, double t, double direct, double g) {
        std::printf("%-8s %-6s store %7.2f s  direct %7.2f s  ratio %.2f (goal at most %.1f)\n",
                    name, what, t, direct, t / direct, g);
    };
    line("insert", s.insert, d.insert, 1.3);
    line("next", s.step, d.step, goal);
    line("find", s.find, d.find, goal);
    if (s.steps != kRecords || d.steps != kRecords)
        std::printf("%-8s steps: store %ld, direct %ld of %d records\n", name, s.steps, d.steps,
                    kRecords);
    std::printf("%-8s memory resident after %d inserts %ld KiB, at the end %ld KiB\n", name,
                kRecords / 2, early, end);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: store_bench DIR [CONNINFO]\n");
        return 2;
    }
    std::string dir = argv[1], error;
    for (const char* f : {"/BENCH.DB", "/BENCH.DB-wal", "/BENCH.DB-shm", "/direct.db",
                          "/direct.db-wal", "/direct.db-shm"})
        std::remove((dir + f).c_str());
    std::printf("%d inserts, next over all, %d finds by random keys; store and direct in turns\n",
                kRecords, kFinds);
    Figures s, d;
    long early = 0, end = 0;
    storeConfigure(nullptr, error);
    {
        StoreSide store(dir + "/BENCH", "BENCH");
        SqliteSide direct(dir + "/direct.db");
        runBoth(store, direct, s, d, early, end);
    }
    report("SQLite", s, d, 1.5, early, end);
    if (argc < 3) return 0;
    if (storeConfigure(argv[2], error)) die(error);
    PGconn* c = PQconnectdb(argv[2]);
    PQsetNoticeProcessor(c, ignoreNotice, nullptr);
    PQclear(PQexec(c, "DROP TABLE IF EXISTS \"BENCH\""));
    PQfinish(c);
    Figures ps, pd;
    {
        StoreSide store("BENCH", "BENCH");
        PgSide direct(argv[2]);
        runBoth(store, direct, ps, pd, early, end);
    }
    report("Postgres", ps, pd, 1.3, early, end);
    return 0;
}

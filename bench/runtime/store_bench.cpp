// Benchmark of the record store: inserts, steps and finds, through the store and done directly.
//
//   store_bench DIR [CONNINFO]
// runs 200,000 inserts, next over every record and 100,000 finds by random
// keys in SQLite databases under DIR (through the store, and with the SQLite
// C API: the same table, WAL, one commit per insert, one indexed look-up
// per step; both synced as ZKT_SYNC says, normal unless it is set), and with CONNINFO the same on
// that PostgreSQL server (through the store, and with libpq directly over the same connection
// string). The two sides take turns in chunks of 10,000 operations, so that both meet the same
// state of disk and server.
#include "store/store.h"

#include "bench/runtime/bench_direct.h"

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
        if (!store_) benchDie(error);
        store_->useIndex(0);
    }
    void insert(long long key) override {
        StoreRow r{StoreValue{key, ""}, StoreValue{0, benchName(key)},
                   StoreValue{benchAmount(key), ""}, StoreValue{benchDue(key), ""}};
        if (store_->insert(r) != kStoreOk) benchDie(store_->lastError());
    }
    void rewind() override { store_->rewind(); }
    bool next() override { return store_->next(row_) == kStoreOk; }
    void find(long long key) override { store_->find({StoreValue{key, ""}}, row_); }

private:
    std::unique_ptr<Store> store_;
    StoreRow row_;
};

// ---------------------------------------------------------------------------
// Directly: the SQLite C API or libpq, as the library's benchmark does it
// ---------------------------------------------------------------------------

class DirectSide : public Side {
public:
    explicit DirectSide(std::unique_ptr<Direct> direct) : d_(std::move(direct)) {}
    void insert(long long key) override { d_->insert(false, key); }
    void rewind() override { d_->rewind(); }
    bool next() override { return d_->next(); }
    void find(long long key) override { d_->find(key); }

private:
    std::unique_ptr<Direct> d_;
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
    setenv("ZKT_SYNC", "normal", 0); // a commit per insert: both sides alike, not to the disk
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
        DirectSide direct(benchSqliteDirect(dir + "/direct.db"));
        runBoth(store, direct, s, d, early, end);
    }
    report("SQLite", s, d, 1.5, early, end);
    if (argc < 3) return 0;
    if (storeConfigure(argv[2], error)) benchDie(error);
    benchPgDrop(argv[2], "\"BENCH\"");
    Figures ps, pd;
    {
        StoreSide store("BENCH", "BENCH");
        DirectSide direct(benchPgDirect(argv[2]));
        runBoth(store, direct, ps, pd, early, end);
    }
    report("Postgres", ps, pd, 1.3, early, end);
    return 0;
}

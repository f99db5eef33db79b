// Benchmark of the run-time library on one store: record operations against the same work done
// directly.
//
//   [ZKT_DATABASE=CONNINFO] zk_bench DIR
// writes the designs DIR/ZKBENCH.ZKD and DIR/ZKDURABLE.ZKD (KEYNUM i4, NAME
// s20, AMOUNT i4, DUE d4, index BYKEY on KEYNUM) and runs through libzkt,
// in zkcomp's translation of ZKBENCH.ZKT: 20,000 ZKinsert with a commit
// each, 200,000 ZKinsert in transactions of 10,000, ZKnext over the 200,000
// records, 100,000 ZKfind + ZKretrieve by random keys. Directly, the same
// work: the SQLite C API on DIR/direct.db (the library's table, WAL, the
// same synchronous setting) or, on a server, libpq on that server over the
// same socket (the library's table too, its own columns left to their
// defaults); steps as one keyset query each, and (SQLite) one plain
// ordered SELECT over the table. The two sides take turns in chunks, so
// that both meet the same state of disk and server. The library's own count
// of statements gives the server's round trips.
#include "runtime/zk_internal.h"

#include "bench/runtime/bench_direct.h"
#include "bench/runtime/zkbench_ops.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>

namespace {

constexpr int kDurable = 20000, kRecords = 200000, kFinds = 100000, kBatch = 10000;

long residentKib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

double timed(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long long statementsOf(int durable) {
    return zk().files[bench_file(durable)].store->statements();
}

void zkInsert(bool durable, long long key) {
    if (bench_insert(durable, key, benchName(key).c_str(), benchAmount(key), benchDue(key)) != 0)
        benchDie("ZKinsert failed");
}

void zkTransact(int (*step)(void)) {
    if (step() != 0) benchDie("a transaction step failed");
}

struct Keys {
    std::vector<long long> durable, inserts, finds;
    Keys() {
        std::mt19937 random(42);
        for (int k = 0; k < kDurable; ++k) durable.push_back(k * 7LL);
        for (int k = 0; k < kRecords; ++k) inserts.push_back(k * 3LL);
        std::shuffle(durable.begin(), durable.end(), random);
        std::shuffle(inserts.begin(), inserts.end(), random);
        for (int k = 0; k < kFinds; ++k) finds.push_back(random() % (kRecords * 3LL));
    }
};

// Seconds of each side for one row of the table.
struct Row {
    const char* work;
    double zk = 0, direct = 0, goal = 0;
    const char* against = "direct";
};

void durableInserts(const Keys& keys, Direct& d, Row& row) {
    for (int from = 0; from < kDurable; from += 1000) {
        row.zk += timed([&] {
            for (int k = from; k < from + 1000; ++k) zkInsert(true, keys.durable[k]);
        });
        row.direct += timed([&] {
            for (int k = from; k < from + 1000; ++k) d.insert(true, keys.durable[k]);
        });
    }
}

void batchInserts(const Keys& keys, Direct& d, Row& row, long& early) {
    for (int from = 0; from < kRecords; from += kBatch) {
        row.zk += timed([&] {
            zkTransact(bench_begin);
            for (int k = from; k < from + kBatch; ++k) zkInsert(false, keys.inserts[k]);
            zkTransact(bench_commit);
        });
        row.direct += timed([&] {
            d.begin();
            for (int k = from; k < from + kBatch; ++k) d.insert(false, keys.inserts[k]);
            d.commit();
        });
        if (from == kRecords / 2) early = residentKib();
    }
}

// ZKnext over every record against per-step keyset queries; the library's statements.
long long scan(Direct& d, Row& row, long& steps) {
    bool moreZk = true, moreDirect = true;
    long long before = statementsOf(false);
    bench_rewind();
    d.rewind();
    steps = 0;
    while (moreZk || moreDirect) {
        row.zk += timed([&] {
            for (int k = 0; k < kBatch && moreZk; ++k)
                if ((moreZk = bench_next() == 0)) ++steps;
        });
        row.direct += timed([&] {
            for (int k = 0; k < kBatch && moreDirect; ++k) moreDirect = d.next();
        });
    }
    return statementsOf(false) - before;
}

long long findAndRetrieve(const Keys& keys, Direct& d, Row& row) {
    long long before = statementsOf(false);
    for (int from = 0; from < kFinds; from += kBatch) {
        row.zk += timed([&] {
            for (int k = from; k < from + kBatch; ++k) bench_find(keys.finds[k]);
        });
        row.direct += timed([&] {
            for (int k = from; k < from + kBatch; ++k) d.find(keys.finds[k]);
        });
    }
    return statementsOf(false) - before;
}

void print(const char* store, const std::vector<Row>& rows) {
    std::printf("%s\n| work | libzkt s | %s s | ratio | goal |\n|---|---|---|---|---|\n", store,
                "direct");
    for (const Row& r : rows)
        std::printf("| %s | %.2f | %.2f (%s) | %.2f | at most %.2f |\n", r.work, r.zk, r.direct,
                    r.against, r.zk / r.direct, r.goal);
}

void openFiles(const std::string& dir) {
    static std::string bench = dir + "/ZKBENCH", durable = dir + "/ZKDURABLE";
    if (benchDesign(bench) || benchDesign(durable)) benchDie("cannot write the designs");
    if (bench_open(&bench[0], &durable[0]) != 0) benchDie("cannot open the data files");
}

} // namespace

int zk_bench_main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: [ZKT_DATABASE=CONNINFO] zk_bench DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    // The library has read the setting before the program's main began.
    const char* conninfo = std::getenv("ZKT_DATABASE");
    bool server = conninfo && *conninfo;
    if (server) benchPgDrop(conninfo, "\"ZKBENCH\", \"ZKDURABLE\"");
    for (const char* f : {"/ZKBENCH.DB", "/ZKBENCH.DB-wal", "/ZKBENCH.DB-shm", "/ZKDURABLE.DB",
                          "/ZKDURABLE.DB-wal", "/ZKDURABLE.DB-shm"})
        std::remove((dir + f).c_str());
    std::unique_ptr<Direct> d =
        server ? benchPgDirect(conninfo) : benchSqliteDirect(dir + "/direct.db");
    openFiles(dir);
    static const Keys keys;
    std::vector<Row> rows = {
        {"20,000 ZKinsert, a commit each", 0, 0, 1.1},
        {"200,000 ZKinsert in transactions of 10,000", 0, 0, 1.3},
        {"ZKnext over 200,000 records", 0, 0, server ? 0.25 : 0.5, "keyset query a step"},
        {"100,000 ZKfind + ZKretrieve by random key", 0, 0, 1.2, "keyed query each"}};
    long early = 0, steps = 0;
    durableInserts(keys, *d, rows[0]);
    batchInserts(keys, *d, rows[1], early);
    long long scanned = scan(*d, rows[2], steps);
    if (!server) {
        Row plain{"ZKnext over 200,000 records", rows[2].zk, 0, 3.0, "one ordered SELECT"};
        plain.direct = timed([&] { d->selectAll(); });
        rows.insert(rows.begin() + 3, plain);
    }
    long long found = findAndRetrieve(keys, *d, rows.back());
    long end = residentKib();
    print(server ? "PostgreSQL" : "SQLite", rows);
    if (steps != kRecords) std::printf("ZKnext gave %ld records of %d\n", steps, kRecords);
    std::printf("statements per 1,000 records (the server's round trips): scan %.1f (goal at "
                "most 20), find + retrieve %.1f (goal at most 1,000)\n",
                scanned * 1000.0 / kRecords, found * 1000.0 / kFinds);
    std::printf("memory resident after %d inserts %ld KiB, at the end %ld KiB\n", kRecords / 2,
                early, end);
    std::fflush(stdout);
    return 0;
}

// The library's side of the slow-link benchmark: ZKnext over a data file on a server.
//
//   ZKT_DATABASE=CONNINFO wire_scan DIR load N
//   ZKT_DATABASE=CONNINFO wire_scan DIR scan COUNT_FILE
//   ZKT_DATABASE=CONNINFO wire_scan DIR insert COUNT_FILE
// writes the designs DIR/ZKBENCH.ZKD and DIR/ZKDURABLE.ZKD (those of zk_bench) and opens them
// through libzkt, in zkcomp's translation of ZKBENCH.ZKT. load drops the server's table first and
// inserts N records in one transaction; scan steps with ZKnext from the first record to the last
// and prints "records R seconds S round_trips T statements X": the time of the steps alone, the
// round trips the delaying proxy counted in COUNT_FILE meanwhile, and the library's own count of
// statements. insert makes 100 single ZKinserts outside a transaction, the first on the fresh
// connection, and prints "records R seconds S round_trips T first F": F the round trips of the
// first.
#include "runtime/zk_internal.h"

#include "bench/runtime/bench_direct.h"
#include "bench/runtime/zkbench_ops.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

long long roundTripsIn(const std::string& countFile) {
    std::ifstream in(countFile);
    long long n = -1;
    in >> n;
    if (!in) benchDie("cannot read the round trips in " + countFile);
    return n;
}

long long statements() {
    return zk().files[bench_file(0)].store->statements();
}

void openFiles(const std::string& dir) {
    static std::string bench = dir + "/ZKBENCH", durable = dir + "/ZKDURABLE";
    if (benchDesign(bench) || benchDesign(durable)) benchDie("cannot write the designs");
    if (bench_open(&bench[0], &durable[0]) != 0) benchDie("cannot open the data files");
}

void load(long records) {
    if (bench_begin() != 0) benchDie("ZKbegin failed");
    for (long k = 0; k < records; ++k)
        if (bench_insert(0, k * 3, benchName(k * 3).c_str(), benchAmount(k * 3), benchDue(k * 3)) !=
            0)
            benchDie("ZKinsert failed");
    if (bench_commit() != 0) benchDie("ZKcommit failed");
}

void scan(const std::string& countFile) {
    long long trips = roundTripsIn(countFile), before = statements();
    auto start = std::chrono::steady_clock::now();
    long records = 0;
    if (bench_rewind() != 0) benchDie("ZKrewind failed");
    while (bench_next() == 0) ++records;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("records %ld seconds %.4f round_trips %lld statements %lld\n", records, seconds,
                roundTripsIn(countFile) - trips, statements() - before);
}

void insertAlone(const std::string& countFile) {
    long long trips = roundTripsIn(countFile), first = 0;
    auto start = std::chrono::steady_clock::now();
    constexpr long kInserts = 100;
    for (long k = 0; k < kInserts; ++k) {
        long key = 3 * k + 1; // between the keys that load writes
        if (bench_insert(0, key, benchName(key).c_str(), benchAmount(key), benchDue(key)) != 0)
            benchDie("ZKinsert failed");
        if (k == 0) first = roundTripsIn(countFile) - trips;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("records %ld seconds %.4f round_trips %lld first %lld\n", kInserts, seconds,
                roundTripsIn(countFile) - trips, first);
}

} // namespace

int zk_bench_main(int argc, char** argv) {
    const char* conninfo = std::getenv("ZKT_DATABASE");
    std::string how = argc == 4 ? argv[2] : "";
    if ((how != "load" && how != "scan" && how != "insert") || !conninfo || !*conninfo) {
        std::fputs("usage: ZKT_DATABASE=CONNINFO wire_scan DIR load N | scan|insert COUNT_FILE\n",
                   stderr);
        return 2;
    }
    if (how == "load") benchPgDrop(conninfo, "\"ZKBENCH\", \"ZKDURABLE\"");
    openFiles(argv[1]);
    if (how == "load")
        load(std::atol(argv[3]));
    else if (how == "scan")
        scan(argv[3]);
    else
        insertAlone(argv[3]);
    std::fflush(stdout);
    return 0;
}

// Store tests: a program working on a data file beside others, for the several-program tests.
//
//   store_helper insert DIR TABLE FROM COUNT   inserts keys FROM.. until COUNT have succeeded,
//                                              printing "ok KEY" after each success
//   store_helper mixed DIR TABLE FROM COUNT KEYS
//                                              inserts COUNT keys from FROM, and after each
//                                              adds 1 to N of a record with a key below KEYS;
//                                              prints "amended A changed C" at the end
//   store_helper unique DIR TABLE FROM COUNT   with BYKEY unique, inserts keys FROM..FROM+COUNT-1
//                                              once each, printing "ok KEY" or "duplicate KEY"
// ZKT_DATABASE chooses the store, as in a generated program.
#include "tests/store/store_testing.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>

using namespace storetest;

namespace {

// Lost connections and locks are waited out; a few hundred in a row end the run.
bool mayRetry(int rc, int& failures) {
    if (rc != kStoreLost && rc != kStoreBusy) return false;
    usleep(50000);
    return ++failures < 600;
}

int insertRun(Store& s, long long from, long long count) {
    int failures = 0;
    for (long long key = from, done = 0; done < count; ++key) {
        int rc = s.insert(counter(key, "insert", 0));
        if (rc == kStoreOk) {
            std::printf("ok %lld\n", key);
            std::fflush(stdout);
            ++done;
            failures = 0;
        } else if (!mayRetry(rc, failures)) {
            std::fprintf(stderr, "%s\n", s.lastError().c_str());
            return 1;
        }
    }
    return 0;
}

int mixedRun(Store& s, long long from, long long count, long long keys) {
    std::mt19937 random(static_cast<unsigned>(from));
    long long amended = 0, changed = 0;
    int failures = 0;
    for (long long k = 0; k < count; ++k) {
        int rc = s.insert(counter(from + k, "mixed", 0));
        if (rc != kStoreOk && !mayRetry(rc, failures)) return 1;
        StoreRow row;
        if (s.find({StoreValue{static_cast<long long>(random() % keys), ""}}, row) != kStoreOk)
            continue;
        row[2].number += 1;
        rc = s.update(row);
        if (rc == kStoreOk) ++amended;
        if (rc == kStoreChanged) ++changed;
    }
    std::printf("amended %lld changed %lld\n", amended, changed);
    return 0;
}

int uniqueRun(Store& s, long long from, long long count) {
    int failures = 0;
    for (long long key = from; key < from + count;) {
        int rc = s.insert(counter(key, "unique", 0));
        if (mayRetry(rc, failures)) continue;
        if (rc != kStoreOk && rc != kStoreDuplicate) {
            std::fprintf(stderr, "%s\n", s.lastError().c_str());
            return 1;
        }
        std::printf("%s %lld\n", rc == kStoreOk ? "ok" : "duplicate", key++);
        std::fflush(stdout);
        failures = 0;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: store_helper insert|mixed|unique DIR TABLE FROM COUNT [KEYS]\n");
        return 2;
    }
    std::string mode = argv[1], error;
    if (storeConfigure(std::getenv("ZKT_DATABASE"), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    StoreSchema schema = counters(argv[3]);
    schema.indexes[0].unique = mode == "unique";
    auto store = storeOpen(std::string(argv[2]) + "/" + argv[3], schema, error);
    if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    store->useIndex(0);
    long long from = std::atoll(argv[4]), count = std::atoll(argv[5]);
    if (mode == "insert") return insertRun(*store, from, count);
    if (mode == "unique") return uniqueRun(*store, from, count);
    if (mode == "mixed" && argc > 6) return mixedRun(*store, from, count, std::atoll(argv[6]));
    return 2;
}

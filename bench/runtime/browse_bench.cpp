// Benchmark of the list window's store work: opening, page moves and search keys on a large file.
//
//   browse_bench DIR [CONNINFO] [RECORDS]
// fills a data file of RECORDS (1,000,000) customers in SQLite under DIR
// (kept there for the next run), and with CONNINFO the same on that
// PostgreSQL server (a CONNINFO of "-" skips the server). Then it does what
// the list window asks of the store: opening at 20 random numbers, 100 page
// moves (50 down, 50 up) and 20 search keys (five names typed four letters
// each, in the name index), and prints the time and the store calls. A page
// of n records makes n one-row look-ups, and one more when the order ends
// within it.
#include "store/store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 18; // records in the window
constexpr int kOpens = 20, kPageMoves = 100, kSearches = 5, kLetters = 4;

[[noreturn]] void die(const std::string& text) {
    std::fprintf(stderr, "browse_bench: %s\n", text.c_str());
    std::exit(1);
}

StoreSchema schema() {
    StoreSchema s;
    s.table = "BROWSEBENCH";
    s.dataName = "BROWSEBENCH";
    s.fields = {{"CUSTNO", 'i', 4}, {"NAME", 's', 30}, {"BALANCE", 'i', 4}};
    s.indexes = {{"BYNO", {0}}, {"BYNAME", {1, 0}}};
    return s;
}

// A name of six letters that spreads the records over the alphabet.
std::string nameOf(long long key) {
    unsigned long long h = static_cast<unsigned long long>(key) * 2654435761ULL + 12345;
    std::string name;
    for (int i = 0; i < 6; ++i, h /= 26) name += static_cast<char>('A' + h % 26);
    return name;
}

StoreRow record(long long key) {
    StoreRow r(3);
    r[0].number = key;
    r[1].text = nameOf(key);
    r[2].number = key % 1000 * 25;
    return r;
}

// Counts of the store calls made for the list.
struct Counts {
    long pages = 0, lookUps = 0;
    double seconds = 0;
};

std::vector<StoreListed> page(Store& s, int index, StorePageFrom from, const StoreListed* at,
                              const StoreRow& key, Counts& c) {
    StorePage ask;
    ask.from = from;
    if (at) ask.at = *at;
    ask.key = key;
    ask.count = kRows;
    std::vector<StoreListed> out;
    auto start = std::chrono::steady_clock::now();
    if (s.page(index, ask, out) != 0) die(s.lastError());
    c.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++c.pages;
    c.lookUps += static_cast<long>(out.size()) + (out.size() < kRows ? 1 : 0);
    return out;
}

// Fills the file unless it already holds the records, in one transaction.
void fill(Store& s, long long records) {
    std::vector<StoreListed> last;
    StorePage ask;
    ask.from = StorePageFrom::Last;
    if (s.page(0, ask, last) == 0 && !last.empty() && last[0].row[0].number == records - 1) return;
    auto start = std::chrono::steady_clock::now();
    if (s.begin() != 0) die(s.lastError());
    for (long long k = 0; k < records; ++k)
        if (s.insert(record(k)) != 0) die(s.lastError());
    if (s.commit() != 0) die(s.lastError());
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  filled %lld records in %.1f s\n", records, took);
}

void report(const char* what, int times, const Counts& c) {
    std::printf("  %-12s %4d times: %8.3f ms each, %4ld page calls, %5ld look-ups (%.1f each)\n",
                what, times, c.seconds * 1000 / times, c.pages, c.lookUps,
                static_cast<double>(c.lookUps) / times);
}

void run(const char* name, Store& s, long long records) {
    std::printf("%s, %lld records\n", name, records);
    fill(s, records);
    Counts open, moves, search;
    std::vector<StoreListed> lines;
    for (int i = 0; i < kOpens; ++i) {
        StoreValue v;
        v.number = (records / kOpens) * i + 7;
        lines = page(s, 0, StorePageFrom::AtLeast, nullptr, StoreRow{v}, open);
        if (lines.size() < kRows && !lines.empty())
            page(s, 0, StorePageFrom::Before, &lines.front(), StoreRow(), open);
    }
    Counts first;
    lines = page(s, 0, StorePageFrom::First, nullptr, StoreRow(), first);
    for (int i = 0; i < kPageMoves && !lines.empty(); ++i) {
        bool down = i < kPageMoves / 2;
        std::vector<StoreListed> next =
            page(s, 0, down ? StorePageFrom::After : StorePageFrom::Before,
                 down ? &lines.back() : &lines.front(), StoreRow(), moves);
        if (!down) std::reverse(next.begin(), next.end());
        if (!next.empty()) lines = next;
    }
    for (int n = 0; n < kSearches; ++n) {
        std::string name = nameOf(records / 3 * n + 11);
        for (int k = 1; k <= kLetters; ++k) {
            StoreValue v;
            v.text = name.substr(0, k);
            page(s, 1, StorePageFrom::AtLeast, nullptr, StoreRow{v}, search);
        }
    }
    report("opening", kOpens, open);
    report("page move", kPageMoves, moves);
    report("search key", kSearches * kLetters, search);
}

void runOn(const char* name, const char* database, const std::string& path, long long records) {
    std::string error;
    if (storeConfigure(database, error)) die(error);
    std::unique_ptr<Store> s = storeOpen(path, schema(), error);
    if (!s) die(error);
    run(name, *s, records);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: browse_bench DIR [CONNINFO|-] [RECORDS]\n");
        return 1;
    }
    long long records = argc > 3 ? std::atoll(argv[3]) : 1000000;
    if (records < kRows) die("at least " + std::to_string(kRows) + " records");
    std::string path = std::string(argv[1]) + "/BROWSEBENCH";
    runOn("SQLite", nullptr, path, records);
    if (argc > 2 && std::string(argv[2]) != "-") runOn("PostgreSQL", argv[2], path, records);
    return 0;
}

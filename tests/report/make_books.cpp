// Report tests: writes the books design DIR/NAME and puts the fixture's records (or COUNT
// generated ones, of AUTHORS authors when given) into its data file on the store
// ZKT_DATABASE names.
#include "tests/report/report_testing.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Writes the books design, loads it back and inserts rows into a store opened on its schema, with
// one transaction round the whole run. Each failure goes through here to stderr and becomes exit
// code 1, so the commit is reached only when no insert has failed.
int fail(const std::string& text) {
    std::fprintf(stderr, "make_books: %s\n", text.c_str());
    return 1;
}

// A row depends only on k and authors, so the same arguments give the same data. With k 7 and 3
// authors the row is Böll (7 % 3 % 6 is 1), "Book 7", 1947, price 507, shelf B2, 20200108; without
// authors the name is "Böll 7".
StoreRow generated(long long k, int authors) {
    static const char* const names[] = {"Adams", "Böll", "Carver", "Mann", "Nabokov", "Orwell"};
    std::string author = authors > 0 ? names[k % authors % 6]
                                     : std::string(names[k % 6]) + " " + std::to_string(k % 50);
    return reporttest::book(author, "Book " + std::to_string(k), 1940 + k % 80, 500 + k % 2000,
                            k % 7 ? "A1" : "B2", 20200101 + k % 28);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return fail("usage: make_books DIR NAME [COUNT [AUTHORS]]");
    std::string base = std::string(argv[1]) + "/" + argv[2], error;
    reporttest::writeBooksDesign(base);
    ReportDesign design;
    if (reportLoadDesign(base, design, error) != 0 ||
        storeConfigure(std::getenv("ZKT_DATABASE"), error) != 0)
        return fail(error);
    std::unique_ptr<Store> store = storeOpen(base, design.schema, error);
    if (!store) return fail(error);
    // A COUNT that atoll reads as 0 leaves the fixture's own rows to be inserted.
    long long count = argc > 3 ? std::atoll(argv[3]) : 0;
    int authors = argc > 4 ? std::atoi(argv[4]) : 0;
    std::vector<StoreRow> rows = reporttest::books();
    store->begin();
    for (long long k = 0; k < (count ? count : static_cast<long long>(rows.size())); ++k)
        if (store->insert(count ? generated(k, authors) : rows[k]) != kStoreOk)
            return fail(store->lastError());
    return store->commit() == kStoreOk ? 0 : fail(store->lastError());
}

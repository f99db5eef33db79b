// zkdata copy: every record of a data file into the same data file in another store.
#include "datatool/data_command.h"

#include <cstdlib>

namespace {

// The store's records counted; -1 after the message of a failed read.
long long countRecords(Store& store) {
    long long count = 0;
    int read = dataEachRecord(store, -1, [&count](const StoreRow&, long long number) {
        count = number;
        return 0;
    });
    return read == 0 ? count : -1;
}

// Inserts every record of `from` into `to` in one transaction, in insertion
// order; the number copied, or -1 after the message (nothing then stays).
long long copyRecords(Store& from, Store& to) {
    if (to.begin() != kStoreOk) {
        dataTell(to.lastError());
        return -1;
    }
    DataProgress progress("copying");
    long long copied = 0;
    int read = dataEachRecord(from, -1, [&](const StoreRow& row, long long number) {
        if (to.insert(row) != kStoreOk) {
            progress.finish();
            dataTell(to.lastError());
            return -1;
        }
        copied = number;
        progress.tick(number);
        return 0;
    });
    progress.finish();
    if (read == 0 && to.commit() == kStoreOk) return copied;
    if (read == 0) dataTell(to.lastError());
    to.rollback();
    return -1;
}

// The target as ZKT_DATABASE takes it: "sqlite" is the empty value.
std::string targetDatabase(const std::string& target) {
    return target == "sqlite" ? "" : target;
}

int report(const DataDesign& design, const std::string& shown, long long copied, long long source,
           long long target, long long before) {
    std::printf("copied %lld records of %s to %s: %lld in the source, %lld in the target\n", copied,
                design.schema.table.c_str(), shown.c_str(), source, target);
    if (source >= 0 && target == before + copied) return 0;
    dataTell("The counts differ: " + std::to_string(before) + " records were in the target before");
    return 1;
}

} // namespace

int dataCopy(const DataArgs& args) {
    const char* env = std::getenv("ZKT_DATABASE");
    std::string current = env ? env : "", database = targetDatabase(args.positional[1]);
    std::string shown = database.empty() ? "sqlite" : "the server";
    if (current == database) {
        dataTell("The target is the store the records are in already");
        return 1;
    }
    DataDesign design, again;
    std::unique_ptr<Store> from, to;
    if (dataOpen(args, env, design, from) != 0) return 1;
    if (dataOpen(args, database.c_str(), again, to) != 0) return 1;
    long long before = countRecords(*to);
    if (before < 0) return 1;
    if (before > 0 && !args.append) {
        dataTell("The data file " + design.schema.table + " in " + shown + " already holds " +
                 std::to_string(before) + " records; give --append to add to them");
        return 1;
    }
    long long copied = copyRecords(*from, *to);
    if (copied < 0) return 1;
    return report(design, shown, copied, countRecords(*from), countRecords(*to), before);
}

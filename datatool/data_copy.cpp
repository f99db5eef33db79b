// zkdata copy: every record of a data file into the same data file in another store.
#include "datatool/data_command.h"

#include <cstdlib>

namespace {

// The store's records counted; -1 after the message of a failed count.
long long countRecords(Store* store) {
    long long count = 0;
    if (store && store->count(count) != kStoreOk) {
        dataTell(store->lastError());
        return -1;
    }
    return count;
}

// Why a record cannot go into a store whole (a text with a NUL, which the
// library's records end at and the server cannot hold), or empty.
std::string notWhole(const DataDesign& design, const StoreRow& row) {
    for (size_t k = 0; k < row.size(); ++k)
        if (row[k].text.find('\0') != std::string::npos)
            return design.schema.fields[k].name + ": " + dataCheckValue(design, k, row[k]);
    return "";
}

// Why a record would break a rule in the target `shown` (with the data file
// to copy there first, for a reference to a record it lacks), or empty; a
// failed look-up is told as the target's failure.
std::string brokenRule(DataRules& rules, const StoreRow& row, long long number,
                       const std::string& shown) {
    std::vector<DataFault> faults;
    std::string error;
    bool replaced = false;
    if (dataRulesCheck(rules, row, number, faults, replaced, error) != 0) return error;
    if (faults.empty()) return "";
    const DataFault& fault = faults[0];
    return fault.text + (fault.lacking.empty()
                             ? ""
                             : " in " + shown + ": copy " + fault.lacking + " there first");
}

// The store's message of a failed insert, naming the record it refused.
std::string refusedText(const DataDesign& design, const Store& to, long long refused) {
    if (refused <= 0) return to.lastError();
    return design.schema.table + " record " + std::to_string(refused) + ": " + to.lastError();
}

// Inserts every record of `from` into `to` in one transaction, in insertion
// order, each keeping the rules in the target; the number copied, or -1
// after the message (nothing then stays).
long long copyRecords(const DataArgs& args, const DataDesign& design, Store* from, Store& to,
                      DataRules& rules, const std::string& shown) {
    if (to.begin() != kStoreOk) {
        dataTell(to.lastError());
        return -1;
    }
    DataProgress progress("copying");
    long long copied = 0, refused = 0;
    int read = dataEachRecord(args, from, -1, [&](const StoreRow& row, long long number) {
        std::string why = notWhole(design, row);
        if (why.empty()) why = brokenRule(rules, row, number, shown);
        if (!why.empty() || to.bulkInsert(row, number, refused) != kStoreOk) {
            progress.finish();
            dataTell(why.empty() ? refusedText(design, to, refused)
                                 : design.schema.table + " record " + std::to_string(number) +
                                       ": " + why + "; nothing was copied");
            return -1;
        }
        copied = number;
        progress.tick(number);
        return 0;
    });
    progress.finish();
    if (read == 0 && to.bulkEnd(refused) != kStoreOk) {
        dataTell(refusedText(design, to, refused));
        read = -1;
    }
    if (read == 0 && to.commit() == kStoreOk) return copied;
    if (read == 0) dataTell(to.lastError());
    to.rollback();
    return -1;
}

// The target as ZKT_DATABASE takes it: "sqlite" is the empty value.
std::string targetDatabase(const std::string& target) {
    return target == "sqlite" ? "" : target;
}

// True when the source and the target are one store: both SQLite, or one
// server however its two connection strings are written. -1 after the
// message when a server cannot be asked.
int sameStore(const std::string& current, const std::string& target) {
    if (current.empty() || target.empty()) return current == target ? 1 : 0;
    std::string a, b, error;
    if (storeServerIdentity(current, a, error) != 0 || storeServerIdentity(target, b, error) != 0) {
        dataTell(error);
        return -1;
    }
    return a == b ? 1 : 0;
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
    std::string shown = database.empty() ? "sqlite" : "the server", error;
    if (storeConfigure(database.c_str(), error) != 0) {
        dataTell("The target " + dataShown(args.positional[1]) +
                 " is neither sqlite nor a postgresql:// URI or connection string of key=value "
                 "pairs");
        return 1;
    }
    DataDesign design, again;
    std::unique_ptr<Store> from, to;
    if (dataOpenToRead(args, env, design, from) != 0) return 1;
    int same = sameStore(current, database);
    if (same != 0) {
        if (same == 1) dataTell("The target is the store the records are in already");
        return 1;
    }
    if (dataOpen(args, database.c_str(), again, to) != 0) return 1;
    long long before = countRecords(to.get());
    if (before < 0) return 1;
    if (before > 0 && !args.append) {
        dataTell("The data file " + design.schema.table + " in " + shown + " already holds " +
                 std::to_string(before) + " records; give --append to add to them");
        return 1;
    }
    DataRules rules;
    rules.earlier = "record";
    if (dataRulesOpen(again, nullptr, rules) != 0) return 1;
    long long copied = copyRecords(args, again, from.get(), *to, rules, shown);
    if (copied < 0) return 1;
    return report(design, shown, copied, countRecords(from.get()), countRecords(to.get()), before);
}

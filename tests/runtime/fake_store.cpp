// Test support: the in-memory store, the real position logic over look-ups in a vector.
#include "tests/runtime/fake_store.h"

#include "store/store_impl.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Shared by all stores of the process: the next operation that asks failed() takes the failure,
// whichever table it works on.
int failCode = 0;
std::string failText;
std::string configured;

// Numbers decide first and texts only break a tie, which gives one consistent order for sorting
// and for map keys.
bool lessValue(const StoreValue& a, const StoreValue& b) {
    return a.number != b.number ? a.number < b.number : a.text < b.text;
}

bool lessKey(const StoreRow& a, const StoreRow& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lessValue);
}

// A record's place in an order: the index's values, then the row id.
struct Place {
    StoreRow key;
    long long id = 0;
    // Records with equal keys are ordered by id, so each has a definite place: key 5 with id 2
    // comes before key 5 with id 7. Stepping through a non-unique index relies on this.
    bool operator<(const Place& o) const {
        if (lessKey(key, o.key)) return true;
        return key == o.key && id < o.id;
    }
};

// Whether a record (at `p`) answers a look-up from `from`.
bool answers(StoreLookup how, const Place& p, const StoreMark& from, long long id) {
    Place at{from.key, from.rowId};
    switch (how) {
    // Strictly after the mark, so the record at the mark is not given again, while one with the
    // same key and a higher id still is.
    case StoreLookup::After: return at < p;
    case StoreLookup::Before: return p < at;
    // Compares keys only; the mark's row id plays no part, so all records with an equal key
    // qualify.
    case StoreLookup::AtLeast: return !lessKey(p.key, from.key);
    case StoreLookup::ByRowId: return id == from.rowId;
    // Other look-ups, such as Last, take every record and leave the choice to the order and limit
    // in lookUp.
    default: return true;
    }
}

// 64-bit FNV-1a over everything another program could have changed.
long long fingerprint(const FakeTable& t) {
    unsigned long long h = 14695981039346656037ULL;
    auto mix = [&h](const std::string& bytes) {
        for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ULL;
        // Closes each text with an extra byte, so that "ab", "c" and "a", "bc" hash differently.
        // The unsigned product wraps by definition.
        h = (h ^ 0xFF) * 1099511628211ULL;
    };
    for (const FakeRecord& r : t.records) {
        mix(std::to_string(r.id) + "/" + std::to_string(r.version));
        for (const StoreValue& v : r.row) mix(std::to_string(v.number) + v.text);
    }
    return static_cast<long long>(h);
}

// Supplies the storage steps beneath StoreKeyed. The records live in the table from fakeTables(),
// not here, so they outlast the store, and stores opened on one design path share them.
class FakeStore : public StoreKeyed {
public:
    explicit FakeStore(FakeTable& table) : StoreKeyed(table.schema), t_(table) {}
    // A unique index over records that share its key is told as not in force.
    void checkShared() {
        for (size_t x = 0; x < t_.schema.indexes.size(); ++x) {
            std::map<StoreRow, int, bool (*)(const StoreRow&, const StoreRow&)> keys(lessKey);
            long long shared = 0;
            for (const FakeRecord& r : t_.records)
                ++keys[storeKeyOf(t_.schema, static_cast<int>(x), r.row)];
            // Counts every record of a shared key, not just the extras: keys A, A, A, B, B, C give
            // 3 + 2 = 5.
            for (const auto& k : keys) shared += k.second > 1 ? k.second : 0;
            if (t_.schema.indexes[x].unique && shared > 0) unforced(static_cast<int>(x), shared);
        }
    }
    ~FakeStore() override {
        // A transaction still open when the store goes away is rolled back.
        if (saved_) t_.records = *saved_;
    }
    int page(int index, const StorePage& ask, std::vector<StoreListed>& out) override {
        ++t_.pages;
        int rc = StoreKeyed::page(index, ask, out);
        t_.listed += static_cast<long>(out.size());
        return rc;
    }

protected:
    int lookUp(StoreLookup how, int index, const StoreMark& from, int limit,
               std::vector<StoreFound>& out) override {
        out.clear();
        // An injected failure returns before the counters, so it does not show up as a look-up.
        if (int rc = failed()) return rc;
        ++t_.lookUps;
        counted();
        // Reversing the order puts the record nearest the mark first: before place 3, place 2 is
        // found and then 1, and the limit keeps the nearest.
        bool back = how == StoreLookup::Last || how == StoreLookup::Before;
        for (const FakeRecord* r : ordered(index, back)) {
            if (static_cast<int>(out.size()) >= limit) break;
            if (answers(how, placeOf(*r, index), from, r->id))
                out.push_back({r->id, r->version, r->row});
        }
        return kStoreOk;
    }
    int add(const StoreRow& row, StoreFound& added) override {
        if (int rc = failed()) return rc;
        // Checked before nextId is used, so a refused row consumes no id.
        if (int rc = duplicate(row, 0)) return rc;
        counted();
        t_.records.push_back({t_.nextId++, 1, row});
        added.rowId = t_.records.back().id;
        added.version = 1;
        return kStoreOk;
    }
    int change(const StoreFound& read, const StoreRow* row, bool& done,
               long long& version) override {
        if (int rc = failed()) return rc;
        counted();
        FakeRecord* r = byId(read.rowId);
        // A record that is gone or has another version since it was read is not an error: the call
        // returns kStoreOk with done false and changes nothing. A null row means delete.
        done = r && r->version == read.version;
        if (!done) return kStoreOk;
        if (int rc = row ? duplicate(*row, r->id) : kStoreOk) return rc;
        if (!row) {
            // r points into the vector, so its distance from data() is the index to erase.
            t_.records.erase(t_.records.begin() + (r - t_.records.data()));
            return kStoreOk;
        }
        r->row = *row;
        version = ++r->version;
        return kStoreOk;
    }
    int transact(StoreTx step) override {
        if (int rc = failed()) return rc;
        counted();
        // The copy must be put back before reset() drops it. Any other step just discards it, and
        // Begin then takes a new one. Only the records return; nextId does not, so ids are not
        // reused after a rollback.
        if (step == StoreTx::Rollback && saved_) t_.records = *saved_;
        saved_.reset();
        if (step == StoreTx::Begin) saved_ = std::make_unique<std::vector<FakeRecord>>(t_.records);
        return kStoreOk;
    }
    // The rules as the real stores keep them, over every table of the process.
    int countLinked(const StoreLink& link, const StoreRow& values, bool referred,
                    long long& n) override {
        n = holding(link, values, referred ? readRowId() : 0);
        return kStoreOk;
    }
    int stamp(long long& now) override {
        now = fingerprint(t_);
        return kStoreOk;
    }
    int stillFresh(long long stamp, bool& fresh) override {
        fresh = fingerprint(t_) == stamp;
        return kStoreOk;
    }

private:
    // The injected failure, once.
    int failed() {
        int rc = failCode;
        // Cleared before reporting, so the operation after this one works again.
        failCode = 0;
        return rc ? failWhole(rc, failText) : kStoreOk;
    }
    Place placeOf(const FakeRecord& r, int index) const {
        return {storeKeyOf(t_.schema, index, r.row), r.id};
    }
    std::vector<const FakeRecord*> ordered(int index, bool back) const {
        // The pointers go into t_.records and hold only until a record is added or erased.
        std::vector<const FakeRecord*> list;
        for (const FakeRecord& r : t_.records) list.push_back(&r);
        std::stable_sort(list.begin(), list.end(),
                         [this, index](const FakeRecord* a, const FakeRecord* b) {
                             return placeOf(*a, index) < placeOf(*b, index);
                         });
        if (back) std::reverse(list.begin(), list.end());
        return list;
    }
    // Another record than `id` with the key of a unique index.
    int duplicate(const StoreRow& row, long long id) {
        for (size_t x = 0; x < t_.schema.indexes.size(); ++x)
            for (const FakeRecord& r : t_.records)
                if (t_.schema.indexes[x].unique && r.id != id &&
                    storeKeyOf(t_.schema, static_cast<int>(x), r.row) ==
                        storeKeyOf(t_.schema, static_cast<int>(x), row))
                    return failWhole(kStoreDuplicate,
                                     storeDuplicateText(t_.schema, t_.schema.indexes[x], &row));
        return kStoreOk;
    }
    // The records of the link's other table whose columns hold `values`
    // (of this one, the record `except` not counted).
    long long holding(const StoreLink& link, const StoreRow& values, long long except) {
        auto other = fakeTables().find(link.design);
        if (other == fakeTables().end()) return 0;
        const FakeTable& t = other->second;
        long long n = 0;
        for (const FakeRecord& r : t.records) {
            // The excepted record starts as false, which skips the column loop and adds 0.
            // Comparing addresses tells whether the link leads back to this same table, since ids
            // of other tables may coincide.
            bool all = !(&t == &t_ && r.id == except);
            for (size_t k = 0; all && k < values.size(); ++k) {
                size_t f = 0;
                while (f < t.schema.fields.size() && t.schema.fields[f].name != link.columns[k])
                    ++f;
                // A column name not found leaves f at the field count, past the end of the row,
                // and the record does not match.
                all = f < r.row.size() && r.row[f] == values[k];
            }
            n += all;
        }
        return n;
    }
    FakeRecord* byId(long long id) {
        for (FakeRecord& r : t_.records)
            if (r.id == id) return &r;
        return nullptr;
    }

    // Stays valid while other tables are added, because a std::map does not move its elements.
    FakeTable& t_;
    std::unique_ptr<std::vector<FakeRecord>> saved_; // the records at begin
};

} // namespace

std::map<std::string, FakeTable>& fakeTables() {
    static std::map<std::string, FakeTable> tables;
    return tables;
}

void fakeFailNext(int code, const std::string& text) {
    failCode = code;
    failText = text;
}

const std::string& fakeConfigured() {
    return configured;
}

int storeConfigure(const char* database, std::string& error) {
    // Recorded before the check, so fakeConfigured() also shows a refused name. Null and empty are
    // both accepted.
    configured = database ? database : "(null)";
    if (database && *database && configured != "fake") {
        error = "ZKT_DATABASE: not a database this program knows: " + configured;
        return -1;
    }
    return 0;
}

std::unique_ptr<Store> storeOpen(const std::string& designPath, const StoreSchema& schema,
                                 std::string& error) {
    // Tested before the map is touched, so a failed open creates no table.
    if (designPath.find("BROKEN") != std::string::npos) {
        error = schema.dataName + ": not a database";
        return nullptr;
    }
    FakeTable& t = fakeTables()[designPath];
    // Each open replaces the schema but keeps the records; checkShared below then judges the old
    // records by the new indexes.
    t.schema = schema;
    ++t.opens;
    auto store = std::make_unique<FakeStore>(t);
    store->checkShared();
    return store;
}

std::unique_ptr<Store> storeOpenExisting(const std::string& designPath, const StoreSchema& schema,
                                         bool& absent, std::string& error) {
    // Must be worked out before storeOpen, which would create the entry. A BROKEN path is not
    // absent, so it goes on to fail there with its error text.
    absent = fakeTables().count(designPath) == 0 && designPath.find("BROKEN") == std::string::npos;
    error.clear();
    return absent ? nullptr : storeOpen(designPath, schema, error);
}

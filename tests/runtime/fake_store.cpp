// Test support: the in-memory store, with the record semantics the library relies on.
#include "tests/runtime/fake_store.h"

#include <algorithm>
#include <memory>

namespace {

int failCode = 0;
std::string failText;
std::string configured;

// Key of a record in the current order: the index's values, then the row id.
struct Cursor {
    StoreRow key;
    long id = 0;
};

bool lessValue(const StoreValue& a, const StoreValue& b) {
    return a.number != b.number ? a.number < b.number : a.text < b.text;
}

bool lessKey(const StoreRow& a, const StoreRow& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lessValue);
}

class FakeStore : public Store {
public:
    explicit FakeStore(FakeTable& table) : t_(table) {}
    int useIndex(int index) override {
        index_ = index;
        return rewind();
    }
    int rewind() override {
        where_ = Before;
        return failed();
    }
    int next(StoreRow& row) override { return step(row, true); }
    int prev(StoreRow& row) override { return step(row, false); }
    int find(const StoreRow& key, StoreRow& row) override {
        if (int rc = failed()) return rc;
        for (const FakeRecord* r : ordered()) {
            if (lessKey(keyOf(r->row), key)) continue;
            take(*r, row);
            return keyOf(r->row) == key ? kStoreOk : kStoreNoSuchRecord;
        }
        where_ = After;
        return kStoreNoSuchRecord;
    }
    int current(StoreRow& row) override {
        if (int rc = failed()) return rc;
        FakeRecord* r = where_ == On ? byId(at_.id) : nullptr;
        if (!r) return kStoreNoRecordSelected;
        take(*r, row);
        return kStoreOk;
    }
    bool selected() const override { return where_ == On; }
    int insert(const StoreRow& row) override {
        if (int rc = failed()) return rc;
        t_.records.push_back({t_.nextId++, 1, row});
        StoreRow ignored;
        take(t_.records.back(), ignored);
        return kStoreOk;
    }
    int update(const StoreRow& row) override {
        if (int rc = failed()) return rc;
        if (where_ != On) return kStoreNoRecordSelected;
        FakeRecord* r = byId(at_.id);
        if (!r || r->version != version_) return kStoreChanged;
        r->row = row;
        version_ = ++r->version;
        at_.key = keyOf(row);
        return kStoreOk;
    }
    int remove() override {
        if (int rc = failed()) return rc;
        if (where_ != On) return kStoreNoRecordSelected;
        FakeRecord* r = byId(at_.id);
        if (!r || r->version != version_) return kStoreChanged;
        t_.records.erase(t_.records.begin() + (r - t_.records.data()));
        where_ = Between;
        return kStoreOk;
    }
    int begin() override {
        if (int rc = failed()) return rc;
        if (saved_) return kStoreError;
        saved_ = std::make_unique<std::vector<FakeRecord>>(t_.records);
        return kStoreOk;
    }
    int commit() override {
        if (int rc = failed()) return rc;
        if (!saved_) return kStoreError;
        saved_.reset();
        return kStoreOk;
    }
    int rollback() override {
        if (int rc = failed()) return rc;
        if (!saved_) return kStoreError;
        t_.records = *saved_;
        saved_.reset();
        return kStoreOk;
    }
    int page(int index, const StorePage& ask, std::vector<StoreListed>& out) override {
        if (int rc = failed()) return rc;
        ++t_.pages;
        out.clear();
        std::vector<const FakeRecord*> list = ordered(index);
        bool back = ask.from == StorePageFrom::Last || ask.from == StorePageFrom::Before;
        if (back) std::reverse(list.begin(), list.end());
        for (const FakeRecord* r : list)
            if (static_cast<int>(out.size()) < ask.count && onPage(index, ask, *r))
                out.push_back({r->row, r->id});
        t_.listed += static_cast<long>(out.size());
        return kStoreOk;
    }
    int select(const StoreListed& record, StoreRow& row) override {
        if (int rc = failed()) return rc;
        FakeRecord* r = byId(record.rowId);
        if (!r) return kStoreChanged;
        take(*r, row);
        return kStoreOk;
    }
    ~FakeStore() override {
        if (saved_) t_.records = *saved_;
    }
    std::string lastError() const override { return error_; }

private:
    enum Where { Before, On, Between, After };

    int failed() {
        int rc = failCode;
        error_ = rc ? failText : "";
        failCode = 0;
        return rc;
    }
    StoreRow keyOf(const StoreRow& row, int index) const {
        StoreRow key;
        if (index >= 0)
            for (int f : t_.schema.indexes[index].fields)
                key.push_back(f < static_cast<int>(row.size()) ? row[f] : StoreValue());
        return key;
    }
    StoreRow keyOf(const StoreRow& row) const { return keyOf(row, index_); }
    // Whether a record belongs on a page (the records come in the page's direction).
    bool onPage(int index, const StorePage& ask, const FakeRecord& r) const {
        Cursor c{keyOf(r.row, index), r.id}, at{keyOf(ask.at.row, index), ask.at.rowId};
        switch (ask.from) {
        case StorePageFrom::After: return before(at, c);
        case StorePageFrom::Before: return before(c, at);
        case StorePageFrom::From: return !before(c, at);
        case StorePageFrom::AtLeast: {
            StoreRow lead(c.key.begin(), c.key.begin() + std::min(c.key.size(), ask.key.size()));
            return !lessKey(lead, ask.key);
        }
        case StorePageFrom::Here:
            return where_ == Before || (where_ == On && !before(c, at_)) ||
                   (where_ == Between && before(at_, c));
        default: return true;
        }
    }
    bool before(const Cursor& a, const Cursor& b) const {
        if (lessKey(a.key, b.key)) return true;
        return a.key == b.key && a.id < b.id;
    }
    std::vector<const FakeRecord*> ordered(int index) const {
        std::vector<const FakeRecord*> list;
        for (const FakeRecord& r : t_.records) list.push_back(&r);
        std::stable_sort(
            list.begin(), list.end(), [this, index](const FakeRecord* a, const FakeRecord* b) {
                return before({keyOf(a->row, index), a->id}, {keyOf(b->row, index), b->id});
            });
        return list;
    }
    std::vector<const FakeRecord*> ordered() const { return ordered(index_); }
    FakeRecord* byId(long id) {
        for (FakeRecord& r : t_.records)
            if (r.id == id) return &r;
        return nullptr;
    }
    void take(const FakeRecord& r, StoreRow& row) {
        row = r.row;
        where_ = On;
        at_ = {keyOf(r.row), r.id};
        version_ = r.version;
    }
    int step(StoreRow& row, bool forward) {
        if (int rc = failed()) return rc;
        std::vector<const FakeRecord*> list = ordered();
        if (!forward) std::reverse(list.begin(), list.end());
        for (const FakeRecord* r : list) {
            Cursor c{keyOf(r->row), r->id};
            bool fromEnd = where_ == (forward ? Before : After);
            bool beyond = forward ? before(at_, c) : before(c, at_);
            if (where_ != (forward ? After : Before) && (fromEnd || beyond)) {
                take(*r, row);
                return kStoreOk;
            }
        }
        where_ = forward ? After : Before;
        return kStoreNoSuchRecord;
    }

    FakeTable& t_;
    int index_ = -1;
    Where where_ = Before;
    Cursor at_;
    int version_ = 0;
    std::string error_;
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
    configured = database ? database : "(null)";
    if (database && *database && configured != "fake") {
        error = "ZKT_DATABASE: not a database this program knows: " + configured;
        return -1;
    }
    return 0;
}

std::unique_ptr<Store> storeOpen(const std::string& designPath, const StoreSchema& schema,
                                 std::string& error) {
    if (designPath.find("BROKEN") != std::string::npos) {
        error = schema.dataName + ": not a database";
        return nullptr;
    }
    FakeTable& t = fakeTables()[designPath];
    t.schema = schema;
    ++t.opens;
    return std::make_unique<FakeStore>(t);
}

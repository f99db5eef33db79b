// Record storage: position and record semantics shared by both stores, over their look-ups.
#include "store/store_impl.h"

#include <algorithm>
#include <cassert>

// The text is written over the last one, in its place.
int StoreKeyed::fail(int code, const char* text) {
    storeMessageInto(error_, schema_, text);
    return code;
}

// The sizes of the pages read ahead, page by page while the program keeps
// stepping in one direction, to about a thousand records.
const int kAheadPages[] = {1, 8, 64, 256, 1024};
constexpr int kAheadSizes = sizeof kAheadPages / sizeof kAheadPages[0];
// After a full page of at least this many records, the next is asked for
// while it is served.
constexpr int kAheadSoon = 64;

// What the position logic relies on: a record of the current order under
// the mark, and the records read ahead within what was read.
void StoreKeyed::checkPosition() const {
    size_t keys = index_ >= 0 ? schema_.indexes[index_].fields.size() : 0;
    assert(mark_.place == StorePlace::Before || mark_.place == StorePlace::After ||
           mark_.key.size() == keys);
    assert(mark_.place != StorePlace::On || read_.rowId == mark_.rowId);
    assert(!justRead_ || mark_.place == StorePlace::On);
    assert(ahead_.next <= ahead_.rows.size());
    (void)keys;
}

void StoreKeyed::placeAt(StorePlace place) {
    mark_ = StoreMark();
    mark_.place = place;
}

// The position moved other than by a step, or the file was written: the
// records read ahead are dropped.
void StoreKeyed::moved() {
    ahead_ = StoreAhead();
    justRead_ = false;
}

// The found record becomes the current record and is read into `row`;
// `found` is left with the record current before (its buffers are reused).
void StoreKeyed::land(StoreFound& found, StoreRow& row) {
    assert(found.row.size() == schema_.fields.size());
    std::swap(read_, found);
    row = read_.row;
    mark_.place = StorePlace::On;
    mark_.rowId = read_.rowId;
    storeKeyInto(schema_, index_, read_.row, mark_.key);
}

// One record into one_.front(), `got` when there was one.
int StoreKeyed::lookUpOne(StoreLookup how, int index, const StoreMark& from, bool& got) {
    int rc = lookUp(how, index, from, 1, one_);
    got = rc == kStoreOk && !one_.empty();
    return rc;
}

int StoreKeyed::useIndex(int index) {
    if (index < -1 || index >= static_cast<int>(schema_.indexes.size()))
        return fail(kStoreError, "no index number " + std::to_string(index));
    index_ = index;
    return rewind();
}

int StoreKeyed::rewind() {
    moved();
    placeAt(StorePlace::Before);
    return kStoreOk;
}

// The next record from those read ahead in this direction, when they still
// show what a fresh look-up would; `served` false when a look-up is needed.
int StoreKeyed::stepFromAhead(StoreRow& row, bool forward, bool& served) {
    served = false;
    if (ahead_.forward != forward || ahead_.run == 0) {
        ahead_ = StoreAhead();
        ahead_.forward = forward;
        return kStoreOk;
    }
    if (ahead_.next >= ahead_.rows.size()) return kStoreOk;
    bool fresh = false;
    if (int rc = stillFresh(ahead_.stamp, fresh)) return rc;
    if (!fresh) { // read afresh, and in small pages again while the file changes
        ahead_.rows.clear();
        ahead_.next = 0;
        ahead_.run = 0;
        ahead_.pages = 0;
        return kStoreOk;
    }
    land(ahead_.rows[ahead_.next++], row); // served once
    served = true;
    return kStoreOk;
}

// A page of the records ahead, its size growing with the steps made.
int StoreKeyed::readAhead(StoreLookup how, bool forward, StoreRow& row, bool& got) {
    assert(ahead_.run >= 1);
    int limit = kAheadPages[std::min(ahead_.pages++, kAheadSizes - 1)];
    long long now = 0;
    if (int rc = stamp(now)) return rc;
    std::vector<StoreFound> found;
    if (int rc = lookUp(how, index_, mark_, limit, found)) return rc;
    assert(found.size() <= static_cast<size_t>(limit));
    if (found.size() == static_cast<size_t>(limit) && limit >= kAheadSoon) {
        StoreMark last;
        last.place = StorePlace::On;
        last.rowId = found.back().rowId;
        storeKeyInto(schema_, index_, found.back().row, last.key);
        lookUpSoon(forward ? StoreLookup::After : StoreLookup::Before, index_, last,
                   kAheadPages[std::min(ahead_.pages, kAheadSizes - 1)]);
    }
    got = !found.empty();
    ahead_.rows = std::move(found);
    ahead_.next = got ? 1 : 0;
    ahead_.forward = forward;
    ahead_.stamp = now;
    if (got) land(ahead_.rows.front(), row);
    return kStoreOk;
}

int StoreKeyed::step(StoreRow& row, bool forward) {
    checkPosition();
    justRead_ = false;
    StorePlace end = forward ? StorePlace::After : StorePlace::Before;
    if (mark_.place == end) {
        moved();
        return fail(kStoreNoSuchRecord, "no more records");
    }
    bool served = false;
    if (int rc = stepFromAhead(row, forward, served)) return rc;
    ahead_.run = ahead_.run + 1;
    if (!served) {
        bool fromEnd = mark_.place == (forward ? StorePlace::Before : StorePlace::After);
        StoreLookup how = fromEnd ? (forward ? StoreLookup::First : StoreLookup::Last)
                                  : (forward ? StoreLookup::After : StoreLookup::Before);
        bool got = false;
        if (int rc = readAhead(how, forward, row, got)) {
            moved();
            return rc;
        }
        if (!got) {
            moved();
            placeAt(end);
            return fail(kStoreNoSuchRecord, "no more records");
        }
    }
    justRead_ = true;
    return kStoreOk;
}

int StoreKeyed::find(const StoreRow& key, StoreRow& row) {
    moved();
    size_t keys = index_ >= 0 ? schema_.indexes[index_].fields.size() : 0;
    if (key.size() != keys) return fail(kStoreError, "a key of the wrong length");
    findMark_.key = key;
    bool got = false;
    if (int rc = lookUpOne(StoreLookup::AtLeast, index_, findMark_, got)) return rc;
    if (!got) {
        placeAt(StorePlace::After);
        return fail(kStoreNoSuchRecord, "no record with this key or a greater one");
    }
    land(one_.front(), row);
    justRead_ = true;
    if (mark_.key == key) return kStoreOk;
    return fail(kStoreNoSuchRecord, "no record with this key; the next one is shown");
}

int StoreKeyed::current(StoreRow& row) {
    checkPosition();
    if (mark_.place != StorePlace::On) return fail(kStoreNoRecordSelected, "no record selected");
    if (justRead_) {
        justRead_ = false;
        row = read_.row;
        return kStoreOk;
    }
    bool got = false;
    if (int rc = lookUpOne(StoreLookup::ByRowId, index_, mark_, got)) return rc;
    if (!got) {
        moved();
        mark_.place = StorePlace::Gap;
        return fail(kStoreChanged, "deleted by another user since it was read");
    }
    land(one_.front(), row);
    return kStoreOk;
}

void StoreKeyed::unforced(int index, long long count) {
    unforced_.push_back(index);
    notices_.push_back(storeUnforcedText(schema_, schema_.indexes[index], count));
}

// Runs `write` after the checks of the rules, in a transaction of its own
// when none is open and the checks need one, so that no other program
// writes between the checks and the write.
template <typename Write> int StoreKeyed::guarded(Write write) {
    bool own = !inTransaction_ && guardsWrites();
    if (own) {
        if (int rc = transact(StoreTx::Begin)) return rc;
        inTransaction_ = true;
    }
    int rc = write();
    if (!own) return rc;
    inTransaction_ = false;
    if (rc == kStoreOk && (rc = transact(StoreTx::Commit)) == kStoreOk) return rc;
    std::string why = error_;
    transact(StoreTx::Rollback);
    error_ = why;
    return rc;
}

// A unique index that is not in force (or, where the database asks for it,
// any unique index): a record whose key there is new (inserted, or changed
// from `old`) must not share it with another.
int StoreKeyed::checkUnforced(const StoreRow& row, const StoreRow* old, long long rowId) {
    bool all = checksUniqueFirst();
    for (int x = 0; x < static_cast<int>(schema_.indexes.size()); ++x) {
        bool unforced = std::find(unforced_.begin(), unforced_.end(), x) != unforced_.end();
        if (!unforced && !(all && schema_.indexes[x].unique)) continue;
        StoreMark at;
        storeKeyInto(schema_, x, row, at.key);
        if (old && storeKeyOf(schema_, x, *old) == at.key) continue;
        std::vector<StoreFound> found;
        if (int rc = lookUp(StoreLookup::AtLeast, x, at, 2, found)) return rc;
        for (const StoreFound& f : found)
            if (f.rowId != rowId && storeKeyOf(schema_, x, f.row) == at.key)
                return failWhole(kStoreDuplicate,
                                 storeDuplicateText(schema_, schema_.indexes[x], &row));
    }
    return kStoreOk;
}

// Each reference of the record names a record of the other file: one
// inserted, or one whose referring fields the amend changes (an empty
// reference is none).
int StoreKeyed::checkRefers(const StoreRow& row, const StoreRow* old) {
    for (const StoreLink& link : schema_.refers) {
        StoreRow values = storeLinkValues(link, row);
        if (storeEmptyValues(values) || (old && storeLinkValues(link, *old) == values)) continue;
        long long n = 0;
        if (int rc = countLinked(link, values, false, n)) return rc;
        if (n == 0) return failWhole(kStoreNoRef, storeNoRefText(schema_, link, row));
    }
    return kStoreOk;
}

// No record of another file refers to the record read by a key that the
// write deletes or changes.
int StoreKeyed::checkReferred(const StoreRow& old, const StoreRow* row) {
    bool locked = false;
    for (const StoreLink& link : schema_.referredBy) {
        StoreRow values = storeLinkValues(link, old);
        if (storeEmptyValues(values) || (row && storeLinkValues(link, *row) == values)) continue;
        if (!locked) {
            if (int rc = lockReferred()) return rc;
            locked = true;
        }
        long long n = 0;
        if (int rc = countLinked(link, values, true, n)) return rc;
        if (n > 0) return failWhole(kStoreInUse, storeInUseText(schema_, link, n, !row));
    }
    return kStoreOk;
}

int StoreKeyed::insert(const StoreRow& row) {
    moved();
    if (int rc = storeCheckRow(schema_, row, error_)) return rc;
    StoreFound added;
    writing_ = &row;
    int rc = guarded([&] {
        if (int c = checkUnforced(row, nullptr, 0)) return c;
        if (int c = checkRefers(row, nullptr)) return c;
        return add(row, added);
    });
    writing_ = nullptr;
    if (rc) return rc;
    added.row = row;
    StoreRow ignored;
    land(added, ignored);
    return kStoreOk;
}

int StoreKeyed::bulkInsert(const StoreRow& row, long long tag, long long& refused) {
    moved();
    refused = tag;
    if (!inTransaction_) return fail(kStoreError, "no transaction is open");
    if (int rc = storeCheckRow(schema_, row, error_)) return rc;
    if (guardsWrites()) return addChecked(row, tag, refused);
    return addBulk(row, tag, refused);
}

// A record of a bulk insert into a data file with rules that the database
// does not keep itself (references, a unique index not in force): checked
// and added as insert does, one at a time, never held.
int StoreKeyed::addChecked(const StoreRow& row, long long tag, long long& refused) {
    writing_ = &row;
    int rc = checkUnforced(row, nullptr, 0);
    if (rc == kStoreOk) rc = checkRefers(row, nullptr);
    StoreFound added;
    if (rc == kStoreOk) rc = add(row, added);
    writing_ = nullptr;
    refused = rc == kStoreOk ? 0 : tag;
    return rc;
}

int StoreKeyed::bulkEnd(long long& refused) {
    moved();
    refused = 0;
    return endBulk(refused);
}

int StoreKeyed::addBulk(const StoreRow& row, long long tag, long long& refused) {
    StoreFound added;
    int rc = add(row, added);
    refused = rc == kStoreOk ? 0 : tag;
    return rc;
}

int StoreKeyed::update(const StoreRow& row) {
    moved();
    if (mark_.place != StorePlace::On) return fail(kStoreNoRecordSelected, "no record selected");
    if (int rc = storeCheckRow(schema_, row, error_, &read_.row)) return rc;
    bool done = false;
    long long version = 0;
    writing_ = &row;
    int rc = guarded([&] {
        if (int c = checkUnforced(row, &read_.row, read_.rowId)) return c;
        if (int c = checkRefers(row, &read_.row)) return c;
        if (int c = checkReferred(read_.row, &row)) return c;
        if (int c = change(read_, &row, done, version)) return c;
        return done ? kStoreOk : fail(kStoreChanged, "changed by another user since it was read");
    });
    writing_ = nullptr;
    if (rc) return rc;
    read_.row = row;
    read_.version = version;
    mark_.key = storeKeyOf(schema_, index_, row);
    return kStoreOk;
}

int StoreKeyed::remove() {
    moved();
    if (mark_.place != StorePlace::On) return fail(kStoreNoRecordSelected, "no record selected");
    bool done = false;
    long long version = 0;
    int rc = guarded([&] {
        if (int c = checkReferred(read_.row, nullptr)) return c;
        if (int c = change(read_, nullptr, done, version)) return c;
        return done ? kStoreOk : fail(kStoreChanged, "changed by another user since it was read");
    });
    if (rc) return rc;
    mark_.place = StorePlace::Gap;
    return kStoreOk;
}

int StoreKeyed::begin() {
    moved();
    if (inTransaction_) return fail(kStoreError, "a transaction is already open");
    if (int rc = transact(StoreTx::Begin)) return rc;
    inTransaction_ = true;
    return kStoreOk;
}

int StoreKeyed::commit() {
    moved();
    if (!inTransaction_) return fail(kStoreError, "no transaction is open");
    int rc = transact(StoreTx::Commit);
    if (rc == kStoreBusy) return rc; // still open: commit again, or roll back
    inTransaction_ = false;
    if (rc != kStoreOk) {
        std::string why = error_;
        transact(StoreTx::Rollback);
        error_ = why;
    }
    return rc;
}

int StoreKeyed::beginRead() {
    moved();
    if (inTransaction_) return fail(kStoreError, "a transaction is already open");
    if (int rc = snapshot()) return rc;
    inTransaction_ = true;
    return kStoreOk;
}

int StoreKeyed::rollback() {
    moved();
    if (!inTransaction_) return fail(kStoreError, "no transaction is open");
    inTransaction_ = false;
    return transact(StoreTx::Rollback);
}

// The first look-up of a page and the mark it starts from; `none` when the
// page is empty without a look-up.
int StoreKeyed::pageStart(int index, const StorePage& ask, StoreLookup& how, StoreMark& from,
                          bool& none) {
    none = false;
    from.key = storeKeyOf(schema_, index, ask.at.row);
    from.rowId = ask.at.rowId;
    switch (ask.from) {
    case StorePageFrom::First: how = StoreLookup::First; return kStoreOk;
    case StorePageFrom::Last: how = StoreLookup::Last; return kStoreOk;
    case StorePageFrom::After: how = StoreLookup::After; return kStoreOk;
    case StorePageFrom::Before: how = StoreLookup::Before; return kStoreOk;
    case StorePageFrom::From: break;
    case StorePageFrom::AtLeast: return pageKey(index, ask.key, how, from);
    case StorePageFrom::Here:
        if (index != index_) return fail(kStoreError, "a page from the position in another order");
        none = mark_.place == StorePlace::After;
        how = mark_.place == StorePlace::Before ? StoreLookup::First : StoreLookup::After;
        from.key = mark_.key;
        from.rowId = mark_.rowId;
        if (mark_.place != StorePlace::On) return kStoreOk;
    }
    // Row ids are whole numbers: the first record after the one just
    // before `from` is `from` itself, or the next one when it is gone.
    how = StoreLookup::After;
    from.rowId -= 1;
    return kStoreOk;
}

// An AtLeast look-up on the leading fields of a key; the others at their lowest.
int StoreKeyed::pageKey(int index, const StoreRow& key, StoreLookup& how, StoreMark& from) {
    std::vector<int> fields = index >= 0 ? schema_.indexes[index].fields : std::vector<int>();
    if (key.size() > fields.size()) return fail(kStoreError, "a key of the wrong length");
    how = StoreLookup::AtLeast;
    from.key = key;
    for (size_t k = key.size(); k < fields.size(); ++k) {
        StoreValue lowest;
        long long high = 0;
        if (!storeIsText(schema_.fields[fields[k]]))
            storeNumberRange(schema_.fields[fields[k]], lowest.number, high);
        from.key.push_back(lowest);
    }
    return kStoreOk;
}

int StoreKeyed::page(int index, const StorePage& ask, std::vector<StoreListed>& out) {
    out.clear();
    if (index < -1 || index >= static_cast<int>(schema_.indexes.size()))
        return fail(kStoreError, "no index number " + std::to_string(index));
    StoreLookup how;
    StoreMark from;
    bool none = false;
    if (int rc = pageStart(index, ask, how, from, none)) return rc;
    if (ask.filter && !none) return pageKept(index, how, std::move(from), ask, out);
    std::vector<StoreFound> found;
    if (!none && ask.count > 0)
        if (int rc = lookUp(how, index, from, ask.count, found)) return rc;
    for (StoreFound& f : found) out.push_back({std::move(f.row), f.rowId});
    return kStoreOk;
}

// A filtered page: the records the database sends are checked again, and
// while some were not kept, more are asked for after the last one sent.
int StoreKeyed::pageKept(int index, StoreLookup how, StoreMark from, const StorePage& ask,
                         std::vector<StoreListed>& out) {
    std::vector<StoreFound> found;
    bool backwards = how == StoreLookup::Last || how == StoreLookup::Before;
    while (out.size() < static_cast<size_t>(std::max(ask.count, 0))) {
        int limit = ask.count - static_cast<int>(out.size());
        if (int rc = lookUpKept(how, index, from, limit, *ask.filter, found)) return rc;
        if (found.size() == static_cast<size_t>(limit)) { // more may follow the last one
            storeKeyInto(schema_, index, found.back().row, from.key);
            from.rowId = found.back().rowId;
            how = backwards ? StoreLookup::Before : StoreLookup::After;
        }
        for (StoreFound& f : found)
            if (storeFilterKeeps(schema_, *ask.filter, f.row))
                out.push_back({std::move(f.row), f.rowId});
        if (found.size() < static_cast<size_t>(limit)) break;
    }
    return kStoreOk;
}

// A scan from the start of an order, or from a key, in one look-up where
// the database part can stream it; the database checks the end too.
int StoreKeyed::scan(const StoreScan& ask, const std::function<bool(const StoreListed&)>& take) {
    StorePageFrom from = ask.start.from;
    bool fromStart = from == StorePageFrom::First || from == StorePageFrom::AtLeast;
    if (!fromStart || ask.index < -1 || ask.index >= static_cast<int>(schema_.indexes.size()))
        return Store::scan(ask, take);
    StoreLookup how;
    StoreMark mark;
    bool none = false;
    if (int rc = pageStart(ask.index, ask.start, how, mark, none)) return rc;
    StoreFilter sent; // the records kept and the end, both
    if (ask.start.filter) sent.parts.push_back(*ask.start.filter);
    if (ask.end) sent.parts.push_back(*ask.end);
    const StoreFilter* kept = ask.start.filter;
    auto each = [&](StoreFound& found) {
        if (kept && !storeFilterKeeps(schema_, *kept, found.row)) return true;
        return take(StoreListed{std::move(found.row), found.rowId});
    };
    bool streamed = false;
    int rc = lookUpStream(how, ask.index, mark, sent, each, streamed);
    return streamed ? rc : Store::scan(ask, take);
}

int StoreKeyed::select(const StoreListed& record, StoreRow& row) {
    moved();
    StoreMark at;
    at.rowId = record.rowId;
    bool got = false;
    if (int rc = lookUpOne(StoreLookup::ByRowId, index_, at, got)) return rc;
    if (!got) return fail(kStoreChanged, "deleted by another user since it was read");
    land(one_.front(), row);
    return kStoreOk;
}

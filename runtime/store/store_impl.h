// Record storage: what the SQLite and PostgreSQL stores share (not for use above the store).
#pragma once

#include "runtime/store/store.h"

#include <string>
#include <vector>

// Position of a store: before the first record, on a record, between two
// records (where a deleted one was), or after the last.
enum class StorePlace { Before, On, Gap, After };

// The key of the position in the current order: the index's field values,
// then the row id that breaks ties (insertion order).
struct StoreMark {
    StorePlace place = StorePlace::Before;
    StoreRow key;
    long long rowId = 0;
};

// The look-ups a store's database makes for the position logic below, in
// the order of an index (-1: row id order): the first or last record, the
// one after or before a mark (its key, then its row id), the first whose key
// is at least the mark's key, or the record with the mark's row id.
enum class StoreLookup { First, Last, After, Before, AtLeast, ByRowId };

// The steps of a transaction, as a store's database runs them.
enum class StoreTx { Begin, Commit, Rollback };

// One record as a look-up found it: row id, row version (0 where the
// database keeps none) and values.
struct StoreFound {
    long long rowId = 0;
    long long version = 0;
    StoreRow row;
};

// The record semantics both stores share: position, steps from the current
// record's key, find, and the checks of insert, amend and delete. The
// database part supplies look-ups and writes.
class StoreKeyed : public Store {
public:
    explicit StoreKeyed(const StoreSchema &schema) : schema_(schema) {}
    int useIndex(int index) override;
    int rewind() override;
    int next(StoreRow &row) override { return step(row, true); }
    int prev(StoreRow &row) override { return step(row, false); }
    int find(const StoreRow &key, StoreRow &row) override;
    int current(StoreRow &row) override;
    bool selected() const override { return mark_.place == StorePlace::On; }
    int insert(const StoreRow &row) override;
    int update(const StoreRow &row) override;
    int remove() override;
    int begin() override;
    int commit() override;
    int rollback() override;
    int page(int index, const StorePage &ask, std::vector<StoreListed> &out) override;
    int select(const StoreListed &record, StoreRow &row) override;
    std::string lastError() const override { return error_; }

protected:
    // kStoreOk with `found` telling whether a record was found into `out`,
    // or a failure code (after fail).
    virtual int lookUp(StoreLookup how, int index, const StoreMark &from, StoreFound &out,
                       bool &found) = 0;
    // Adds a record; its row id and version into `added`.
    virtual int add(const StoreRow &row, StoreFound &added) = 0;
    // Rewrites (`row` set) or deletes (`row` null) the record `read` unless
    // it changed since it was read; `done` false when it had. The new
    // version into `version`.
    virtual int change(const StoreFound &read, const StoreRow *row, bool &done,
                       long long &version) = 0;
    // Runs one step of a transaction on the database.
    virtual int transact(StoreTx step) = 0;
    int fail(int code, const std::string &text);
    const StoreSchema &schema() const { return schema_; }
    bool inTransaction() const { return inTransaction_; }

private:
    int step(StoreRow &row, bool forward);
    void land(const StoreFound &found, StoreRow &row);
    void placeAt(StorePlace place);
    int pageStart(int index, const StorePage &ask, StoreLookup &how, StoreMark &from, bool &none);
    int pageKey(int index, const StoreRow &key, StoreLookup &how, StoreMark &from);

    StoreSchema schema_;
    int index_ = -1;
    StoreMark mark_;
    StoreFound read_; // the current record as it was read, for amend and delete
    bool inTransaction_ = false;
    std::string error_;
};

// Type class of a field: number (i, u, d) or text (s).
bool storeIsText(const StoreField &field);

// Smallest and largest value a number field of this type and size holds.
void storeNumberRange(const StoreField &field, long long &low, long long &high);

// 0 when every value of `row` fits its field, else kStoreTooLarge with
// `error` naming the field. A row of the wrong length is kStoreError. With
// `stored` (the record as read), a value equal to the stored one is kept
// whether or not it fits, and a stored value that does not fit is never
// overwritten with another.
int storeCheckRow(const StoreSchema &schema, const StoreRow &row, std::string &error,
                  const StoreRow *stored = nullptr);

// The values of the current index's fields, in key order, taken from `row`.
StoreRow storeKeyOf(const StoreSchema &schema, int index, const StoreRow &row);

// True when two names are the same without regard to ASCII case.
bool storeSameName(const std::string &a, const std::string &b);

// "data file NAME: " + text, the shape of every store message.
std::string storeMessage(const StoreSchema &schema, const std::string &text);

// The SQLite store: the database `designPath`.DB beside the design.
std::unique_ptr<Store> storeOpenSqlite(const std::string &designPath, const StoreSchema &schema,
                                       std::string &error);

// Where the PostgreSQL store connects, and what its messages may show of it.
struct StorePgTarget {
    std::string conninfo;             // the connection string or URI as given
    std::string shown;                // database and host, short, for messages
    std::vector<std::string> secrets; // the password as written and as read: never shown
    int timeoutMs = 30000;            // the longest wait for one answer of the server
};

// The target of a connection string or URI: `shown` built from its parsed
// parts, `secrets` every form of its password.
StorePgTarget storePgTarget(const std::string &conninfo);

// `text` with every secret removed.
std::string storeWithoutSecrets(const std::string &text, const std::vector<std::string> &secrets);

// The PostgreSQL store of `target`.
std::unique_ptr<Store> storeOpenPg(const StorePgTarget &target, const StoreSchema &schema,
                                   std::string &error);

// Record storage: what the SQLite and PostgreSQL stores share (not for use above the store).
#pragma once

#include "store/store.h"

#include <string>
#include <vector>

class Design;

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

// The records read ahead of the position in one direction, and the
// database's state when they were read.
struct StoreAhead {
    std::vector<StoreFound> rows;
    size_t next = 0;     // the first record not yet served
    bool forward = true; // the direction they were read in
    int run = 0;         // consecutive steps in that direction
    int pages = 0;       // pages read for those steps
    long long stamp = 0; // what StoreKeyed::stamp gave before they were read
};

// The record semantics both stores share: position, steps from the current
// record's key, find, and the checks of insert, amend and delete. The
// database part supplies look-ups and writes.
class StoreKeyed : public Store {
public:
    explicit StoreKeyed(const StoreSchema& schema) : schema_(schema) {}
    int useIndex(int index) override;
    int rewind() override;
    int next(StoreRow& row) override { return step(row, true); }
    int prev(StoreRow& row) override { return step(row, false); }
    int find(const StoreRow& key, StoreRow& row) override;
    int current(StoreRow& row) override;
    bool selected() const override { return mark_.place == StorePlace::On; }
    int insert(const StoreRow& row) override;
    int update(const StoreRow& row) override;
    int remove() override;
    int begin() override;
    int commit() override;
    int rollback() override;
    int beginRead() override;
    int bulkInsert(const StoreRow& row, long long tag, long long& refused) override;
    int bulkEnd(long long& refused) override;
    int page(int index, const StorePage& ask, std::vector<StoreListed>& out) override;
    int scan(const StoreScan& ask, const std::function<bool(const StoreListed&)>& take) override;
    int select(const StoreListed& record, StoreRow& row) override;
    std::string lastError() const override { return error_; }
    std::vector<std::string> notices() const override { return notices_; }
    long long statements() const override { return statements_; }

protected:
    // Up to `limit` records (at least 1) of a look-up into `out`, nearest
    // first; none found is no failure. kStoreOk, or a failure code (after fail).
    virtual int lookUp(StoreLookup how, int index, const StoreMark& from, int limit,
                       std::vector<StoreFound>& out) = 0;
    // A look-up whose records the database has also checked against
    // `filter`, where it can: the records it keeps, and perhaps others,
    // which the caller checks again. By default the plain look-up.
    virtual int lookUpKept(StoreLookup how, int index, const StoreMark& from, int limit,
                           const StoreFilter& filter, std::vector<StoreFound>& out) {
        (void)filter;
        return lookUp(how, index, from, limit, out);
    }
    // A look-up from `from` on without a limit, whose records the database
    // checked against `filter` where it can (the caller checks them again),
    // each handed to `take` until it returns false; `streamed` false when
    // the database part cannot send them so (then pages are read). By
    // default it cannot.
    virtual int lookUpStream(StoreLookup how, int index, const StoreMark& from,
                             const StoreFilter& filter,
                             const std::function<bool(StoreFound&)>& take, bool& streamed) {
        (void)how, (void)index, (void)from, (void)filter, (void)take;
        streamed = false;
        return kStoreOk;
    }
    // Adds a record; its row id and version into `added`.
    virtual int add(const StoreRow& row, StoreFound& added) = 0;
    // Rewrites (`row` set) or deletes (`row` null) the record `read` unless
    // it changed since it was read; `done` false when it had. The new
    // version into `version`.
    virtual int change(const StoreFound& read, const StoreRow* row, bool& done,
                       long long& version) = 0;
    // Adds a record of a bulk insert (checked, in a transaction), or holds
    // it to send with others; `refused` as bulkInsert sets it. By default
    // one add a record.
    virtual int addBulk(const StoreRow& row, long long tag, long long& refused);
    int addChecked(const StoreRow& row, long long tag, long long& refused);
    // Sends the records of a bulk insert still held.
    virtual int endBulk(long long& refused) {
        (void)refused;
        return kStoreOk;
    }
    // Runs one step of a transaction on the database.
    virtual int transact(StoreTx step) = 0;
    // Begins a read transaction that sees one state of the database; a
    // database part without one begins an ordinary transaction.
    virtual int snapshot() { return transact(StoreTx::Begin); }
    // The database's state before records are read ahead, and whether
    // records read at `stamp` still show what a fresh look-up would.
    virtual int stamp(long long& now) = 0;
    virtual int stillFresh(long long stamp, bool& fresh) = 0;
    // The checks of the rules the database does not keep itself, made
    // before a write in the same transaction (`old` the record as read, for
    // an amend and a delete; `row` null for a delete): kStoreOk, or a
    // failure code with its text. Referring: each reference of `row` names
    // a record (kStoreNoRef). Referred to: no record of another file refers
    // to `old` by a key that changes or goes (kStoreInUse).
    int checkRefers(const StoreRow& row, const StoreRow* old);
    int checkReferred(const StoreRow& old, const StoreRow* row);
    // What those checks ask the database part: the records of the other
    // file of `link` whose columns hold `values`, into `n`. With `referred`
    // this record is the one referred to: the other file is locked against
    // new references until the write's transaction ends, and in this file
    // itself the record read is not counted. Without, a record found is
    // locked against a delete or a change of its key. 0 or a failure code
    // with its text.
    virtual int countLinked(const StoreLink& link, const StoreRow& values, bool referred,
                            long long& n) {
        (void)link, (void)values, (void)referred;
        n = 0;
        return kStoreOk;
    }
    // Before the first count of a referred-to check: where the database
    // needs it, the record read locked, so that a write that refers to it and
    // has not ended yet is waited for, and counted once it has.
    virtual int lockReferred() { return kStoreOk; }
    // Whether every unique index is looked up before a write, as well as
    // kept by the database: where a refused write would end the transaction
    // it is made in.
    virtual bool checksUniqueFirst() const { return false; }
    // Whether a write needs a transaction of its own around its checks.
    virtual bool guardsWrites() const { return !unforced_.empty(); }
    // A unique index of the schema that the database could not make unique
    // (records already share a key): told once, and kept by look-ups.
    void unforced(int index, long long count);
    // The look-up of the page after a full one, which a step will likely
    // ask for next: a database part that can send it without waiting does,
    // and takes its answer when it is asked for (a stamp no later than its
    // sending). By default nothing is sent before it is asked for.
    virtual void lookUpSoon(StoreLookup how, int index, const StoreMark& from, int limit) {
        (void)how, (void)index, (void)from, (void)limit;
    }
    int fail(int code, const char* text);
    int fail(int code, const std::string& text) { return fail(code, text.c_str()); }
    // A failure whose text already names what it is about.
    int failWhole(int code, const std::string& text) {
        error_ = text;
        return code;
    }
    const StoreSchema& schema() const { return schema_; }
    long long readRowId() const { return read_.rowId; } // of the current record as read
    // The record an insert or amend under way writes, for the texts of its failures; or null.
    const StoreRow* writing() const { return writing_; }
    bool inTransaction() const { return inTransaction_; }
    // Each statement the database part sends counts here.
    void counted() { ++statements_; }

private:
    int step(StoreRow& row, bool forward);
    int stepFromAhead(StoreRow& row, bool forward, bool& served);
    int readAhead(StoreLookup how, bool forward, StoreRow& row, bool& got);
    void land(StoreFound& found, StoreRow& row);
    void placeAt(StorePlace place);
    void moved();
    void checkPosition() const;
    int lookUpOne(StoreLookup how, int index, const StoreMark& from, bool& got);
    int pageStart(int index, const StorePage& ask, StoreLookup& how, StoreMark& from, bool& none);
    int pageKey(int index, const StoreRow& key, StoreLookup& how, StoreMark& from);
    int pageKept(int index, StoreLookup how, StoreMark from, const StorePage& ask,
                 std::vector<StoreListed>& out);
    template <typename Write> int guarded(Write write);
    int checkUnforced(const StoreRow& row, const StoreRow* old, long long rowId);

    StoreSchema schema_;
    int index_ = -1;
    StoreMark mark_;
    StoreFound read_;       // the current record as it was read, for amend and delete
    bool justRead_ = false; // read_ came from the step or find just made
    StoreAhead ahead_;
    std::vector<StoreFound> one_; // what a look-up of one record found, kept for the next
    StoreMark findMark_;          // the key of the last find, kept likewise
    bool inTransaction_ = false;
    long long statements_ = 0;
    std::string error_;
    std::vector<int> unforced_; // positions of unique indexes kept by look-ups
    const StoreRow* writing_ = nullptr;
    std::vector<std::string> notices_;
};

// How a store's database writes its SQL: the quoted names, and its
// placeholders (? or $1, $2, ...).
struct StoreDialect {
    bool numbered = false;
    std::string table, row;           // quoted table and row id column
    std::string head;                 // SELECT row id[, version], fields FROM table
    std::vector<std::string> columns; // quoted field names, in design order
    // How the database compares as a filter does: the condition that
    // `column` (of `field`) stands as `sign` (= <> < <= > >=) to `param`, a
    // value of the field's kind, true also for a value read as empty (NULL, or
    // another kind in a number column) when `emptyPasses`. It may hold for
    // more records (values of another kind), which the caller checks again;
    // never for fewer. Null: no filter is sent.
    std::string (*compare)(const StoreField& field, const std::string& column, const char* sign,
                           const std::string& param, bool emptyPasses) = nullptr;
    // Whether the database takes only texts in UTF-8: a comparison with
    // another constant is left to the store's own check.
    bool utf8Only = false;
};

// A constant of a filter's condition, bound as a value of field `field`.
struct StoreFilterParam {
    int field = -1;
    StoreValue value;
};

// The condition of `filter` in the dialect's SQL, its constants numbered
// from parameter `from` on and appended to `constants`: true for every
// record the filter keeps, and as few others as the dialect can tell.
std::string storeFilterCondition(const StoreSchema& schema, const StoreDialect& dialect,
                                 const StoreFilter& filter, size_t from,
                                 std::vector<StoreFilterParam>& constants);

// The text of a look-up for `limit` records as storeLookUpTexts makes it
// (with `nullable`; `nullAware` as for storeLookUpText), with the condition
// of `filter` added: the look-up's own parameters (storeLookUpParams for a
// limit of 1), then `constants`, then the limit.
std::string storeFilteredLookUpText(const StoreSchema& schema, const StoreDialect& dialect,
                                    const std::vector<bool>* nullable, StoreLookup how, int index,
                                    bool nullAware, const StoreFilter& filter,
                                    std::vector<StoreFilterParam>& constants);

// `count` placeholders from parameter number `from` (1-based), comma separated.
std::string storePlaceholders(const StoreDialect& dialect, size_t from, size_t count);

// The texts of the look-ups of every order (position index + 1, so 0 is
// row id order), built once per data file: of each StoreLookup one that
// takes its LIMIT from its last parameter and one with LIMIT 1 (a plan the
// server need not make for any limit). With `nullable` (by field, where a
// column may hold NULL), each order has besides texts of After and Before
// that are right where a key holds NULL, which sorts first and compares as
// nothing (the plain ones, for an order over no such column).
using StoreLookUpTexts = std::vector<std::vector<std::string>>;
StoreLookUpTexts storeLookUpTexts(const StoreSchema& schema, const StoreDialect& dialect,
                                  const std::vector<bool>* nullable = nullptr);
// Where the text of a look-up for `limit` records is among those of its
// order; `nullAware` for one right where a key holds NULL.
size_t storeLookUpText(StoreLookup how, int limit, bool nullAware = false);

// One parameter of a look-up: a key value of field `field`, or (field -1) a number.
struct StoreParam {
    int field = -1;
    const StoreValue* value = nullptr;
    long long number = 0;
};

// The parameters of the look-up text for `limit`, in the order of its placeholders.
void storeLookUpParams(const StoreSchema& schema, StoreLookup how, int index, const StoreMark& from,
                       int limit, std::vector<StoreParam>& out);

// Type class of a field: number (i, u, d) or text (s).
bool storeIsText(const StoreField& field);

// Smallest and largest value a number field of this type and size holds.
void storeNumberRange(const StoreField& field, long long& low, long long& high);

// 0 when every value of `row` fits its field, else kStoreTooLarge with
// `error` naming the field. A row of the wrong length is kStoreError. With
// `stored` (the record as read), a value equal to the stored one is kept
// whether or not it fits, and a stored value that does not fit is never
// overwritten with another.
int storeCheckRow(const StoreSchema& schema, const StoreRow& row, std::string& error,
                  const StoreRow* stored = nullptr);

// The values of the current index's fields, in key order, taken from `row`.
StoreRow storeKeyOf(const StoreSchema& schema, int index, const StoreRow& row);
// The same into `key`, in its place.
void storeKeyInto(const StoreSchema& schema, int index, const StoreRow& row, StoreRow& key);

// True when two names are the same without regard to ASCII case.
bool storeSameName(const std::string& a, const std::string& b);

// "data file NAME: " + text, the shape of every store message.
std::string storeMessage(const StoreSchema& schema, const std::string& text);
// The same over `out`, in its place.
void storeMessageInto(std::string& out, const StoreSchema& schema, const char* text);

// The CREATE TABLE text `created` of a table another tool made, rewritten
// into `out` to make the table `name` with every column and rule of the old
// one and the column definition `rowColumn` after its columns: a PRIMARY KEY
// is kept as a UNIQUE (the row id column is the key), and the declared type
// of each column named in `integers` becomes INTEGER. 0, or -1 with `why`
// saying why the table cannot be rebuilt.
int storeRebuiltTable(const std::string& created, const std::string& name,
                      const std::string& rowColumn, const std::vector<std::string>& integers,
                      std::string& out, std::string& why);

// The rules of design.rules (and of the designs of its folder that refer to
// it) into `schema`, whose fields and indexes are made already.
void storeSchemaRules(const Design& design, StoreSchema& schema);
// True when every value is empty (a number 0, a text of blanks): no reference.
bool storeEmptyValues(const StoreRow& values);
// The values of a link's fields in `row`, in key order.
StoreRow storeLinkValues(const StoreLink& link, const StoreRow& row);
// The texts of the writes the rules refuse, and of a unique index not in force.
// A duplicate names the key's fields and, where `row` is known, their values.
std::string storeDuplicateText(const StoreSchema& schema, const StoreIndex& index,
                               const StoreRow* row);
std::string storeNoRefText(const StoreSchema& schema, const StoreLink& link, const StoreRow& row);
std::string storeInUseText(const StoreSchema& schema, const StoreLink& link, long long count,
                           bool deleting);
std::string storeUnforcedText(const StoreSchema& schema, const StoreIndex& index, long long count);

// The SQLite store: the database `designPath`.DB beside the design.
std::unique_ptr<Store> storeOpenSqlite(const std::string& designPath, const StoreSchema& schema,
                                       std::string& error);

// A text that a message may echo with a password in it, and what it shows instead.
struct StoreEcho {
    std::string text, shown;
};

// Where the PostgreSQL store connects, and what its messages may show of it.
struct StorePgTarget {
    std::string conninfo;          // the connection string or URI as given
    std::string shown;             // database and host, short, for messages
    std::vector<StoreEcho> echoes; // where a password may show: the connection text, and
                                   // parts that a URI parser filled with pieces of one
    int timeoutMs = 30000;         // the longest wait for one answer of the server
    int readAheadMs = 200;         // how long records read ahead are served
};

// The target of a connection string or URI: `shown` built from its parsed
// parts, `echoes` the texts that hold its passwords.
StorePgTarget storePgTarget(const std::string& conninfo);

// `text` with each echo shown without its password; the rest as it is.
std::string storeWithoutSecrets(const std::string& text, const std::vector<StoreEcho>& echoes);

// Whether the SQLite data file of `designPath` holds the schema's table:
// 0 with `exists` set (true also when the file cannot be looked into).
int storeSqliteExists(const std::string& designPath, const StoreSchema& schema, bool& exists);
// Whether the server of `target` holds the schema's table: 0 with `exists`
// set, or -1 with `error` set.
int storePgExists(const StorePgTarget& target, const StoreSchema& schema, bool& exists,
                  std::string& error);
// The server's system identifier and the database's object id, as one text.
int storePgIdentity(const StorePgTarget& target, std::string& identity, std::string& error);

// The texts of a bulk insert on the server: the records go by COPY into a
// temporary staging table (their order `n` and the caller's tag first),
// then into the table in one statement in their order, so that the row ids
// follow it. When that statement fails on a record, the failing one is
// sought by inserting parts (by `n`). A large load's later parts go by COPY
// straight into the table (`straight`, `straightAgain` after a part before
// it), each under a savepoint that `straightUndo` goes back to when the
// table refuses a record of the part.
struct StorePgBulkSql {
    std::string create, copy, insertAll, insertPart, tagOf, empty;
    std::string straight, straightAgain, straightUndo;
};
StorePgBulkSql storePgBulkSql(const StoreSchema& schema, const std::string& table,
                              const std::vector<std::string>& columns);
// One record as a line of COPY's text format, appended to `out`; a text
// ends at a NUL, as a statement's parameter does.
void storePgCopyLine(const StoreSchema& schema, const StoreRow& row, long long n, long long tag,
                     std::string& out);
// The same line without the order and the tag, as the table takes it.
void storePgCopyFields(const StoreSchema& schema, const StoreRow& row, std::string& out);
// Whether a server error (its SQLSTATE) may be a refusal of a record (a
// constraint, a trigger, a value the column cannot take) rather than a
// failure of the server, its connection, its resources or its locks.
bool storePgRefusal(const std::string& state);

// The PostgreSQL store of `target`.
std::unique_ptr<Store> storeOpenPg(const StorePgTarget& target, const StoreSchema& schema,
                                   std::string& error);

// Record storage of the run-time library: one open data file behind one small interface.
//
// Nothing above this interface knows SQL. A store holds the records of one
// data file in key order of its current index; it keeps a position (before
// the first record, on a record, or after the last) and steps from the
// current record's key, so that steps stay right when another program
// changes the file in between.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Results. 0 is success; the others match the ZK_ codes of zkt.h where one exists.
constexpr int kStoreOk = 0;
constexpr int kStoreNoRecordSelected = -2; // ZK_NRS
constexpr int kStoreNoSuchRecord = -3;     // ZK_NSR
constexpr int kStoreChanged = -4;          // amended or deleted by another program since read
constexpr int kStoreBusy = -5;             // locked beyond the busy timeout
constexpr int kStoreFull = -6;             // disk full
constexpr int kStoreTooLarge = -7;         // a value does not fit its field
constexpr int kStoreLost = -8;             // connection lost; the next operation reconnects
constexpr int kStoreDuplicate = -12;       // another record has this key of a unique index
constexpr int kStoreNoRef = -13;           // a reference names a record that does not exist
constexpr int kStoreInUse = -14;           // records of another data file refer to this one
constexpr int kStoreError = -1;            // anything else; see lastError()

// One field of the data file: design name, type 'i', 'u', 'd' or 's', size
// in bytes (i/u: 1, 2 or 4; d: 4) or characters (s).
struct StoreField {
    std::string name;
    char type = 'i';
    int size = 2;
};

// One index: its name, the 0-based positions of its fields in key order,
// and whether no two records may share its key.
struct StoreIndex {
    std::string name;
    std::vector<int> fields;
    bool unique = false;
};

// A reference between this data file and another (or itself): fields of
// this one paired, in key order, with columns of the other's table.
// Referring: this file's fields hold the key of a record of the other by
// its unique index. Referred to: this file's key fields, and the other's
// fields that hold them.
struct StoreLink {
    std::string design; // the other data file's design path, without extension
    std::string table;  // its table
    std::string name;   // its name in messages
    std::vector<int> fields;
    std::vector<std::string> columns;
};

// What a data file looks like, as the design describes it.
struct StoreSchema {
    std::string table;    // the design's last path component, upper case
    std::string dataName; // the data file's name, for messages
    std::vector<StoreField> fields;
    std::vector<StoreIndex> indexes;
    std::vector<StoreLink> refers;     // the records this file's records refer to
    std::vector<StoreLink> referredBy; // the files whose records refer to this one's
};

// How a value is stored when another program stored it otherwise than its
// field would: no value, an integer in a text field, a real, a text in a
// number field, or bytes. Kept so that the value is compared and left as it
// is stored; Field for every value the stores write.
enum class StoreKind : char { Field, Null, Integer, Real, Text, Blob };

// One field's value: `number` for i, u and d (dates as YYYYMMDD, decimal
// places as the scaled integer), `text` (UTF-8) for s. A value of another
// kind has its content in `text` (a real as its shortest exact decimal, an
// integer also in `number`), and `stored` says which.
struct StoreValue {
    long long number = 0;
    std::string text;
    StoreKind stored = StoreKind::Field;
    bool operator==(const StoreValue& o) const {
        return number == o.number && text == o.text && stored == o.stored;
    }
};
using StoreRow = std::vector<StoreValue>; // one value per field, in design order

// One record of a list read by Store::page: its values and the row id that
// places it among records of equal key.
struct StoreListed {
    StoreRow row;
    long long rowId = 0;
};

// How a filter compares a field's value with its constant: as the value
// orders against it (texts by their bytes, numbers as stored), or whether a
// text begins with it.
enum class StoreCompare { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Starts };

// Which records a filtered page lists: a comparison of the field at
// position `field` with `value` (of that field's kind), or all (And) or any
// (Or) of `parts`; an And of no parts keeps every record. A value stored
// otherwise than its field would is compared as read: a number field's
// `number`, a text field's `text`.
struct StoreFilter {
    enum Kind { Compare, And, Or } kind = And;
    int field = -1;
    StoreCompare op = StoreCompare::Equal;
    StoreValue value;
    std::vector<StoreFilter> parts;
};

// True when the filter keeps the record `row` of a data file of `schema`.
bool storeFilterKeeps(const StoreSchema& schema, const StoreFilter& filter, const StoreRow& row);

// Where a page of a list begins. First and Last: at either end. After and
// Before: next to `at`, a record of an earlier page. From: at `at` itself
// (or the next one when it is gone). AtLeast: at the first record whose
// leading key fields are at least `key` (it holds one to all of the
// index's fields, in key order). Here: at the store's position, its
// record or the next one (from the first record before the first, none
// after the last), in the current index only.
enum class StorePageFrom { First, Last, After, Before, From, AtLeast, Here };

// What Store::page is asked for.
struct StorePage {
    StorePageFrom from = StorePageFrom::First;
    StoreListed at;
    StoreRow key;
    int count = 1;
    // Only the records it keeps, when set: the database compares where it
    // can compare as the filter does, so that only those records are sent.
    const StoreFilter* filter = nullptr;
};

// What Store::scan reads: in the order of `index`, from `start.from` (First,
// or AtLeast `start.key`) on, the records `start.filter` keeps (every one
// without). `end`, when set, keeps the records of the order up to the last
// one wanted and none after it: a store may leave out those it does not
// keep, and the caller stops at the first past the end it is given.
struct StoreScan {
    int index = -1;
    StorePage start;
    const StoreFilter* end = nullptr;
};

class Store {
public:
    virtual ~Store() = default;
    // Selects the order: an index position of the schema, or -1 for
    // insertion order. The position goes before the first record.
    virtual int useIndex(int index) = 0;
    // Before the first record.
    virtual int rewind() = 0;
    // To the next / previous record in the current order, read into `row`.
    // Past the end (before the start) the position goes after the last
    // (before the first) record, `row` is unchanged, kStoreNoSuchRecord.
    // Steps in one direction read the records ahead a page at a time; a
    // record served from the page is never older than a fresh look-up would
    // show (SQLite: nothing was committed since the page was read; the
    // server: the page is younger than ZKT_READ_AHEAD_MS, 200 by default).
    virtual int next(StoreRow& row) = 0;
    virtual int prev(StoreRow& row) = 0;
    // `key` holds the current index's field values in key order. Positions on
    // the first record whose key is >= key and reads it: kStoreOk when equal,
    // kStoreNoSuchRecord when only greater (row read) or when there is none
    // (position after the last, row unchanged).
    virtual int find(const StoreRow& key, StoreRow& row) = 0;
    // The record at the position; kStoreNoRecordSelected when on none. The
    // record is read again, so that it shows what another program wrote
    // since; kStoreChanged when another program deleted it (the position
    // then stays between its neighbours). Right after the next, prev or
    // find that read it, it is served as read, without a second look-up.
    virtual int current(StoreRow& row) = 0;
    // True when the position is on a record (one read, found or written),
    // without reading it again.
    virtual bool selected() const = 0;
    // Inserts a record; it becomes the current record.
    virtual int insert(const StoreRow& row) = 0;
    // Rewrites the current record; kStoreNoRecordSelected without one,
    // kStoreChanged (nothing written) when another program changed or
    // deleted it since it was read.
    virtual int update(const StoreRow& row) = 0;
    // Deletes the current record; the position stays between its
    // neighbours (next reads the one after, prev the one before).
    // kStoreNoRecordSelected without one; kStoreChanged (nothing deleted)
    // when another program changed or deleted it since it was read.
    virtual int remove() = 0;
    // One transaction over the writes of this data file: begin, then commit
    // or rollback. A begin while one is open, or a commit or rollback
    // without one, is kStoreError. Closing the store without a commit rolls
    // back.
    virtual int begin() = 0;
    virtual int commit() = 0;
    virtual int rollback() = 0;
    // A read transaction, ended by commit or rollback like the others: from
    // its first read on, every read sees the data file as it was then,
    // whatever other programs write meanwhile (SQLite: one read transaction;
    // the server: a repeatable-read, read-only transaction). A store that
    // cannot read so begins a transaction of writes.
    virtual int beginRead() { return begin(); }
    // A page of a list: up to `ask.count` records in the order of `index`
    // (-1: insertion order), nearest first, so backwards for Last and
    // Before. The position does not move. Fewer records when the order
    // ends; none is no failure.
    virtual int page(int index, const StorePage& ask, std::vector<StoreListed>& out) = 0;
    // The records of `ask`, in their order, each handed to `take` until it
    // returns false or the order ends. Where the database can send them in
    // one stream it does (the server: one statement, so all as of one
    // moment); else a page at a time, the pages growing. The position does
    // not move.
    virtual int scan(const StoreScan& ask, const std::function<bool(const StoreListed&)>& take);
    // Makes a record of a list the current one and reads it into `row`;
    // kStoreChanged (position unchanged) when another program deleted it.
    virtual int select(const StoreListed& record, StoreRow& row) = 0;
    // Many inserts into the open transaction, for loading records in bulk:
    // bulkInsert for each record, in order, then bulkEnd. The records may be
    // held and sent together; after bulkEnd they are all in the transaction,
    // with row ids in the order given. On a failure of either, `refused` is
    // the `tag` (the caller's number for it, a source line say) of the
    // record the failure came with, or 0 when it is no one record's; the
    // transaction must then be rolled back. The position is not kept. A
    // bulkInsert without a transaction is kStoreError. Another operation
    // between them sends the records held first.
    virtual int bulkInsert(const StoreRow& row, long long tag, long long& refused) {
        int rc = insert(row);
        refused = rc == kStoreOk ? 0 : tag;
        return rc;
    }
    virtual int bulkEnd(long long& refused) {
        refused = 0;
        return kStoreOk;
    }
    // The number of records of the data file into `n` (in the open
    // transaction, if one is). By default the records are stepped over in
    // insertion order, and the position goes after the last.
    virtual int count(long long& n) {
        n = 0;
        StoreRow row;
        int rc = useIndex(-1);
        while (rc == kStoreOk && (rc = next(row)) == kStoreOk) ++n;
        return rc == kStoreNoSuchRecord ? kStoreOk : rc;
    }
    // The text of the last failure, naming the data file.
    virtual std::string lastError() const = 0;
    // What the open found that the program should tell once: a rule the
    // store cannot put in force over the records already stored.
    virtual std::vector<std::string> notices() const { return {}; }
    // The statements sent to the database so far (on the server, one round
    // trip each), for tests and benchmarks.
    virtual long long statements() const { return 0; }
};

class Design;
// The schema of the data file of the design loaded from `path`: the table
// named after the path's last component in upper case (also the data file's
// name in messages, unless the caller names it otherwise), a field for each
// of the design's fields, an index for each of its indexes, unique where its
// rules say so, and the references of its rules both ways: those of
// design.rules, and those of the rules files of the designs in its folder
// that name it. 0, or -1 when an index names no field of the design, with
// that index's position in `badIndex`. The library, zkdata and zkreport all
// read a design this way.
int storeSchemaOf(const Design& design, const std::string& path, StoreSchema& schema,
                  int& badIndex);

// Chooses the store for the whole program from the value of ZKT_DATABASE
// (null or empty: SQLite beside each design). 0, or -1 with `error` set.
int storeConfigure(const char* database, std::string& error);

// As storeOpen, for a program that only reads: a data file (SQLite: the
// database file or its table; the server: the table) that does not exist is
// not made; then null with `error` empty and `absent` set.
std::unique_ptr<Store> storeOpenExisting(const std::string& designPath, const StoreSchema& schema,
                                         bool& absent, std::string& error);

// What tells one server's tables from another's however its connection
// string is written (its system identifier, the database's object id and the
// schema its tables are found in): 0, or -1 with `error` set, naming
// `database` as shown.
int storeServerIdentity(const std::string& database, std::string& identity, std::string& error);

// Opens (creating or migrating as needed) the data file of design path
// `designPath` (a DOS name without extension) with the configured store.
// Null with `error` set (naming the data file) on failure.
std::unique_ptr<Store> storeOpen(const std::string& designPath, const StoreSchema& schema,
                                 std::string& error);

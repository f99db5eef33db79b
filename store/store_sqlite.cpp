// Record storage in SQLite: a database file beside each design, one table, an index per design
// index.
#include "store/store_sqlite_links.h"

#include "platform/files.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr int kDefaultBusyMillis = 5000;
constexpr long kLongestBusyMillis = 86400000; // a day
// The hidden row id: never reused (AUTOINCREMENT), kept by VACUUM (INTEGER PRIMARY KEY).
const char *const kRowColumn = "_zkt_row";
// Indexes made for design indexes carry this prefix; all others are left alone.
const char *const kIndexPrefix = "_zkt_";

std::string quoteName(const std::string &name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? "\"\"" : std::string(1, c);
    return out + "\"";
}

struct DbCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Resets a statement when a use of it ends.
struct StmtUse {
    sqlite3_stmt *s;
    ~StmtUse() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

// The name of the implicit row id of a table without one of ours: `rowid`
// unless a field is called so.
std::string rowIdName(const StoreSchema &schema) {
    for (const char *name : {"rowid", "oid", "_rowid_"}) {
        bool taken = false;
        for (const StoreField &f : schema.fields) taken = taken || storeSameName(f.name, name);
        if (!taken) return name;
    }
    return "";
}

std::string fieldList(const StoreSchema &schema) {
    std::string out;
    for (const StoreField &f : schema.fields) out += (out.empty() ? "" : ",") + quoteName(f.name);
    return out;
}

// The statement texts of a store, built once, and their statements, prepared when first used.
struct SqliteSql {
    StoreLookUpTexts lookUps;
    std::string insert, update, remove;
    StoreDialect dialect;         // for the texts of filtered look-ups
    std::vector<bool> nullable;   // by field
};

class SqliteStore : public StoreKeyed {
public:
    SqliteStore(const StoreSchema &schema, DbHandle db, SqliteSql sql,
                const std::string &designPath, int busyMillis)
        : StoreKeyed(schema), db_(std::move(db)), sql_(std::move(sql)),
          lookUps_(sql_.lookUps.size() * sql_.lookUps[0].size()),
          links_(this->schema(), designPath, db_.get(), busyMillis) {}
    using StoreKeyed::unforced;

protected:
    int lookUp(StoreLookup how, int index, const StoreMark &from, int limit,
               std::vector<StoreFound> &out) override;
    int lookUpKept(StoreLookup how, int index, const StoreMark &from, int limit,
                   const StoreFilter &filter, std::vector<StoreFound> &out) override;
    int add(const StoreRow &row, StoreFound &added) override;
    int change(const StoreFound &read, const StoreRow *row, bool &done,
               long long &version) override;
    int transact(StoreTx step) override;
    int snapshot() override;
    int stamp(long long &now) override;
    int stillFresh(long long stamp, bool &fresh) override;
    int countLinked(const StoreLink &link, const StoreRow &values, bool referred,
                    long long &n) override;
    bool guardsWrites() const override {
        return StoreKeyed::guardsWrites() || !schema().refers.empty() ||
               !schema().referredBy.empty();
    }

private:
    const volatile unsigned char *walIndex();
    sqlite3_stmt *prepared(Stmt &slot, const std::string &sql);
    int run(sqlite3_stmt *s, bool &gotRow);
    int failSql();
    int failUnique(const std::string &message);
    void bindValue(sqlite3_stmt *s, int at, size_t field, const StoreValue &v);
    int bindRow(sqlite3_stmt *s, int at, const StoreRow &row);
    void readRow(sqlite3_stmt *s, StoreFound &out);
    int lookUpInto(StoreLookup how, int index, const StoreMark &from, int limit,
                   std::vector<StoreFound> &out, size_t &n);
    int readFound(sqlite3_stmt *s, std::vector<StoreFound> &out, size_t &n);

    DbHandle db_;
    SqliteSql sql_;
    std::vector<Stmt> lookUps_;      // by order, then by StoreLookup
    std::vector<StoreParam> params_; // of the last look-up, kept for the next
    std::map<std::string, Stmt> kept_; // filtered look-ups, by their text
    Stmt insert_, update_, delete_, dataVersion_;
    const volatile unsigned char *walIndex_ = nullptr; // mapped by SQLite, while db_ is open
    SqliteLinks links_;                                // declared last: closed before db_
};

int SqliteStore::failSql() {
    int code = sqlite3_errcode(db_.get()) & 0xFF;
    if (code == SQLITE_FULL) return fail(kStoreFull, "the disk is full");
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return fail(kStoreBusy, "locked by another program for too long");
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        return fail(kStoreError, "the database file is damaged");
    if (sqlite3_extended_errcode(db_.get()) == SQLITE_CONSTRAINT_UNIQUE)
        return failUnique(sqlite3_errmsg(db_.get()));
    return fail(kStoreError, sqlite3_errmsg(db_.get()));
}

// The columns of an index, in key order.
std::vector<std::string> indexColumnNames(sqlite3 *db, const std::string &index) {
    std::vector<std::string> out;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_index_info(?) ORDER BY seqno", -1, &raw,
                           nullptr) != SQLITE_OK)
        return out;
    Stmt s(raw);
    sqlite3_bind_text(raw, 1, index.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(raw) == SQLITE_ROW) {
        const unsigned char *name = sqlite3_column_text(raw, 0);
        out.push_back(name ? reinterpret_cast<const char *>(name) : "");
    }
    return out;
}

std::string joined(const std::vector<std::string> &names, const std::string &before) {
    std::string out;
    for (const std::string &n : names) out += (out.empty() ? "" : ", ") + before + n;
    return out;
}

// A unique index refused the record. The database names the index's
// columns, "TABLE.A, TABLE.B", or an index over expressions by its name.
// One of the library's, which the rules made unique, is kStoreDuplicate
// with the key; a user's own is named in the message.
int SqliteStore::failUnique(const std::string &message) {
    const std::string head = "UNIQUE constraint failed: ";
    std::string failed =
        message.compare(0, head.size(), head) == 0 ? message.substr(head.size()) : message;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), "SELECT name FROM pragma_index_list(?) WHERE \"unique\"", -1,
                           &raw, nullptr) != SQLITE_OK)
        return fail(kStoreError, message + "; nothing was written");
    Stmt s(raw);
    sqlite3_bind_text(raw, 1, schema().table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(raw) == SQLITE_ROW) {
        const unsigned char *name = sqlite3_column_text(raw, 0);
        std::string index = name ? reinterpret_cast<const char *>(name) : "";
        std::vector<std::string> columns = indexColumnNames(db_.get(), index);
        bool byColumns = failed == joined(columns, schema().table + ".");
        for (const StoreIndex &x : schema().indexes)
            if (byColumns && x.unique && storeSameName(index, kIndexPrefix + x.name))
                return failWhole(kStoreDuplicate, storeDuplicateText(schema(), x, writing()));
        if (byColumns || failed == "index '" + index + "'")
            return fail(kStoreError,
                        "refused by the unique index " + index + ": another record has the same " +
                            (byColumns ? joined(columns, "") : "key") + "; nothing was written");
    }
    return fail(kStoreError, message + "; nothing was written");
}

sqlite3_stmt *SqliteStore::prepared(Stmt &slot, const std::string &sql) {
    if (slot) return slot.get();
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v3(db_.get(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
        SQLITE_OK) {
        failSql();
        return nullptr;
    }
    slot.reset(s);
    return s;
}

int SqliteStore::run(sqlite3_stmt *s, bool &gotRow) {
    counted();
    int rc = sqlite3_step(s);
    gotRow = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return kStoreOk;
    return failSql();
}

// Binds one value: a value of its field's kind as the field's type, any
// other as it was read (another tool stored it), so that it compares equal
// to itself and an amend that leaves it keeps it (the record checks let such
// a value through only unchanged).
void SqliteStore::bindValue(sqlite3_stmt *s, int at, size_t field, const StoreValue &v) {
    storeSqliteBind(s, at, schema().fields[field], v);
}

// Binds the values of a whole record from parameter `at` on; the next free one.
int SqliteStore::bindRow(sqlite3_stmt *s, int at, const StoreRow &row) {
    for (size_t k = 0; k < row.size(); ++k) bindValue(s, at++, k, row[k]);
    return at;
}

// The shortest decimal that reads back as `d` exactly.
void realText(double d, std::string &out) {
    char buffer[32];
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, d);
        if (std::strtod(buffer, nullptr) == d) break;
    }
    out.assign(buffer);
}

// A value stored as another kind than its field's (`type`, SQLite's).
void readOther(sqlite3_stmt *s, int col, int type, StoreValue &out) {
    switch (type) {
    case SQLITE_NULL: out.stored = StoreKind::Null; return;
    case SQLITE_INTEGER:
        out.stored = StoreKind::Integer;
        out.number = sqlite3_column_int64(s, col);
        out.text = std::to_string(out.number);
        return;
    case SQLITE_FLOAT:
        out.stored = StoreKind::Real;
        realText(sqlite3_column_double(s, col), out.text);
        return;
    default: break;
    }
    out.stored = type == SQLITE_BLOB ? StoreKind::Blob : StoreKind::Text;
    const void *bytes = type == SQLITE_BLOB
                            ? sqlite3_column_blob(s, col)
                            : static_cast<const void *>(sqlite3_column_text(s, col));
    if (bytes)
        out.text.assign(static_cast<const char *>(bytes),
                        static_cast<size_t>(sqlite3_column_bytes(s, col)));
}

// One value: a text field's text or a number field's integer, or a value
// of another kind as stored.
void readValue(sqlite3_stmt *s, int col, bool isText, StoreValue &out) {
    int type = sqlite3_column_type(s, col);
    if (isText && type == SQLITE_TEXT) {
        const unsigned char *text = sqlite3_column_text(s, col);
        out.text.assign(reinterpret_cast<const char *>(text),
                        static_cast<size_t>(sqlite3_column_bytes(s, col)));
    } else if (!isText && type == SQLITE_INTEGER) {
        out.number = sqlite3_column_int64(s, col);
    } else {
        readOther(s, col, type, out);
    }
}

void SqliteStore::readRow(sqlite3_stmt *s, StoreFound &out) {
    out.rowId = sqlite3_column_int64(s, 0);
    out.version = 0;
    out.row.assign(schema().fields.size(), StoreValue());
    for (size_t k = 0; k < out.row.size(); ++k)
        readValue(s, static_cast<int>(k) + 1, storeIsText(schema().fields[k]), out.row[k]);
}

int SqliteStore::lookUp(StoreLookup how, int index, const StoreMark &from, int limit,
                        std::vector<StoreFound> &out) {
    size_t n = 0;
    int rc = lookUpInto(how, index, from, limit, out, n);
    out.resize(rc == kStoreOk ? n : 0);
    return rc;
}

// The records found into the first `n` of `out`, whose elements (and their
// buffers) are reused from the last look-up.
int SqliteStore::lookUpInto(StoreLookup how, int index, const StoreMark &from, int limit,
                            std::vector<StoreFound> &out, size_t &n) {
    const std::vector<std::string> &texts = sql_.lookUps[index + 1];
    // Rows with NULL in the key are missed by the plain texts only before a
    // record, or after one whose key holds NULL.
    bool nullAware = how == StoreLookup::Before;
    for (const StoreValue &v : from.key) nullAware = nullAware || v.stored == StoreKind::Null;
    size_t text = storeLookUpText(how, limit, nullAware);
    sqlite3_stmt *s = prepared(lookUps_[(index + 1) * texts.size() + text], texts[text]);
    if (!s) return kStoreError;
    StmtUse use{s};
    storeLookUpParams(schema(), how, index, from, limit, params_);
    for (size_t k = 0; k < params_.size(); ++k) {
        int at = static_cast<int>(k) + 1;
        if (params_[k].value)
            bindValue(s, at, params_[k].field, *params_[k].value);
        else
            sqlite3_bind_int64(s, at, params_[k].number);
    }
    return readFound(s, out, n);
}

// Runs a bound look-up, its records into the first `n` of `out`.
int SqliteStore::readFound(sqlite3_stmt *s, std::vector<StoreFound> &out, size_t &n) {
    bool found = false;
    if (int rc = run(s, found)) return rc;
    while (found) {
        if (n == out.size()) out.emplace_back();
        readRow(s, out[n++]);
        int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failSql();
        found = rc == SQLITE_ROW;
    }
    return kStoreOk;
}

int SqliteStore::lookUpKept(StoreLookup how, int index, const StoreMark &from, int limit,
                            const StoreFilter &filter, std::vector<StoreFound> &out) {
    bool nullAware = how == StoreLookup::Before;
    for (const StoreValue &v : from.key) nullAware = nullAware || v.stored == StoreKind::Null;
    std::vector<StoreFilterParam> constants;
    std::string text = storeFilteredLookUpText(schema(), sql_.dialect, &sql_.nullable, how, index,
                                               nullAware, filter, constants);
    if (kept_.size() >= 16 && !kept_.count(text)) kept_.clear();
    sqlite3_stmt *s = prepared(kept_[text], text);
    if (!s) return kStoreError;
    StmtUse use{s};
    storeLookUpParams(schema(), how, index, from, 1, params_);
    int at = 1;
    for (const StoreParam &p : params_)
        if (p.value)
            bindValue(s, at++, p.field, *p.value);
        else
            sqlite3_bind_int64(s, at++, p.number);
    for (const StoreFilterParam &c : constants) bindValue(s, at++, c.field, c.value);
    sqlite3_bind_int64(s, at, limit);
    size_t n = 0;
    int rc = readFound(s, out, n);
    out.resize(rc == kStoreOk ? n : 0);
    return rc;
}

// The WAL-index header at the start of the database's shared memory, as the
// file format describes it: SQLite rewrites it with every commit of any
// connection. Null when the database has none (not in WAL mode) or it is
// not mapped yet.
const volatile unsigned char *SqliteStore::walIndex() {
    if (walIndex_) return walIndex_;
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return nullptr;
    void volatile *region = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32768, 0, &region) != SQLITE_OK) return nullptr;
    walIndex_ = static_cast<const volatile unsigned char *>(region);
    return walIndex_;
}

// What changes when another connection commits: the first copy of the
// WAL-index header (48 bytes), or else the data version, which costs a
// read transaction.
int SqliteStore::stamp(long long &now) {
    if (const volatile unsigned char *header = walIndex()) {
        unsigned long long h = 14695981039346656037ULL;
        for (int k = 0; k < 48; ++k) h = (h ^ header[k]) * 1099511628211ULL;
        now = static_cast<long long>(h >> 1);
        return kStoreOk;
    }
    sqlite3_stmt *s = prepared(dataVersion_, "PRAGMA data_version");
    if (!s) return kStoreError;
    StmtUse use{s};
    if (sqlite3_step(s) != SQLITE_ROW) return failSql();
    now = -sqlite3_column_int64(s, 0) - 1; // never a header's stamp
    return kStoreOk;
}

int SqliteStore::stillFresh(long long stamp, bool &fresh) {
    long long now = 0;
    if (int rc = this->stamp(now)) return rc;
    fresh = now == stamp;
    return kStoreOk;
}

int SqliteStore::add(const StoreRow &row, StoreFound &added) {
    sqlite3_stmt *s = prepared(insert_, sql_.insert);
    if (!s) return kStoreError;
    StmtUse use{s};
    bindRow(s, 1, row);
    bool gotRow = false;
    if (int rc = run(s, gotRow)) return rc;
    added.rowId = sqlite3_last_insert_rowid(db_.get());
    return kStoreOk;
}

// The condition that a record is still as it was read: its row id and every value.
std::string unchangedCondition(const StoreSchema &schema) {
    std::string out = std::string(" WHERE ") + kRowColumn + "=?";
    for (const StoreField &f : schema.fields) out += " AND " + quoteName(f.name) + " IS ?";
    return out;
}

int SqliteStore::change(const StoreFound &read, const StoreRow *row, bool &done,
                        long long &version) {
    sqlite3_stmt *s = row ? prepared(update_, sql_.update) : prepared(delete_, sql_.remove);
    if (!s) return kStoreError;
    StmtUse use{s};
    int at = row ? bindRow(s, 1, *row) : 1;
    sqlite3_bind_int64(s, at, read.rowId);
    bindRow(s, at + 1, read.row);
    bool gotRow = false;
    if (int rc = run(s, gotRow)) return rc;
    done = sqlite3_changes(db_.get()) > 0;
    version = 0;
    return kStoreOk;
}

int SqliteStore::transact(StoreTx step) {
    const char *sql = step == StoreTx::Begin    ? "BEGIN IMMEDIATE"
                      : step == StoreTx::Commit ? "COMMIT"
                                                : "ROLLBACK";
    counted();
    int rc =
        sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK ? kStoreOk : failSql();
    // The other files stay locked until the writes that were checked against them are in.
    if (step != StoreTx::Begin && (rc == kStoreOk || sqlite3_get_autocommit(db_.get())))
        links_.end();
    return rc;
}

// The other file is read as it is now; this one is locked for writes (the
// write's transaction), and a program that deletes or changes a key there
// locks this one before it looks, so the two never pass each other. A count
// of records referring to this one locks their file until the end of the
// write's transaction.
int SqliteStore::countLinked(const StoreLink &link, const StoreRow &values, bool referred,
                             long long &n) {
    std::string why;
    if (int rc = links_.count(link, values, referred, referred ? readRowId() : -1, n, why))
        return fail(rc, link.name + ": " + why);
    return kStoreOk;
}

// A deferred transaction, and a read in it that fixes the state it sees.
int SqliteStore::snapshot() {
    counted();
    if (sqlite3_exec(db_.get(), "BEGIN; SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr,
                     nullptr) == SQLITE_OK)
        return kStoreOk;
    int rc = failSql();
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

// ---------------------------------------------------------------------------
// Opening: create the table and indexes, or bring an existing table in line
// with the design. Checks come first, so that a refusal changes nothing.
// ---------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;
using Rows = std::vector<std::vector<std::string>>;

// What the environment chooses for every database: how long a lock is
// waited for, and whether each commit is synced to the disk.
struct Settings {
    int busyMillis = kDefaultBusyMillis;
    bool fullSync = true;
};

std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

// 0, or -1 with `why` saying which setting is wrong.
int readSettings(Settings &out, std::string &why) {
    std::string sync = environment("ZKT_SYNC");
    if (sync != "" && sync != "full" && sync != "normal") {
        why = "ZKT_SYNC must be full or normal, not \"" + sync + "\"";
        return -1;
    }
    out.fullSync = sync != "normal";
    std::string busy = environment("ZKT_BUSY_TIMEOUT");
    if (busy.empty()) return 0;
    bool digits = busy.find_first_not_of("0123456789") == std::string::npos && busy.size() <= 9;
    long ms = digits ? std::strtol(busy.c_str(), nullptr, 10) : -1;
    if (ms < 0 || ms > kLongestBusyMillis) {
        why = "ZKT_BUSY_TIMEOUT must be a number of milliseconds up to " +
              std::to_string(kLongestBusyMillis) + ", not \"" + busy + "\"";
        return -1;
    }
    out.busyMillis = static_cast<int>(ms);
    return 0;
}

struct Opener {
    sqlite3 *db;
    const StoreSchema &schema;
    std::string fileName; // the database file, for messages
    std::string &error;
    Clock::time_point deadline; // the whole open waits for locks until then

    int fail(const std::string &text) {
        error = "data file " + schema.dataName + " (" + fileName + "): " + text;
        return -1;
    }
    int failDb() {
        int code = sqlite3_errcode(db) & 0xFF;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            return fail("not a database, or damaged");
        if (code == SQLITE_BUSY) return fail("locked by another program for too long");
        return fail(sqlite3_errmsg(db));
    }
    int exec(const std::string &sql);
    // Rows of a one-parameter query, each as its text columns.
    int query(const char *sql, const std::string &param, Rows &rows);
};

// Runs a statement, waiting for locks until the deadline; a database that
// another program is setting up at the same moment (which the busy handler
// does not always wait for) is tried again until then.
int Opener::exec(const std::string &sql) {
    int rc;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        sqlite3_busy_timeout(db, static_cast<int>(std::max<long long>(left.count(), 1)));
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_BUSY || Clock::now() >= deadline) break;
        sqlite3_sleep(10);
    }
    return rc == SQLITE_OK ? 0 : failDb();
}

int Opener::query(const char *sql, const std::string &param, Rows &rows) {
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return failDb();
    Stmt s(raw);
    sqlite3_bind_text(raw, 1, param.c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(raw); ++c) {
            const unsigned char *t = sqlite3_column_text(raw, c);
            row.push_back(t ? reinterpret_cast<const char *>(t) : "");
        }
        rows.push_back(row);
    }
    return rc == SQLITE_DONE ? 0 : failDb();
}

// A column's affinity, as SQLite finds it in the declared type.
enum class Affinity { Integer, Text, Blob, Real, Numeric };

Affinity affinityOf(const std::string &type) {
    std::string t = plUpper(type);
    auto has = [&t](const char *part) { return t.find(part) != std::string::npos; };
    if (has("INT")) return Affinity::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT")) return Affinity::Text;
    if (has("BLOB") || t.empty()) return Affinity::Blob;
    if (has("REAL") || has("FLOA") || has("DOUB")) return Affinity::Real;
    return Affinity::Numeric;
}

// True when a column of this declared type holds a field's values: a text
// column a text field's, any other a number field's; one without a type
// (which stores each value as it is given) either.
bool columnHolds(const std::string &type, const StoreField &f) {
    Affinity a = affinityOf(type);
    return a == Affinity::Blob || (a == Affinity::Text) == storeIsText(f);
}

std::string columnDefinition(const StoreField &f) {
    return quoteName(f.name) +
           (storeIsText(f) ? " TEXT NOT NULL DEFAULT ''" : " INTEGER NOT NULL DEFAULT 0");
}

std::string indexColumns(const StoreSchema &schema, const StoreIndex &x) {
    std::string out;
    for (int f : x.fields) out += (out.empty() ? "" : ",") + quoteName(schema.fields[f].name);
    return out;
}

std::string createIndex(const StoreSchema &schema, const StoreIndex &x, bool unique) {
    return std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
           quoteName(kIndexPrefix + x.name) + " ON " + quoteName(schema.table) + "(" +
           indexColumns(schema, x) + ")";
}

const StoreField *designField(const StoreSchema &schema, const std::string &column) {
    for (const StoreField &f : schema.fields)
        if (storeSameName(f.name, column)) return &f;
    return nullptr;
}

// Refuses a column the design dropped or whose type class changed, and a row
// id column that is not the table's row id.
int checkColumns(Opener &o, const Rows &columns) {
    for (const auto &c : columns) {
        if (storeSameName(c[0], kRowColumn)) {
            if (c[2] != "1")
                return o.fail("the table was not made by this library; it was left unchanged");
            continue;
        }
        const StoreField *f = designField(o.schema, c[0]);
        if (!f)
            return o.fail("the field " + c[0] +
                          " is no longer in the design; the data file was left unchanged");
        if (!columnHolds(c[1], *f))
            return o.fail("the field " + c[0] +
                          " changed its type in the design; the data file was left unchanged");
    }
    return 0;
}

// The design's fields that have no column yet.
std::vector<const StoreField *> missingFields(const StoreSchema &schema, const Rows &columns) {
    std::vector<const StoreField *> out;
    for (const StoreField &f : schema.fields) {
        bool present = false;
        for (const auto &c : columns) present = present || storeSameName(c[0], f.name);
        if (!present) out.push_back(&f);
    }
    return out;
}

int addColumns(Opener &o, const Rows &columns) {
    for (const StoreField *f : missingFields(o.schema, columns))
        if (o.exec("ALTER TABLE " + quoteName(o.schema.table) + " ADD COLUMN " +
                   columnDefinition(*f)))
            return -1;
    return 0;
}

// True when the existing index `name` is over the design index's fields in key order.
bool sameIndex(Opener &o, const std::string &name, const StoreIndex &x) {
    std::vector<std::string> cols = indexColumnNames(o.db, name);
    if (cols.size() != x.fields.size()) return false;
    for (size_t k = 0; k < cols.size(); ++k)
        if (!storeSameName(cols[k], o.schema.fields[x.fields[k]].name)) return false;
    return true;
}

bool ownIndex(const std::string &name) {
    std::string prefix = kIndexPrefix;
    return name.size() > prefix.size() && storeSameName(name.substr(0, prefix.size()), prefix);
}

// What the library's indexes need to follow the design: those to drop (the
// design no longer has them, or they changed) and the design's to make; by
// design index, whether it is made unique, and how many records share a key
// where its rules ask for a unique index that cannot be made.
struct IndexPlan {
    std::vector<std::string> drops;
    std::vector<size_t> makes;
    std::vector<bool> unique;
    std::vector<long long> shared;
};

// The records of the table that share the index's key with another.
int sharedKeys(Opener &o, const StoreIndex &x, long long &count) {
    Rows rows;
    std::string cols = indexColumns(o.schema, x);
    if (o.query(("SELECT coalesce(sum(n), 0) FROM (SELECT count(*) AS n FROM " +
                 quoteName(o.schema.table) + " GROUP BY " + cols + " HAVING count(*) > 1)")
                    .c_str(),
                "", rows))
        return -1;
    count = rows.empty() ? 0 : std::strtoll(rows[0][0].c_str(), nullptr, 10);
    return 0;
}

// The library's own index of each design index (a row of `have`, or -1);
// its others go into the drops.
std::vector<int> ownIndexes(Opener &o, const Rows &have, IndexPlan &plan) {
    std::vector<int> match(o.schema.indexes.size(), -1);
    for (size_t h = 0; h < have.size(); ++h) {
        if (!ownIndex(have[h][0])) continue;
        size_t k = 0;
        while (k < match.size() &&
               !storeSameName(kIndexPrefix + o.schema.indexes[k].name, have[h][0]))
            ++k;
        if (k < match.size() && match[k] < 0 && sameIndex(o, have[h][0], o.schema.indexes[k]))
            match[k] = static_cast<int>(h);
        else
            plan.drops.push_back(have[h][0]);
    }
    return match;
}

// Keeps the library's indexes that the design still has as they are, drops
// its others, makes the missing ones; an index the rules make unique is
// unique unless records share its key (then plain, until they no longer
// do). The user's own indexes stay as they are.
int planIndexes(Opener &o, IndexPlan &plan) {
    Rows have;
    if (o.query("SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin='c'",
                o.schema.table, have))
        return -1;
    std::vector<int> match = ownIndexes(o, have, plan);
    plan.unique.assign(match.size(), false);
    plan.shared.assign(match.size(), 0);
    for (size_t k = 0; k < match.size(); ++k) {
        const StoreIndex &x = o.schema.indexes[k];
        bool uniqueNow = match[k] >= 0 && have[match[k]][1] == "1";
        if (x.unique && !uniqueNow && sharedKeys(o, x, plan.shared[k])) return -1;
        plan.unique[k] = x.unique && plan.shared[k] == 0;
        if (match[k] >= 0 && uniqueNow == plan.unique[k]) continue;
        if (match[k] >= 0) plan.drops.push_back(have[match[k]][0]);
        plan.makes.push_back(k);
    }
    return 0;
}

int matchIndexes(Opener &o) {
    IndexPlan plan;
    if (planIndexes(o, plan)) return -1;
    for (const std::string &name : plan.drops)
        if (o.exec("DROP INDEX " + quoteName(name))) return -1;
    for (size_t k : plan.makes)
        if (o.exec(createIndex(o.schema, o.schema.indexes[k], plan.unique[k]))) return -1;
    return 0;
}

// `columns` (definitions, each after a comma), then the row id column, under
// `name`. The row id comes last, so that a converted table keeps the places
// of its columns for those who read it by position.
std::string createTableSql(const std::string &name, const std::string &columns) {
    std::string before = columns.empty() ? "" : columns.substr(1) + ",";
    return "CREATE TABLE " + quoteName(name) + "(" + before + kRowColumn +
           " INTEGER PRIMARY KEY AUTOINCREMENT)";
}

int createTable(Opener &o) {
    std::string columns;
    for (const StoreField &f : o.schema.fields) columns += "," + columnDefinition(f);
    if (o.exec(createTableSql(o.schema.table, columns))) return -1;
    for (const StoreIndex &x : o.schema.indexes)
        if (o.exec(createIndex(o.schema, x, x.unique))) return -1;
    return 0;
}

// The SQL of the user's own indexes and triggers on the table. Of a table
// made before row ids were kept, the indexes named as the design's (plain,
// over the whole table) are the library's.
int userObjects(Opener &o, std::vector<std::string> &sql) {
    Rows objects;
    if (o.query("SELECT s.name, s.sql, s.type, coalesce(l.\"unique\", 0), coalesce(l.partial, 0) "
                "FROM sqlite_master s LEFT JOIN pragma_index_list(?1) l ON l.name = s.name "
                "WHERE s.tbl_name = ?1 COLLATE NOCASE AND s.type IN ('index', 'trigger') "
                "AND s.sql IS NOT NULL ORDER BY s.rowid",
                o.schema.table, objects))
        return -1;
    for (const auto &x : objects) {
        bool ours = x[2] == "index" && x[3] == "0" && x[4] == "0";
        bool named = false;
        for (const StoreIndex &d : o.schema.indexes) named = named || storeSameName(d.name, x[0]);
        if (!(ours && named)) sql.push_back(x[1]);
    }
    return 0;
}

// The name the table is rebuilt under before it takes its own again.
std::string rebuildName(const StoreSchema &schema) {
    return "_zkt_new_" + schema.table;
}

// The CREATE TABLE text that rebuilds the table under `name` with a row id
// column of ours, and the name of its present row id; -1 with a message when
// it cannot be converted. A number field's column of type REAL becomes
// INTEGER, so that its whole numbers are stored as such.
int rebuildSql(Opener &o, const Rows &columns, const std::string &name, std::string &sql,
               std::string &rowId) {
    rowId = rowIdName(o.schema);
    std::string head = "the table " + o.schema.table + " cannot be converted: ";
    if (rowId.empty())
        return o.fail(head + "fields named rowid, oid and _rowid_ leave no row id to keep");
    Rows created;
    if (o.query("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                o.schema.table, created))
        return -1;
    std::vector<std::string> integers;
    for (const auto &c : columns) {
        const StoreField *f = designField(o.schema, c[0]);
        if (f && !storeIsText(*f) && affinityOf(c[1]) == Affinity::Real) integers.push_back(c[0]);
    }
    std::string definition = std::string(kRowColumn) + " INTEGER PRIMARY KEY AUTOINCREMENT", why;
    if (created.empty() ||
        storeRebuiltTable(created[0][0], quoteName(name), definition, integers, sql, why))
        return o.fail(head + (created.empty() ? "its definition could not be read" : why) +
                      "; it was left unchanged");
    return 0;
}

// Rebuilds a table without a row id column of ours (as made before row ids
// were kept, or by another tool) with one, from its own definition, so that
// every column and rule stays; keeps every record with its row id, and so
// its order, and the user's indexes and triggers. Inside the open's
// transaction.
int convertTable(Opener &o, const Rows &columns) {
    std::string table = quoteName(o.schema.table), temp = rebuildName(o.schema);
    std::string create, rowId, names;
    std::vector<std::string> keep;
    if (rebuildSql(o, columns, temp, create, rowId) || userObjects(o, keep)) return -1;
    for (const auto &c : columns) names += "," + quoteName(c[0]);
    if (o.exec(create) ||
        o.exec("INSERT INTO " + quoteName(temp) + "(" + kRowColumn + names + ") SELECT " + rowId +
               names + " FROM " + table + " ORDER BY " + rowId) ||
        o.exec("DROP TABLE " + table))
        return -1;
    // The old way of renaming leaves the views over the table as they are.
    int rc = o.exec("PRAGMA legacy_alter_table=ON") ||
             o.exec("ALTER TABLE " + quoteName(temp) + " RENAME TO " + table);
    sqlite3_exec(o.db, "PRAGMA legacy_alter_table=OFF", nullptr, nullptr, nullptr);
    if (rc) return -1;
    for (const std::string &sql : keep)
        if (o.exec(sql)) return -1;
    return 0;
}

bool hasRowColumn(const Rows &columns) {
    for (const auto &c : columns)
        if (storeSameName(c[0], kRowColumn)) return true;
    return false;
}

const char *const kColumnsQuery = "SELECT name, type, pk FROM pragma_table_info(?)";

int migrate(Opener &o) {
    Rows columns;
    if (o.query(kColumnsQuery, o.schema.table, columns)) return -1;
    if (columns.empty()) return createTable(o);
    if (checkColumns(o, columns)) return -1;
    if (!hasRowColumn(columns)) {
        if (convertTable(o, columns)) return -1;
        columns.clear();
        if (o.query(kColumnsQuery, o.schema.table, columns)) return -1;
    }
    if (addColumns(o, columns)) return -1;
    return matchIndexes(o);
}

// Whether migrate has anything to do, read without changing the file: 0
// when the table is as the design wants it, 1 when it must be changed, -1
// when it is refused.
int needsChange(Opener &o) {
    Rows columns;
    if (o.query(kColumnsQuery, o.schema.table, columns)) return -1;
    if (columns.empty()) return 1;
    if (checkColumns(o, columns)) return -1;
    if (!hasRowColumn(columns)) {
        std::string sql, rowId;
        return rebuildSql(o, columns, rebuildName(o.schema), sql, rowId) ? -1 : 1;
    }
    if (!missingFields(o.schema, columns).empty()) return 1;
    IndexPlan plan;
    if (planIndexes(o, plan)) return -1;
    return plan.drops.empty() && plan.makes.empty() ? 0 : 1;
}

// WAL mode, set only when the file is not in it yet (which takes the file's lock).
int useWal(Opener &o) {
    Rows mode;
    if (o.query("PRAGMA journal_mode", "", mode)) return -1;
    if (!mode.empty() && plUpper(mode[0][0]) == "WAL") return 0;
    return o.exec("PRAGMA journal_mode=WAL");
}

// Brings the file in line with the design. A file that needs no change is
// only read, so that it opens while another program writes; the write lock
// is taken only to change it, and the checks are made again under it.
int prepareDatabase(Opener &o, const Settings &settings) {
    if (o.exec(settings.fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL") ||
        useWal(o) || o.exec("BEGIN"))
        return -1;
    int needed = needsChange(o);
    sqlite3_exec(o.db, "COMMIT", nullptr, nullptr, nullptr);
    if (needed <= 0) return needed;
    if (o.exec("BEGIN IMMEDIATE")) return -1;
    if (migrate(o)) {
        sqlite3_exec(o.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return -1;
    }
    return o.exec("COMMIT");
}

// Refuses a design field that would take the name of the row id column.
int checkFieldNames(Opener &o) {
    for (const StoreField &f : o.schema.fields)
        if (storeSameName(f.name, kRowColumn))
            return o.fail("the field name " + f.name + " is kept for the library's own use");
    return 0;
}

// Which fields' columns may hold NULL (another tool made them so).
int nullableFields(Opener &o, std::vector<bool> &out) {
    Rows columns;
    if (o.query("SELECT name FROM pragma_table_info(?) WHERE \"notnull\" = 0 AND pk = 0",
                o.schema.table, columns))
        return -1;
    out.assign(o.schema.fields.size(), false);
    for (size_t k = 0; k < out.size(); ++k)
        for (const auto &c : columns)
            out[k] = out[k] || storeSameName(c[0], o.schema.fields[k].name);
    return 0;
}

// A comparison of a filter, as exact as the values read: a number field's
// value of another kind reads as 0, and a text field's other kinds than a
// text or none are left to the store's own check.
std::string filterCompare(const StoreField &field, const std::string &column, const char *sign,
                          const std::string &param, bool emptyPasses) {
    std::string type = "typeof(" + column + ")";
    if (!storeIsText(field))
        return "(" + type + "='integer' AND " + column + sign + param + ")" +
               (emptyPasses ? " OR " + type + "<>'integer'" : "");
    return "(" + type + "='text' AND " + column + " COLLATE BINARY" + sign + param + ")" +
           (emptyPasses ? " OR " + column + " IS NULL" : "") + " OR " + type +
           " NOT IN ('text','null')";
}

// The statement texts of a table, built once when it is opened.
SqliteSql makeSql(const StoreSchema &schema, const std::vector<bool> &nullable) {
    StoreDialect d;
    d.table = quoteName(schema.table);
    d.row = kRowColumn;
    for (const StoreField &f : schema.fields) d.columns.push_back(quoteName(f.name));
    d.head = std::string("SELECT ") + kRowColumn + "," + fieldList(schema) + " FROM " + d.table;
    SqliteSql sql;
    sql.lookUps = storeLookUpTexts(schema, d, &nullable);
    std::string sets;
    for (const std::string &c : d.columns) sets += (sets.empty() ? "" : ",") + c + "=?";
    sql.insert = "INSERT INTO " + d.table + "(" + fieldList(schema) + ") VALUES(" +
                 storePlaceholders(d, 1, d.columns.size()) + ")";
    sql.update = "UPDATE " + d.table + " SET " + sets + unchangedCondition(schema);
    sql.remove = "DELETE FROM " + d.table + unchangedCondition(schema);
    sql.dialect = d;
    sql.dialect.compare = filterCompare;
    sql.nullable = nullable;
    return sql;
}

} // namespace

std::unique_ptr<Store> storeOpenSqlite(const std::string &designPath, const StoreSchema &schema,
                                       std::string &error) {
    std::string dosName = designPath + ".DB";
    std::string path = plHostPath(dosName);
    Opener o{nullptr, schema, dosName, error, Clock::now()};
    Settings settings;
    std::string why;
    if (readSettings(settings, why)) {
        o.fail(why);
        return nullptr;
    }
    if (checkFieldNames(o)) return nullptr;
    sqlite3 *raw = nullptr;
    // A store's connection is used by one thread only: no lock around each call.
    int rc =
        sqlite3_open_v2(path.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbHandle db(raw);
    if (rc != SQLITE_OK) {
        o.fail(raw ? sqlite3_errmsg(raw) : "cannot be opened");
        return nullptr;
    }
    o.db = raw;
    o.deadline = Clock::now() + std::chrono::milliseconds(settings.busyMillis);
    std::vector<bool> nullable;
    IndexPlan plan;
    if (prepareDatabase(o, settings) || nullableFields(o, nullable) || planIndexes(o, plan))
        return nullptr;
    sqlite3_busy_timeout(raw, settings.busyMillis);
    auto store = std::make_unique<SqliteStore>(schema, std::move(db), makeSql(schema, nullable),
                                               designPath, settings.busyMillis);
    for (size_t k = 0; k < plan.shared.size(); ++k)
        if (plan.shared[k] > 0) store->unforced(static_cast<int>(k), plan.shared[k]);
    return store;
}

int storeSqliteExists(const std::string &designPath, const StoreSchema &schema, bool &exists) {
    exists = false;
    if (!plFileExists(designPath + ".DB")) return 0;
    exists = true;
    sqlite3 *raw = nullptr;
    int rc = sqlite3_open_v2(plHostPath(designPath + ".DB").c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbHandle db(raw);
    sqlite3_stmt *s = nullptr;
    if (rc != SQLITE_OK ||
        sqlite3_prepare_v2(raw,
                           "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? "
                           "COLLATE NOCASE",
                           -1, &s, nullptr) != SQLITE_OK)
        return 0; // the open that follows tells what is wrong
    Stmt found(s);
    sqlite3_bind_text(s, 1, schema.table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_busy_timeout(raw, kDefaultBusyMillis);
    rc = sqlite3_step(s);
    exists = rc != SQLITE_DONE;
    return 0;
}

// Record storage in SQLite: a database file beside each design, one table, an index per design
// index.
#include "store/store_sqlite.h"
#include "store/store_sqlite_links.h"

#include "platform/files.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

using namespace storesqlite;

namespace {

// Resets a statement when a use of it ends.
struct StmtUse {
    sqlite3_stmt* s;
    ~StmtUse() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

std::string fieldList(const StoreSchema& schema) {
    std::string out;
    for (const StoreField& f : schema.fields) out += (out.empty() ? "" : ",") + quoteName(f.name);
    return out;
}

// The statement texts of a store, built once, and their statements, prepared when first used.
struct SqliteSql {
    StoreLookUpTexts lookUps;
    std::string insert, update, remove, count;
    StoreDialect dialect;       // for the texts of filtered look-ups
    std::vector<bool> nullable; // by field
};

class SqliteStore : public StoreKeyed {
public:
    SqliteStore(const StoreSchema& schema, DbHandle db, SqliteSql sql,
                const std::string& designPath, int busyMillis)
        : StoreKeyed(schema), db_(std::move(db)), sql_(std::move(sql)),
          lookUps_(sql_.lookUps.size() * sql_.lookUps[0].size()),
          links_(this->schema(), designPath, db_.get(), busyMillis) {}
    using StoreKeyed::unforced;
    int count(long long& n) override;

protected:
    int lookUp(StoreLookup how, int index, const StoreMark& from, int limit,
               std::vector<StoreFound>& out) override;
    int lookUpKept(StoreLookup how, int index, const StoreMark& from, int limit,
                   const StoreFilter& filter, std::vector<StoreFound>& out) override;
    int add(const StoreRow& row, StoreFound& added) override;
    int change(const StoreFound& read, const StoreRow* row, bool& done,
               long long& version) override;
    int transact(StoreTx step) override;
    int snapshot() override;
    int stamp(long long& now) override;
    int stillFresh(long long stamp, bool& fresh) override;
    int countLinked(const StoreLink& link, const StoreRow& values, bool referred,
                    long long& n) override;
    bool guardsWrites() const override {
        return StoreKeyed::guardsWrites() || !schema().refers.empty() ||
               !schema().referredBy.empty();
    }

private:
    const volatile unsigned char* walIndex();
    sqlite3_stmt* prepared(Stmt& slot, const std::string& sql);
    int run(sqlite3_stmt* s, bool& gotRow);
    int failSql();
    int failUnique(const std::string& message);
    void bindValue(sqlite3_stmt* s, int at, size_t field, const StoreValue& v);
    int bindRow(sqlite3_stmt* s, int at, const StoreRow& row);
    void readRow(sqlite3_stmt* s, StoreFound& out);
    int lookUpInto(StoreLookup how, int index, const StoreMark& from, int limit,
                   std::vector<StoreFound>& out, size_t& n);
    int readFound(sqlite3_stmt* s, std::vector<StoreFound>& out, size_t& n);

    DbHandle db_;
    SqliteSql sql_;
    std::vector<Stmt> lookUps_;        // by order, then by StoreLookup
    std::vector<StoreParam> params_;   // of the last look-up, kept for the next
    std::map<std::string, Stmt> kept_; // filtered look-ups, by their text
    Stmt insert_, update_, delete_, dataVersion_, count_;
    const volatile unsigned char* walIndex_ = nullptr; // mapped by SQLite, while db_ is open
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

std::string joined(const std::vector<std::string>& names, const std::string& before) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + before + n;
    return out;
}

// A unique index refused the record. The database names the index's
// columns, "TABLE.A, TABLE.B", or an index over expressions by its name.
// One of the library's, which the rules made unique, is kStoreDuplicate
// with the key; a user's own is named in the message.
int SqliteStore::failUnique(const std::string& message) {
    const std::string head = "UNIQUE constraint failed: ";
    std::string failed =
        message.compare(0, head.size(), head) == 0 ? message.substr(head.size()) : message;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), "SELECT name FROM pragma_index_list(?) WHERE \"unique\"", -1,
                           &raw, nullptr) != SQLITE_OK)
        return fail(kStoreError, message + "; nothing was written");
    Stmt s(raw);
    sqlite3_bind_text(raw, 1, schema().table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(raw) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(raw, 0);
        std::string index = name ? reinterpret_cast<const char*>(name) : "";
        std::vector<std::string> columns = indexColumnNames(db_.get(), index);
        bool byColumns = failed == joined(columns, schema().table + ".");
        for (const StoreIndex& x : schema().indexes)
            if (byColumns && x.unique && storeSameName(index, kIndexPrefix + x.name))
                return failWhole(kStoreDuplicate, storeDuplicateText(schema(), x, writing()));
        if (byColumns || failed == "index '" + index + "'")
            return fail(kStoreError,
                        "refused by the unique index " + index + ": another record has the same " +
                            (byColumns ? joined(columns, "") : "key") + "; nothing was written");
    }
    return fail(kStoreError, message + "; nothing was written");
}

sqlite3_stmt* SqliteStore::prepared(Stmt& slot, const std::string& sql) {
    if (slot) return slot.get();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_.get(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
        SQLITE_OK) {
        failSql();
        return nullptr;
    }
    slot.reset(s);
    return s;
}

int SqliteStore::run(sqlite3_stmt* s, bool& gotRow) {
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
void SqliteStore::bindValue(sqlite3_stmt* s, int at, size_t field, const StoreValue& v) {
    storeSqliteBind(s, at, schema().fields[field], v);
}

// Binds the values of a whole record from parameter `at` on; the next free one.
int SqliteStore::bindRow(sqlite3_stmt* s, int at, const StoreRow& row) {
    for (size_t k = 0; k < row.size(); ++k) bindValue(s, at++, k, row[k]);
    return at;
}

// The shortest decimal that reads back as `d` exactly.
void realText(double d, std::string& out) {
    char buffer[32];
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, d);
        if (std::strtod(buffer, nullptr) == d) break;
    }
    out.assign(buffer);
}

// A value stored as another kind than its field's (`type`, SQLite's).
void readOther(sqlite3_stmt* s, int col, int type, StoreValue& out) {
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
    const void* bytes = type == SQLITE_BLOB ? sqlite3_column_blob(s, col)
                                            : static_cast<const void*>(sqlite3_column_text(s, col));
    if (bytes)
        out.text.assign(static_cast<const char*>(bytes),
                        static_cast<size_t>(sqlite3_column_bytes(s, col)));
}

// One value: a text field's text or a number field's integer, or a value
// of another kind as stored.
void readValue(sqlite3_stmt* s, int col, bool isText, StoreValue& out) {
    int type = sqlite3_column_type(s, col);
    if (isText && type == SQLITE_TEXT) {
        const unsigned char* text = sqlite3_column_text(s, col);
        out.text.assign(reinterpret_cast<const char*>(text),
                        static_cast<size_t>(sqlite3_column_bytes(s, col)));
    } else if (!isText && type == SQLITE_INTEGER) {
        out.number = sqlite3_column_int64(s, col);
    } else {
        readOther(s, col, type, out);
    }
}

void SqliteStore::readRow(sqlite3_stmt* s, StoreFound& out) {
    out.rowId = sqlite3_column_int64(s, 0);
    out.version = 0;
    out.row.assign(schema().fields.size(), StoreValue());
    for (size_t k = 0; k < out.row.size(); ++k)
        readValue(s, static_cast<int>(k) + 1, storeIsText(schema().fields[k]), out.row[k]);
}

int SqliteStore::lookUp(StoreLookup how, int index, const StoreMark& from, int limit,
                        std::vector<StoreFound>& out) {
    size_t n = 0;
    int rc = lookUpInto(how, index, from, limit, out, n);
    out.resize(rc == kStoreOk ? n : 0);
    return rc;
}

// The records found into the first `n` of `out`, whose elements (and their
// buffers) are reused from the last look-up.
int SqliteStore::lookUpInto(StoreLookup how, int index, const StoreMark& from, int limit,
                            std::vector<StoreFound>& out, size_t& n) {
    const std::vector<std::string>& texts = sql_.lookUps[index + 1];
    // Rows with NULL in the key are missed by the plain texts only before a
    // record, or after one whose key holds NULL.
    bool nullAware = how == StoreLookup::Before;
    for (const StoreValue& v : from.key) nullAware = nullAware || v.stored == StoreKind::Null;
    size_t text = storeLookUpText(how, limit, nullAware);
    sqlite3_stmt* s = prepared(lookUps_[(index + 1) * texts.size() + text], texts[text]);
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
int SqliteStore::readFound(sqlite3_stmt* s, std::vector<StoreFound>& out, size_t& n) {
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

int SqliteStore::lookUpKept(StoreLookup how, int index, const StoreMark& from, int limit,
                            const StoreFilter& filter, std::vector<StoreFound>& out) {
    bool nullAware = how == StoreLookup::Before;
    for (const StoreValue& v : from.key) nullAware = nullAware || v.stored == StoreKind::Null;
    std::vector<StoreFilterParam> constants;
    std::string text = storeFilteredLookUpText(schema(), sql_.dialect, &sql_.nullable, how, index,
                                               nullAware, filter, constants);
    if (kept_.size() >= 16 && !kept_.count(text)) kept_.clear();
    sqlite3_stmt* s = prepared(kept_[text], text);
    if (!s) return kStoreError;
    StmtUse use{s};
    storeLookUpParams(schema(), how, index, from, 1, params_);
    int at = 1;
    for (const StoreParam& p : params_)
        if (p.value)
            bindValue(s, at++, p.field, *p.value);
        else
            sqlite3_bind_int64(s, at++, p.number);
    for (const StoreFilterParam& c : constants) bindValue(s, at++, c.field, c.value);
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
const volatile unsigned char* SqliteStore::walIndex() {
    if (walIndex_) return walIndex_;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return nullptr;
    void volatile* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32768, 0, &region) != SQLITE_OK) return nullptr;
    walIndex_ = static_cast<const volatile unsigned char*>(region);
    return walIndex_;
}

// What changes when another connection commits: the first copy of the
// WAL-index header (48 bytes), or else the data version, which costs a
// read transaction.
int SqliteStore::stamp(long long& now) {
    if (const volatile unsigned char* header = walIndex()) {
        unsigned long long h = 14695981039346656037ULL;
        for (int k = 0; k < 48; ++k) h = (h ^ header[k]) * 1099511628211ULL;
        now = static_cast<long long>(h >> 1);
        return kStoreOk;
    }
    sqlite3_stmt* s = prepared(dataVersion_, "PRAGMA data_version");
    if (!s) return kStoreError;
    StmtUse use{s};
    if (sqlite3_step(s) != SQLITE_ROW) return failSql();
    now = -sqlite3_column_int64(s, 0) - 1; // never a header's stamp
    return kStoreOk;
}

int SqliteStore::stillFresh(long long stamp, bool& fresh) {
    long long now = 0;
    if (int rc = this->stamp(now)) return rc;
    fresh = now == stamp;
    return kStoreOk;
}

int SqliteStore::add(const StoreRow& row, StoreFound& added) {
    sqlite3_stmt* s = prepared(insert_, sql_.insert);
    if (!s) return kStoreError;
    StmtUse use{s};
    bindRow(s, 1, row);
    bool gotRow = false;
    if (int rc = run(s, gotRow)) return rc;
    added.rowId = sqlite3_last_insert_rowid(db_.get());
    return kStoreOk;
}

int SqliteStore::count(long long& n) {
    n = 0;
    sqlite3_stmt* s = prepared(count_, sql_.count);
    if (!s) return kStoreError;
    StmtUse use{s};
    bool gotRow = false;
    if (int rc = run(s, gotRow)) return rc;
    n = gotRow ? sqlite3_column_int64(s, 0) : 0;
    return kStoreOk;
}

// The condition that a record is still as it was read: its row id and every value.
std::string unchangedCondition(const StoreSchema& schema) {
    std::string out = std::string(" WHERE ") + kRowColumn + "=?";
    for (const StoreField& f : schema.fields) out += " AND " + quoteName(f.name) + " IS ?";
    return out;
}

int SqliteStore::change(const StoreFound& read, const StoreRow* row, bool& done,
                        long long& version) {
    sqlite3_stmt* s = row ? prepared(update_, sql_.update) : prepared(delete_, sql_.remove);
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
    const char* sql = step == StoreTx::Begin    ? "BEGIN IMMEDIATE"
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
int SqliteStore::countLinked(const StoreLink& link, const StoreRow& values, bool referred,
                             long long& n) {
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

// A comparison of a filter, as exact as the values read: a number field's
// value of another kind reads as 0, and a text field's other kinds than a
// text or none are left to the store's own check.
std::string filterCompare(const StoreField& field, const std::string& column, const char* sign,
                          const std::string& param, bool emptyPasses) {
    std::string type = "typeof(" + column + ")";
    if (!storeIsText(field))
        return "(" + type + "='integer' AND " + column + sign + param + ")" +
               (emptyPasses ? " OR " + type + "<>'integer'" : "");
    return "(" + type + "='text' AND " + column + " COLLATE BINARY" + sign + param + ")" +
           (emptyPasses ? " OR " + column + " IS NULL" : "") + " OR " + type +
           " NOT IN ('text','null')";
}

// The statement texts of a table, built once when it is opened.
SqliteSql makeSql(const StoreSchema& schema, const std::vector<bool>& nullable) {
    StoreDialect d;
    d.table = quoteName(schema.table);
    d.row = kRowColumn;
    for (const StoreField& f : schema.fields) d.columns.push_back(quoteName(f.name));
    d.head = std::string("SELECT ") + kRowColumn + "," + fieldList(schema) + " FROM " + d.table;
    SqliteSql sql;
    sql.lookUps = storeLookUpTexts(schema, d, &nullable);
    std::string sets;
    for (const std::string& c : d.columns) sets += (sets.empty() ? "" : ",") + c + "=?";
    sql.insert = "INSERT INTO " + d.table + "(" + fieldList(schema) + ") VALUES(" +
                 storePlaceholders(d, 1, d.columns.size()) + ")";
    sql.update = "UPDATE " + d.table + " SET " + sets + unchangedCondition(schema);
    sql.remove = "DELETE FROM " + d.table + unchangedCondition(schema);
    sql.dialect = d;
    sql.dialect.compare = filterCompare;
    sql.nullable = nullable;
    sql.count = "SELECT count(*) FROM " + d.table;
    return sql;
}

} // namespace

std::unique_ptr<Store> storeOpenSqlite(const std::string& designPath, const StoreSchema& schema,
                                       std::string& error) {
    std::string dosName = designPath + ".DB";
    std::string path = plHostPath(dosName);
    Opener o(schema, dosName, error);
    Settings settings;
    std::string why;
    if (readSettings(settings, why)) {
        o.fail(why);
        return nullptr;
    }
    if (checkFieldNames(o)) return nullptr;
    sqlite3* raw = nullptr;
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
    if (prepareDatabase(o, settings) || nullableFields(o, nullable)) return nullptr;
    sqlite3_busy_timeout(raw, settings.busyMillis);
    auto store = std::make_unique<SqliteStore>(schema, std::move(db), makeSql(schema, nullable),
                                               designPath, settings.busyMillis);
    for (size_t k = 0; k < o.shared.size(); ++k)
        if (o.shared[k] > 0) store->unforced(static_cast<int>(k), o.shared[k]);
    return store;
}

int storeSqliteExists(const std::string& designPath, const StoreSchema& schema, bool& exists) {
    exists = false;
    if (!plFileExists(designPath + ".DB")) return 0;
    exists = true;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(plHostPath(designPath + ".DB").c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbHandle db(raw);
    sqlite3_stmt* s = nullptr;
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

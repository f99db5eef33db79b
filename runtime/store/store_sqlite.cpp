// Record storage in SQLite: a database file beside each design, one table, an index per design
// index.
#include "runtime/store/store_impl.h"

#include "platform/platform.h"

#include <sqlite3.h>

#include <memory>

namespace {

// How long a call waits for another program's lock, in milliseconds. It sets SQLite's busy handler
// and also bounds the retry loop in Opener::exec.
constexpr int kBusyMillis = 5000;

// Makes a table, field or index name usable in SQL whatever characters it holds. An embedded quote
// is doubled, so a"b becomes "a""b". Names cannot be bound as parameters, so they have to go
// through here.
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
    // Borrowed, not owned: the statement stays cached for the next call. Clearing the bindings
    // matters because bindValue binds text without a copy, and those pointers must not outlive the
    // call that supplied them.
    sqlite3_stmt *s;
    ~StmtUse() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

// The name of the hidden row id: `rowid` unless a field is called so.
std::string rowIdName(const StoreSchema &schema) {
    // SQLite has three names for the hidden id, and a real column of the same name hides one of
    // them. With a field called rowid the result is oid.
    for (const char *name : {"rowid", "oid", "_rowid_"}) {
        bool taken = false;
        for (const StoreField &f : schema.fields) taken = taken || storeSameName(f.name, name);
        if (!taken) return name;
    }
    // Empty means all three names are taken and the row id cannot be reached. storeOpenSqlite
    // refuses such a design before it opens the file.
    return "";
}

// The design's field order used here also fixes the parameter numbers in bindRow and the column
// numbers in readRow, so the three must stay in step.
std::string fieldList(const StoreSchema &schema) {
    std::string out;
    for (const StoreField &f : schema.fields) out += (out.empty() ? "" : ",") + quoteName(f.name);
    return out;
}

// The columns of an order: the index's fields, then the row id.
std::string orderColumns(const StoreSchema &schema, int index, const std::string &rowId,
                         const char *suffix) {
    // The row id at the end makes the order total, so records with equal keys still have a fixed
    // sequence to step through. For an index on City and Name with suffix " DESC" the result is
    // "City" DESC,"Name" DESC,rowid DESC. A negative index gives plain row id order.
    std::string out;
    if (index >= 0)
        for (int f : schema.indexes[index].fields)
            out += quoteName(schema.fields[f].name) + suffix + ",";
    return out + rowId + suffix;
}

std::string placeholders(size_t count) {
    std::string out;
    for (size_t k = 0; k < count; ++k) out += k ? ",?" : "?";
    return out;
}

// The prepared statements of one order, made when first used.
struct OrderStmts {
    // Indexed by the numeric value of StoreLookup, so the five kinds named here must have the
    // values 0 to 4. ByRowId does not depend on the order and has its own slot, byRowId_.
    Stmt lookUps[5]; // First, Last, After, Before, AtLeast
};

// Runs the keyed operations on one open database. Each operation takes a cached statement, binds
// its values, steps it once and leaves it reset through StmtUse. No record is kept in memory
// between calls.
class SqliteStore : public StoreKeyed {
public:
    SqliteStore(const StoreSchema &schema, DbHandle db, std::string rowId)
        : StoreKeyed(schema), db_(std::move(db)), rowId_(std::move(rowId)),
          orders_(schema.indexes.size() + 1) {}

protected:
    int lookUp(StoreLookup how, int index, const StoreMark &from, StoreFound &out,
               bool &found) override;
    int add(const StoreRow &row, StoreFound &added) override;
    int change(const StoreFound &read, const StoreRow *row, bool &done,
               long long &version) override;
    int transact(StoreTx step) override;

private:
    sqlite3_stmt *prepared(Stmt &slot, const std::string &sql);
    sqlite3_stmt *lookUpStmt(StoreLookup how, int index);
    std::string selectHead() const;
    int run(sqlite3_stmt *s, bool &gotRow);
    int failSql();
    void bindValue(sqlite3_stmt *s, int at, size_t field, const StoreValue &v);
    int bindRow(sqlite3_stmt *s, int at, const StoreRow &row);
    void readRow(sqlite3_stmt *s, StoreFound &out);

    // Declared before the statements so that it is destroyed after them: members go in reverse
    // order, and the statements are finalized before the connection closes.
    DbHandle db_;
    std::string rowId_;
    // One entry per design index, shifted by one: entry 0 is row id order (index -1) and entry 1
    // is design index 0.
    std::vector<OrderStmts> orders_;
    Stmt insert_, update_, delete_, byRowId_;
};

// Turns the connection's latest error into a store error. It must run before another call on the
// connection replaces that error.
int SqliteStore::failSql() {
    // The mask reduces an extended code to its primary one. SQLITE_BUSY_SNAPSHOT, 517, becomes 5,
    // which is SQLITE_BUSY.
    int code = sqlite3_errcode(db_.get()) & 0xFF;
    if (code == SQLITE_FULL) return fail(kStoreFull, "the disk is full");
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return fail(kStoreBusy, "locked by another program for too long");
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        return fail(kStoreError, "the database file is damaged");
    return fail(kStoreError, sqlite3_errmsg(db_.get()));
}

// The SQL text counts only on the first call for a slot; after that the cached statement is
// returned unread. A slot must therefore always be given the same text. On failure the slot stays
// empty, so the next call tries again.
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

// Puts the row id in column 0 and the fields from column 1 on, which is the layout readRow
// expects.
std::string SqliteStore::selectHead() const {
    return "SELECT " + rowId_ + "," + fieldList(schema()) + " FROM " + quoteName(schema().table);
}

// The statement of a look-up in the order of `index`.
sqlite3_stmt *SqliteStore::lookUpStmt(StoreLookup how, int index) {
    if (how == StoreLookup::ByRowId)
        return prepared(byRowId_, selectHead() + " WHERE " + rowId_ + "=?");
    std::string asc = orderColumns(schema(), index, rowId_, "");
    std::string desc = orderColumns(schema(), index, rowId_, " DESC");
    size_t keys = index >= 0 ? schema().indexes[index].fields.size() : 0;
    std::string sql = selectHead();
    if (how == StoreLookup::First) sql += " ORDER BY " + asc;
    if (how == StoreLookup::Last) sql += " ORDER BY " + desc;
    // A row value comparison goes left to right. After the key Lee with row id 7 comes another Lee
    // with a row id above 7, or else the first name beyond Lee. Before mirrors this and sorts
    // descending, so that LIMIT 1 takes the nearest record rather than the first of the table.
    if (how == StoreLookup::After)
        sql += " WHERE (" + asc + ")>(" + placeholders(keys + 1) + ") ORDER BY " + asc;
    if (how == StoreLookup::Before)
        sql += " WHERE (" + asc + ")<(" + placeholders(keys + 1) + ") ORDER BY " + desc;
    // Compares the key fields alone, so the row id is cut off the end of the column list and then
    // the comma before it: "City","Name",rowid becomes "City","Name". Among equal keys the lowest
    // row id wins. Without an index there is no condition, and the first record is found.
    if (how == StoreLookup::AtLeast) {
        std::string cols = asc.substr(0, asc.size() - rowId_.size());
        if (keys) cols.pop_back();
        sql += keys ? " WHERE (" + cols + ")>=(" + placeholders(keys) + ")" : "";
        sql += " ORDER BY " + asc;
    }
    return prepared(orders_[index + 1].lookUps[static_cast<int>(how)], sql + " LIMIT 1");
}

// A single step is enough: look-ups yield at most one row, and writes finish in their first step.
// Finding nothing is a success with gotRow false.
int SqliteStore::run(sqlite3_stmt *s, bool &gotRow) {
    int rc = sqlite3_step(s);
    gotRow = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return kStoreOk;
    return failSql();
}

// Parameter numbers start at 1. SQLITE_STATIC makes SQLite keep the pointer instead of copying the
// text, so `v` must stay alive and unchanged until the bindings are cleared.
void SqliteStore::bindValue(sqlite3_stmt *s, int at, size_t field, const StoreValue &v) {
    if (storeIsText(schema().fields[field]))
        sqlite3_bind_text(s, at, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
    else
        sqlite3_bind_int64(s, at, v.number);
}

// Binds the values of a whole record from parameter `at` on; the next free one.
int SqliteStore::bindRow(sqlite3_stmt *s, int at, const StoreRow &row) {
    for (size_t k = 0; k < row.size(); ++k) bindValue(s, at++, k, row[k]);
    return at;
}

void SqliteStore::readRow(sqlite3_stmt *s, StoreFound &out) {
    out.rowId = sqlite3_column_int64(s, 0);
    // Starts from blank values, so nothing of a record read earlier into `out` remains.
    out.row.assign(schema().fields.size(), StoreValue());
    for (size_t k = 0; k < out.row.size(); ++k) {
        int col = static_cast<int>(k) + 1;
        if (storeIsText(schema().fields[k])) {
            const unsigned char *text = sqlite3_column_text(s, col);
            out.row[k].text = text ? reinterpret_cast<const char *>(text) : "";
        } else {
            out.row[k].number = sqlite3_column_int64(s, col);
        }
    }
}

int SqliteStore::lookUp(StoreLookup how, int index, const StoreMark &from, StoreFound &out,
                        bool &found) {
    sqlite3_stmt *s = lookUpStmt(how, index);
    if (!s) return kStoreError;
    StmtUse use{s};
    int at = 1;
    // Binding follows the order of the placeholders in lookUpStmt: key values first, then the row
    // id. For After on a two-field index the key takes parameters 1 and 2 and the row id 3; for
    // ByRowId the row id is parameter 1.
    bool withKey =
        how == StoreLookup::After || how == StoreLookup::Before || how == StoreLookup::AtLeast;
    if (withKey && index >= 0)
        for (size_t k = 0; k < from.key.size(); ++k)
            bindValue(s, at++, schema().indexes[index].fields[k], from.key[k]);
    if (how != StoreLookup::First && how != StoreLookup::Last && how != StoreLookup::AtLeast)
        sqlite3_bind_int64(s, at, from.rowId);
    if (int rc = run(s, found)) return rc;
    // When nothing is found, `out` keeps what it held before.
    if (found) readRow(s, out);
    return kStoreOk;
}

int SqliteStore::add(const StoreRow &row, StoreFound &added) {
    sqlite3_stmt *s =
        prepared(insert_, "INSERT INTO " + quoteName(schema().table) + "(" + fieldList(schema()) +
                              ") VALUES(" + placeholders(schema().fields.size()) + ")");
    if (!s) return kStoreError;
    StmtUse use{s};
    bindRow(s, 1, row);
    bool gotRow = false;
    if (int rc = run(s, gotRow)) return rc;
    // SQLite keeps this id per connection, so inserts by other programs do not affect it. Only the
    // row id of `added` is filled in here.
    added.rowId = sqlite3_last_insert_rowid(db_.get());
    return kStoreOk;
}

// The condition that a record is still as it was read: its row id and every value.
std::string unchangedCondition(const StoreSchema &schema, const std::string &rowId) {
    std::string out = " WHERE " + rowId + "=?";
    for (const StoreField &f : schema.fields) out += " AND " + quoteName(f.name) + " IS ?";
    return out;
}

// Updates the record, or deletes it when `row` is null, but only if it still holds the values in
// `read`. Test and write are one statement, so no other program can get in between.
int SqliteStore::change(const StoreFound &read, const StoreRow *row, bool &done,
                        long long &version) {
    std::string table = quoteName(schema().table), sets;
    for (const StoreField &f : schema().fields)
        sets += (sets.empty() ? "" : ",") + quoteName(f.name) + "=?";
    sqlite3_stmt *s =
        row ? prepared(update_,
                       "UPDATE " + table + " SET " + sets + unchangedCondition(schema(), rowId_))
            : prepared(delete_, "DELETE FROM " + table + unchangedCondition(schema(), rowId_));
    if (!s) return kStoreError;
    StmtUse use{s};
    // With three fields, an update takes the new values as parameters 1 to 3, the row id as 4 and
    // the old values as 5 to 7. A delete has the row id as 1 and the old values as 2 to 4.
    int at = row ? bindRow(s, 1, *row) : 1;
    sqlite3_bind_int64(s, at, read.rowId);
    bindRow(s, at + 1, read.row);
    bool gotRow = false;
    if (int rc = run(s, gotRow)) return rc;
    // No matching row means the record was changed or deleted since it was read; that is reported
    // through `done`, not as an error. A matched row counts even if the new values equal the old
    // ones.
    done = sqlite3_changes(db_.get()) > 0;
    version = 0;
    return kStoreOk;
}

int SqliteStore::transact(StoreTx step) {
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not at the first write inside the transaction.
    const char *sql = step == StoreTx::Begin    ? "BEGIN IMMEDIATE"
                      : step == StoreTx::Commit ? "COMMIT"
                                                : "ROLLBACK";
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK) return kStoreOk;
    return failSql();
}

// ---------------------------------------------------------------------------
// Opening: create the table and indexes, or bring an existing table in line
// with the design. Checks come first, so that a refusal changes nothing.
// ---------------------------------------------------------------------------

struct Opener {
    // Borrowed: storeOpenSqlite's handle owns the connection and closes it when opening fails.
    sqlite3 *db;
    const StoreSchema &schema;
    std::string fileName; // the database file, for messages
    std::string &error;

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
    // Runs a statement; a database that another program is setting up at the
    // same moment (which the busy handler does not always wait for) is
    // waited for up to the busy timeout.
    int exec(const std::string &sql) {
        // Only the sleeps of this loop count towards the limit, about 500 rounds of 10 ms. Time
        // spent in SQLite's own busy handler comes on top.
        int rc, waited = 0;
        while ((rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) == SQLITE_BUSY &&
               waited < kBusyMillis)
            waited += sqlite3_sleep(10);
        return rc == SQLITE_OK ? 0 : failDb();
    }
    // Rows of a one-parameter query, each as its text columns.
    int query(const char *sql, const std::string &param,
              std::vector<std::vector<std::string>> &rows);
};

// Copies all rows and finalizes its statement before returning, so no read is still open when the
// caller alters the table or drops an index. Rows are appended to `rows`, and a null column
// becomes an empty string.
int Opener::query(const char *sql, const std::string &param,
                  std::vector<std::vector<std::string>> &rows) {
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

// Follows SQLite's affinity rules, where INT is tested first: VARCHAR(20) is text, while a type
// containing both CHAR and INT is a number. Types matching none of the words count as not text.
bool declaredText(const std::string &type) {
    std::string t = plUpper(type);
    if (t.find("INT") != std::string::npos) return false;
    return t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
           t.find("TEXT") != std::string::npos;
}

// The default is required as well as useful: SQLite refuses to add a NOT NULL column without a
// non-null default, and existing records take that value for the new field.
std::string columnDefinition(const StoreField &f) {
    return quoteName(f.name) +
           (storeIsText(f) ? " TEXT NOT NULL DEFAULT ''" : " INTEGER NOT NULL DEFAULT 0");
}

std::string indexColumns(const StoreSchema &schema, const StoreIndex &x) {
    std::string out;
    for (int f : x.fields) out += (out.empty() ? "" : ",") + quoteName(schema.fields[f].name);
    return out;
}

std::string createIndex(const StoreSchema &schema, const StoreIndex &x) {
    return "CREATE INDEX " + quoteName(x.name) + " ON " + quoteName(schema.table) + "(" +
           indexColumns(schema, x) + ")";
}

const StoreField *designField(const StoreSchema &schema, const std::string &column) {
    for (const StoreField &f : schema.fields)
        if (storeSameName(f.name, column)) return &f;
    return nullptr;
}

// Refuses a column the design dropped or whose type class changed.
int checkColumns(Opener &o, const std::vector<std::vector<std::string>> &columns) {
    for (const auto &c : columns) {
        const StoreField *f = designField(o.schema, c[0]);
        if (!f)
            return o.fail("the field " + c[0] +
                          " is no longer in the design; the data file was left unchanged");
        if (storeIsText(*f) != declaredText(c[1]))
            return o.fail("the field " + c[0] +
                          " changed its type in the design; the data file was left unchanged");
    }
    return 0;
}

// New columns go to the end of the table, so its column order can differ from the design's. That
// does no harm because the statements name their columns.
int addColumns(Opener &o, const std::vector<std::vector<std::string>> &columns) {
    for (const StoreField &f : o.schema.fields) {
        bool present = false;
        for (const auto &c : columns) present = present || storeSameName(c[0], f.name);
        if (!present && o.exec("ALTER TABLE " + quoteName(o.schema.table) + " ADD COLUMN " +
                               columnDefinition(f)))
            return -1;
    }
    return 0;
}

// True when the existing index `name` is over the design index's fields in key order.
bool sameIndex(Opener &o, const std::string &name, const StoreIndex &x) {
    std::vector<std::vector<std::string>> cols;
    if (o.query("SELECT name FROM pragma_index_info(?) ORDER BY seqno", name, cols)) return false;
    if (cols.size() != x.fields.size()) return false;
    for (size_t k = 0; k < cols.size(); ++k)
        if (!storeSameName(cols[k][0], o.schema.fields[x.fields[k]].name)) return false;
    return true;
}

int matchIndexes(Opener &o) {
    std::vector<std::vector<std::string>> have;
    // Origin 'c' selects indexes made by CREATE INDEX. Those SQLite makes itself for UNIQUE or
    // PRIMARY KEY constraints cannot be dropped.
    if (o.query("SELECT name FROM pragma_index_list(?) WHERE origin='c'", o.schema.table, have))
        return -1;
    std::vector<bool> kept(o.schema.indexes.size(), false);
    // Drops come before creates, since a changed index reuses its name. If the file has A(x) and
    // B(y) and the design wants A(x), B(x,y) and C(y), A is kept, B is dropped, and then B and C
    // are created.
    for (const auto &h : have) {
        size_t k = 0;
        while (k < o.schema.indexes.size() && !storeSameName(o.schema.indexes[k].name, h[0])) ++k;
        if (k < kept.size() && sameIndex(o, h[0], o.schema.indexes[k])) {
            kept[k] = true;
            continue;
        }
        if (o.exec("DROP INDEX " + quoteName(h[0]))) return -1;
    }
    for (size_t k = 0; k < kept.size(); ++k)
        if (!kept[k] && o.exec(createIndex(o.schema, o.schema.indexes[k]))) return -1;
    return 0;
}

int createTable(Opener &o) {
    std::string columns;
    for (const StoreField &f : o.schema.fields)
        columns += (columns.empty() ? "" : ",") + columnDefinition(f);
    if (o.exec("CREATE TABLE " + quoteName(o.schema.table) + "(" + columns + ")")) return -1;
    for (const StoreIndex &x : o.schema.indexes)
        if (o.exec(createIndex(o.schema, x))) return -1;
    return 0;
}

// Runs inside the transaction of prepareDatabase, which undoes any partial work when this returns
// nonzero. No columns means that the table does not exist yet.
int migrate(Opener &o) {
    std::vector<std::vector<std::string>> columns;
    if (o.query("SELECT name, type FROM pragma_table_info(?)", o.schema.table, columns)) return -1;
    if (columns.empty()) return createTable(o);
    if (checkColumns(o, columns) || addColumns(o, columns)) return -1;
    return matchIndexes(o);
}

int prepareDatabase(Opener &o) {
    sqlite3_busy_timeout(o.db, kBusyMillis);
    // Both settings come before BEGIN because SQLite does not change them inside a transaction.
    if (o.exec("PRAGMA journal_mode=WAL") || o.exec("PRAGMA synchronous=NORMAL")) return -1;
    // Taking the write lock before migrate looks at the table keeps two programs that open a new
    // file together from both trying to create it. The second one waits, then finds the table in
    // place.
    if (o.exec("BEGIN IMMEDIATE")) return -1;
    if (migrate(o)) {
        // Calls SQLite directly rather than through o.exec, so that a failing rollback cannot
        // replace the message that explains the refusal.
        sqlite3_exec(o.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return -1;
    }
    return o.exec("COMMIT");
}

} // namespace

std::unique_ptr<Store> storeOpenSqlite(const std::string &designPath, const StoreSchema &schema,
                                       std::string &error) {
    std::string dosName = designPath + ".DB";
    std::string path = plHostPath(dosName);
    std::string rowId = rowIdName(schema);
    if (rowId.empty()) {
        error = storeMessage(schema, "fields named rowid, oid and _rowid_ cannot all be stored");
        return nullptr;
    }
    sqlite3 *raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Takes ownership before the result is checked, because SQLite usually returns a handle even
    // when opening fails, and it must be closed. The pointer is null only when there was no memory
    // for it, which the message below allows for.
    DbHandle db(raw);
    Opener o{raw, schema, dosName, error};
    if (rc != SQLITE_OK) {
        o.fail(raw ? sqlite3_errmsg(raw) : "cannot be opened");
        return nullptr;
    }
    if (prepareDatabase(o)) return nullptr;
    return std::make_unique<SqliteStore>(schema, std::move(db), rowId);
}

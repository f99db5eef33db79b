// Record storage in SQLite: look-ups in the databases of the other data files a data file's
// references name.
#include "store/store_sqlite_links.h"

#include "platform/files.h"

#include <cstdlib>

// Parameters count from 1. Text and blobs are bound without a copy (SQLITE_STATIC), so `v` must
// stay alive and unchanged until the statement has been stepped for the last time or bound anew.
void storeSqliteBind(sqlite3_stmt* s, int at, const StoreField& field, const StoreValue& v) {
    const std::string& t = v.text;
    switch (v.stored) {
    case StoreKind::Field:
        // A text field's value leaves the switch for the text binding at the end; a number field's
        // is taken from `number`, not from `text`.
        if (storeIsText(field)) break;
        sqlite3_bind_int64(s, at, v.number);
        return;
    case StoreKind::Null: sqlite3_bind_null(s, at); return;
    case StoreKind::Integer: sqlite3_bind_int64(s, at, v.number); return;
    case StoreKind::Real: sqlite3_bind_double(s, at, std::strtod(t.c_str(), nullptr)); return;
    case StoreKind::Text: break;
    case StoreKind::Blob:
        sqlite3_bind_blob(s, at, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
        return;
    }
    sqlite3_bind_text(s, at, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
}

namespace {

// Doubles each quote inside the name, so that a"b becomes "a""b" and stays one identifier.
std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? "\"\"" : std::string(1, c);
    return out + "\"";
}

int failure(sqlite3* db, std::string& why) {
    // The low byte is the primary code: an extended one such as SQLITE_BUSY_SNAPSHOT (517) becomes
    // 5, SQLITE_BUSY, and is still reported as busy.
    int code = sqlite3_errcode(db) & 0xFF;
    why = sqlite3_errmsg(db);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED ? kStoreBusy : kStoreError;
}

// True when the database holds the table; false also when it cannot tell.
bool hasTable(sqlite3* db, const std::string& table) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? "
                           "COLLATE NOCASE",
                           -1, &s, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(s, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    bool found = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_finalize(s);
    return found;
}

} // namespace

SqliteLinks::~SqliteLinks() {
    end();
    for (Other& o : others_) sqlite3_close_v2(o.db);
}

// The database of the link's other data file (this one's own for a link to
// itself), locked when asked; null when its file does not exist yet.
sqlite3* SqliteLinks::databaseOf(const StoreLink& link, bool lock, int& rc, std::string& why) {
    rc = kStoreOk;
    // A link to itself uses the data file's own connection, for which `lock` starts no transaction
    // here.
    if (plSameNoCase(link.design, designPath_)) return own_;
    Other* other = nullptr;
    for (Other& o : others_)
        if (plSameNoCase(o.design, link.design)) other = &o;
    if (!other || !other->db) {
        std::string file = link.design + ".DB";
        sqlite3* db = nullptr;
        if (!plFileExists(file) ||
            sqlite3_open_v2(plHostPath(file).c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            // SQLite can hand back a handle even when opening fails, and it must be closed;
            // closing null does nothing.
            sqlite3_close_v2(db);
            return nullptr;
        }
        sqlite3_busy_timeout(db, busyMillis_);
        if (!other) others_.push_back({link.design, nullptr, false});
        other = other ? other : &others_.back();
        other->db = db;
    }
    if (lock && !other->locked) {
        // IMMEDIATE takes the write lock at once, waiting up to `busyMillis_`. The `locked` flag
        // keeps a later call from beginning a second transaction on this connection, which SQLite
        // refuses.
        if (sqlite3_exec(other->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            rc = failure(other->db, why);
            return nullptr;
        }
        other->locked = true;
    }
    return other->db;
}

int SqliteLinks::count(const StoreLink& link, const StoreRow& values, bool lock,
                       long long exceptRow, long long& n, std::string& why) {
    n = 0;
    int rc = kStoreOk;
    sqlite3* db = databaseOf(link, lock, rc, why);
    // With no database or no table the count stays 0; `rc` is a failure only when the lock could
    // not be taken.
    if (!db || !hasTable(db, link.table)) return rc;
    std::string sql = "SELECT count(*) FROM " + quoted(link.table) + " WHERE ";
    // A NULL value matches no record, since "=" with NULL is never true in SQL.
    for (size_t k = 0; k < link.columns.size(); ++k)
        sql += (k ? " AND " : "") + quoted(link.columns[k]) + "=?";
    if (db == own_) sql += " AND _zkt_row<>?";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return failure(db, why);
    // `values`, `link.fields` and `link.columns` run in parallel, one placeholder each. With two
    // columns they take parameters 1 and 2, and `exceptRow` takes 3.
    for (size_t k = 0; k < values.size(); ++k)
        storeSqliteBind(s, static_cast<int>(k) + 1, schema_.fields[link.fields[k]], values[k]);
    if (db == own_) sqlite3_bind_int64(s, static_cast<int>(values.size()) + 1, exceptRow);
    int step = sqlite3_step(s);
    if (step == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return step == SQLITE_ROW ? kStoreOk : failure(db, why);
}

void SqliteLinks::end() {
    for (Other& o : others_)
        if (o.locked) {
            // Only reads run in these transactions, so rolling back just releases the lock; the
            // connection stays open for the next count.
            sqlite3_exec(o.db, "ROLLBACK", nullptr, nullptr, nullptr);
            o.locked = false;
        }
}

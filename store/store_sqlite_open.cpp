// Record storage in SQLite: the opening of a data file, the hooks of the shared steps with what
// only SQLite has (the settings, WAL, the dry run, the conversion of a table without a row id of
// ours).
#include "store/store_sqlite.h"

#include "platform/files.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace storesqlite {

constexpr long kLongestBusyMillis = 86400000; // a day

std::string quoteName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? "\"\"" : std::string(1, c);
    return out + "\"";
}

// The name of the implicit row id of a table without one of ours: `rowid`
// unless a field is called so.
std::string rowIdName(const StoreSchema& schema) {
    for (const char* name : {"rowid", "oid", "_rowid_"}) {
        bool taken = false;
        for (const StoreField& f : schema.fields) taken = taken || storeSameName(f.name, name);
        if (!taken) return name;
    }
    return "";
}

std::vector<std::string> indexColumnNames(sqlite3* db, const std::string& index) {
    std::vector<std::string> out;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_index_info(?) ORDER BY seqno", -1, &raw,
                           nullptr) != SQLITE_OK)
        return out;
    Stmt s(raw);
    sqlite3_bind_text(raw, 1, index.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(raw) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(raw, 0);
        out.push_back(name ? reinterpret_cast<const char*>(name) : "");
    }
    return out;
}

// ---------------------------------------------------------------------------
// Opening: create the table and indexes, or bring an existing table in line
// with the design. Checks come first, so that a refusal changes nothing.
// ---------------------------------------------------------------------------

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

int readSettings(Settings& out, std::string& why) {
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

// Runs a statement, waiting for locks until the deadline; a database that
// another program is setting up at the same moment (which the busy handler
// does not always wait for) is tried again until then.
int Opener::exec(const std::string& sql) {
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

int Opener::query(const char* sql, const std::string& param, Rows& rows) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return failDb();
    Stmt s(raw);
    sqlite3_bind_text(raw, 1, param.c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(raw); ++c) {
            const unsigned char* t = sqlite3_column_text(raw, c);
            row.push_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        rows.push_back(row);
    }
    return rc == SQLITE_DONE ? 0 : failDb();
}

// A column's affinity, as SQLite finds it in the declared type.
enum class Affinity { Integer, Text, Blob, Real, Numeric };

Affinity affinityOf(const std::string& type) {
    std::string t = plUpper(type);
    auto has = [&t](const char* part) { return t.find(part) != std::string::npos; };
    if (has("INT")) return Affinity::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT")) return Affinity::Text;
    if (has("BLOB") || t.empty()) return Affinity::Blob;
    if (has("REAL") || has("FLOA") || has("DOUB")) return Affinity::Real;
    return Affinity::Numeric;
}

// True when a column of this declared type holds a field's values: a text
// column a text field's, any other a number field's; one without a type
// (which stores each value as it is given) either.
bool typeHolds(const std::string& type, const StoreField& f) {
    Affinity a = affinityOf(type);
    return a == Affinity::Blob || (a == Affinity::Text) == storeIsText(f);
}

std::string columnDefinition(const StoreField& f) {
    return quoteName(f.name) +
           (storeIsText(f) ? " TEXT NOT NULL DEFAULT ''" : " INTEGER NOT NULL DEFAULT 0");
}

std::string indexColumns(const StoreSchema& schema, const StoreIndex& x) {
    std::string out;
    for (int f : x.fields) out += (out.empty() ? "" : ",") + quoteName(schema.fields[f].name);
    return out;
}

std::string createIndexSql(const StoreSchema& schema, const StoreIndex& x, bool unique) {
    return std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
           quoteName(kIndexPrefix + x.name) + " ON " + quoteName(schema.table) + "(" +
           indexColumns(schema, x) + ")";
}

const char* const kColumnsQuery = "SELECT name, type, pk FROM pragma_table_info(?)";

int Opener::listColumns(std::vector<StoreColumn>& out) {
    Rows rows;
    if (query(kColumnsQuery, schema.table, rows)) return -1;
    for (const auto& r : rows) out.push_back({r[0], r[1], r[2] == "1"});
    return 0;
}

// The row id column is the library's; one that is not the table's row id is refused.
int Opener::ownColumn(const StoreColumn& column) {
    if (!storeSameName(column.name, kRowColumn)) return 0;
    if (!column.key) return fail("the table was not made by this library; it was left unchanged");
    return 1;
}

int Opener::columnHolds(const StoreColumn& column, const StoreField& field) {
    return typeHolds(column.type, field) ? 1 : 0;
}

int Opener::addColumn(const StoreField& field) {
    return exec("ALTER TABLE " + quoteName(schema.table) + " ADD COLUMN " +
                columnDefinition(field));
}

bool ownIndex(const std::string& name) {
    std::string prefix = kIndexPrefix;
    return name.size() > prefix.size() && storeSameName(name.substr(0, prefix.size()), prefix);
}

// The library's indexes of the table (which carry its prefix) with their
// columns; the user's own are not looked into.
int Opener::listIndexes(std::vector<StoreTableIndex>& out) {
    Rows have;
    if (query("SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin='c'", schema.table,
              have))
        return -1;
    for (const auto& h : have) {
        std::vector<std::string> columns;
        if (ownIndex(h[0])) columns = indexColumnNames(db, h[0]);
        out.push_back({h[0], columns, h[1] == "1", ""});
    }
    return 0;
}

StoreIndexRole Opener::indexRole(const StoreTableIndex& index) {
    return ownIndex(index.name) ? StoreIndexRole::Order : StoreIndexRole::Other;
}

// True when the index has the design index's name and is over its fields in key order.
bool Opener::sameIndex(const StoreTableIndex& index, size_t k, StoreIndexRole) {
    const StoreIndex& x = schema.indexes[k];
    if (!storeSameName(kIndexPrefix + x.name, index.name)) return false;
    if (index.columns.size() != x.fields.size()) return false;
    for (size_t c = 0; c < index.columns.size(); ++c)
        if (!storeNamesField(index.columns[c], schema.fields[x.fields[c]].name, names))
            return false;
    return true;
}

int Opener::dropIndex(const StoreTableIndex& index) {
    return exec("DROP INDEX " + quoteName(index.name));
}

int Opener::createIndex(size_t k, bool unique) {
    return exec(createIndexSql(schema, schema.indexes[k], unique));
}

// The records of the table that share the index's key with another.
int Opener::countShared(size_t k, long long& count) {
    Rows rows;
    std::string cols = indexColumns(schema, schema.indexes[k]);
    if (query(("SELECT coalesce(sum(n), 0) FROM (SELECT count(*) AS n FROM " +
               quoteName(schema.table) + " GROUP BY " + cols + " HAVING count(*) > 1)")
                  .c_str(),
              "", rows))
        return -1;
    count = rows.empty() ? 0 : std::strtoll(rows[0][0].c_str(), nullptr, 10);
    return 0;
}

// `columns` (definitions, each after a comma), then the row id column, under
// `name`. The row id comes last, so that a converted table keeps the places
// of its columns for those who read it by position.
std::string createTableSql(const std::string& name, const std::string& columns) {
    std::string before = columns.empty() ? "" : columns.substr(1) + ",";
    return "CREATE TABLE " + quoteName(name) + "(" + before + kRowColumn +
           " INTEGER PRIMARY KEY AUTOINCREMENT)";
}

int Opener::createTable() {
    std::string columns;
    for (const StoreField& f : schema.fields) columns += "," + columnDefinition(f);
    return exec(createTableSql(schema.table, columns));
}

// The SQL of the user's own indexes and triggers on the table. Of a table
// made before row ids were kept, the indexes named as the design's (plain,
// over the whole table) are the library's.
int userObjects(Opener& o, std::vector<std::string>& sql) {
    Rows objects;
    if (o.query("SELECT s.name, s.sql, s.type, coalesce(l.\"unique\", 0), coalesce(l.partial, 0) "
                "FROM sqlite_master s LEFT JOIN pragma_index_list(?1) l ON l.name = s.name "
                "WHERE s.tbl_name = ?1 COLLATE NOCASE AND s.type IN ('index', 'trigger') "
                "AND s.sql IS NOT NULL ORDER BY s.rowid",
                o.schema.table, objects))
        return -1;
    for (const auto& x : objects) {
        bool ours = x[2] == "index" && x[3] == "0" && x[4] == "0";
        bool named = false;
        for (const StoreIndex& d : o.schema.indexes) named = named || storeSameName(d.name, x[0]);
        if (!(ours && named)) sql.push_back(x[1]);
    }
    return 0;
}

// The name the table is rebuilt under before it takes its own again.
std::string rebuildName(const StoreSchema& schema) {
    return "_zkt_new_" + schema.table;
}

// The CREATE TABLE text that rebuilds the table under `name` with a row id
// column of ours, and the name of its present row id; -1 with a message when
// it cannot be converted. A number field's column of type REAL becomes
// INTEGER, so that its whole numbers are stored as such.
int rebuildSql(Opener& o, const std::vector<StoreColumn>& columns, const std::string& name,
               std::string& sql, std::string& rowId) {
    rowId = rowIdName(o.schema);
    std::string head = "the table " + o.schema.table + " cannot be converted: ";
    if (rowId.empty())
        return o.fail(head + "fields named rowid, oid and _rowid_ leave no row id to keep");
    Rows created;
    if (o.query("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                o.schema.table, created))
        return -1;
    std::vector<std::string> integers;
    for (const StoreColumn& c : columns) {
        const StoreField* f = storeDesignField(o.schema, c.name, o.names);
        if (f && !storeIsText(*f) && affinityOf(c.type) == Affinity::Real)
            integers.push_back(c.name);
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
int convertTable(Opener& o, const std::vector<StoreColumn>& columns) {
    std::string table = quoteName(o.schema.table), temp = rebuildName(o.schema);
    std::string create, rowId, names;
    std::vector<std::string> keep;
    if (rebuildSql(o, columns, temp, create, rowId) || userObjects(o, keep)) return -1;
    for (const StoreColumn& c : columns) names += "," + quoteName(c.name);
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
    for (const std::string& sql : keep)
        if (o.exec(sql)) return -1;
    return 0;
}

bool hasRowColumn(const std::vector<StoreColumn>& columns) {
    for (const StoreColumn& c : columns)
        if (storeSameName(c.name, kRowColumn)) return true;
    return false;
}

// A table without a row id column of ours is converted (a dry run only
// checks that it can be), and its columns listed again.
int Opener::settleOwnColumns(std::vector<StoreColumn>& columns, bool dry) {
    if (hasRowColumn(columns)) return 0;
    if (dry) {
        std::string sql, rowId;
        return rebuildSql(*this, columns, rebuildName(schema), sql, rowId) ? -1 : 1;
    }
    if (convertTable(*this, columns)) return -1;
    columns.clear();
    return listColumns(columns);
}

// WAL mode, set only when the file is not in it yet (which takes the file's lock).
int useWal(Opener& o) {
    Rows mode;
    if (o.query("PRAGMA journal_mode", "", mode)) return -1;
    if (!mode.empty() && plUpper(mode[0][0]) == "WAL") return 0;
    return o.exec("PRAGMA journal_mode=WAL");
}

int prepareDatabase(Opener& o, const Settings& settings) {
    if (o.exec(settings.fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL") ||
        useWal(o) || o.exec("BEGIN"))
        return -1;
    int needed = storeOpenTable(o, true);
    sqlite3_exec(o.db, "COMMIT", nullptr, nullptr, nullptr);
    if (needed <= 0) return needed;
    if (o.exec("BEGIN IMMEDIATE")) return -1;
    if (storeOpenTable(o, false)) {
        sqlite3_exec(o.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return -1;
    }
    return o.exec("COMMIT");
}

int checkFieldNames(Opener& o) {
    for (const StoreField& f : o.schema.fields)
        if (storeSameName(f.name, kRowColumn))
            return o.fail("the field name " + f.name + " is kept for the library's own use");
    return 0;
}

int nullableFields(Opener& o, std::vector<bool>& out) {
    Rows columns;
    if (o.query("SELECT name FROM pragma_table_info(?) WHERE \"notnull\" = 0 AND pk = 0",
                o.schema.table, columns))
        return -1;
    out.assign(o.schema.fields.size(), false);
    for (size_t k = 0; k < out.size(); ++k)
        for (const auto& c : columns)
            out[k] = out[k] || storeNamesField(c[0], o.schema.fields[k].name, o.names);
    return 0;
}

} // namespace storesqlite

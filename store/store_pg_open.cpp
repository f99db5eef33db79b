// Record storage on a PostgreSQL server: the opening of a table, the hooks of the shared steps with
// what only the server has (the names it refuses, the lock, the sequence, old-style index names,
// unique indexes apart), and whether a table is there.
#include "store/store_pg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace storepg {

bool needsBigint(const StoreField& f) {
    return f.type == 'u' && f.size == 4;
}

std::string columnType(const StoreField& f) {
    if (storeIsText(f)) return "text COLLATE \"C\" NOT NULL DEFAULT ''";
    return needsBigint(f) ? "bigint NOT NULL DEFAULT 0" : "integer NOT NULL DEFAULT 0";
}

// ---------------------------------------------------------------------------
// Opening: one transaction, serialised between programs by an advisory lock,
// that creates the table or brings it in line with the design. Checks come
// first, so that a refusal changes nothing.
// ---------------------------------------------------------------------------

// A name cut to at most `bytes` bytes, never inside a UTF-8 character.
std::string cutName(const std::string& name, size_t bytes) {
    if (name.size() <= bytes) return name;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

// 64-bit FNV-1a of the table and index names with a zero byte between: it
// must never change, since the server keeps the names made from it.
std::string pairHash(const std::string& table, const std::string& index) {
    unsigned long long h = 14695981039346656037ULL;
    std::string pair = table + std::string(1, '\0') + index;
    for (unsigned char c : pair) h = (h ^ c) * 1099511628211ULL;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", h);
    return hex;
}

std::string serverIndexName(const std::string& table, const std::string& index) {
    std::string hash = pairHash(table, index);
    return cutName(table + "_" + index, kNameBytes - hash.size() - 1) + "_" + hash;
}

// The name earlier versions gave an index, which two pairs could share.
std::string oldIndexName(const std::string& table, const std::string& index) {
    return cutName(table + "_" + index, kNameBytes);
}

// The comment that marks an index as the library's own, naming its design index.
const char* const kIndexMark = "zkt index ";

int PgOpener::query(const char* sql, const std::string& param, Rows& rows) {
    Params p;
    p.add(param);
    Result r;
    PgWait w = link.exec(sql, p, r);
    if (w != PgWait::Answered || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        return failed(w, r.get());
    for (int k = 0; k < PQntuples(r.get()); ++k) {
        std::vector<std::string> row;
        for (int c = 0; c < PQnfields(r.get()); ++c) row.push_back(PQgetvalue(r.get(), k, c));
        rows.push_back(row);
    }
    return 0;
}

const char* const kColumnsQuery = "SELECT column_name, data_type FROM information_schema.columns "
                                  "WHERE table_schema = current_schema() AND table_name = $1";

int PgOpener::listColumns(std::vector<StoreColumn>& out) {
    Rows rows;
    if (query(kColumnsQuery, schema.table, rows)) return -1;
    for (const auto& r : rows) out.push_back({r[0], r[1], false});
    return 0;
}

// Every index of the table but its primary key: name, columns in key order,
// and its comment.
const char* const kIndexesQuery =
    "SELECT c.relname, array_to_string(ARRAY(SELECT a.attname FROM "
    "unnest(i.indkey::int2[]) WITH ORDINALITY AS k(num, pos) JOIN pg_attribute a "
    "ON a.attrelid = i.indrelid AND a.attnum = k.num ORDER BY k.pos), E'\\x1f'), "
    "coalesce(obj_description(c.oid, 'pg_class'), '') "
    "FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
    "WHERE NOT i.indisprimary AND i.indrelid = (SELECT oid FROM pg_class WHERE relname = $1 "
    "AND relnamespace = current_schema()::regnamespace)";

// The names in a text of names each ended by the unit separator but the last.
std::vector<std::string> splitNames(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; !text.empty() && at <= text.size();) {
        size_t end = std::min(text.find('\x1f', at), text.size());
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

int PgOpener::listIndexes(std::vector<StoreTableIndex>& out) {
    Rows have;
    if (query(kIndexesQuery, schema.table, have)) return -1;
    for (const auto& h : have) out.push_back({h[0], splitNames(h[1]), false, h[2]});
    return 0;
}

// The columns of the index of a design index: its fields, and after them
// the row id where it orders the records.
std::vector<std::string> indexColumnNames(const PgOpener& o, const StoreIndex& x, bool withRow) {
    std::vector<std::string> out;
    for (int f : x.fields) out.push_back(o.schema.fields[f].name);
    if (withRow) out.push_back(kRowColumn);
    return out;
}

int markIndex(PgOpener& o, const StoreIndex& x) {
    return o.exec("COMMENT ON INDEX " + o.name(o.indexName(x)) + " IS " +
                  o.literal(kIndexMark + x.name));
}

int PgOpener::createIndex(size_t k, bool) {
    const StoreIndex& x = schema.indexes[k];
    std::string cols;
    for (int f : x.fields) cols += name(schema.fields[f].name) + ",";
    if (exec("CREATE INDEX " + name(indexName(x)) + " ON " + name(schema.table) + "(" + cols +
             name(kRowColumn) + ")"))
        return -1;
    return markIndex(*this, x);
}

std::string uniqueColumns(const PgOpener& o, const StoreIndex& x) {
    std::string cols;
    for (int f : x.fields) cols += (cols.empty() ? "" : ",") + o.name(o.schema.fields[f].name);
    return cols;
}

int PgOpener::countShared(size_t k, long long& count) {
    Rows shared;
    if (query(("SELECT coalesce(sum(n), 0) FROM (SELECT count(*) AS n FROM " + name(schema.table) +
               " GROUP BY " + uniqueColumns(*this, schema.indexes[k]) +
               " HAVING count(*) > $1::int) d")
                  .c_str(),
              "1", shared))
        return -1;
    count = shared.empty() ? 0 : std::strtoll(shared[0][0].c_str(), nullptr, 10);
    return 0;
}

// The unique index of a design index that the rules make unique, beside
// the index that orders it (which ends with the row id).
int PgOpener::createUnique(size_t k) {
    const StoreIndex& x = schema.indexes[k];
    std::string index = name(serverIndexName(schema.table, x.name + kUniqueSuffix));
    return exec("CREATE UNIQUE INDEX " + index + " ON " + name(schema.table) + "(" +
                uniqueColumns(*this, x) + ")") ||
           exec("COMMENT ON INDEX " + index + " IS " + literal(kUniqueMark + x.name));
}

int PgOpener::createTable() {
    std::string sql = "CREATE TABLE " + name(schema.table) + "(" + name(kRowColumn) +
                      " bigint GENERATED ALWAYS AS IDENTITY, " + name(kVersionColumn) +
                      " bigint NOT NULL DEFAULT 1, " + name(kTokenColumn) +
                      " bigint NOT NULL DEFAULT 0";
    for (const StoreField& f : schema.fields) sql += ", " + name(f.name) + " " + columnType(f);
    // The key's name where it fits; the server chooses one for a longer table name.
    std::string key = schema.table + "$row";
    sql += (key.size() <= kNameBytes ? ", CONSTRAINT " + name(key) : std::string(", ")) +
           " PRIMARY KEY (" + name(kRowColumn) + "))";
    return exec(sql);
}

bool hiddenColumn(const std::string& name) {
    return name == kRowColumn || name == kVersionColumn || name == kTokenColumn;
}

int PgOpener::ownColumn(const StoreColumn& column) {
    return hiddenColumn(column.name) ? 1 : 0;
}

// The row id and version columns are there (a table made before the write
// token has none yet).
int PgOpener::ownColumnsChecked(const std::vector<StoreColumn>& columns) {
    int hidden = 0;
    for (const StoreColumn& c : columns) hidden += hiddenColumn(c.name) && c.name != kTokenColumn;
    if (hidden != 2) return fail("the table was not made by this library; it was left unchanged");
    return 0;
}

// A text or whole-number column; any other type is refused, since the
// design could not hold its values exactly.
int PgOpener::columnHolds(const StoreColumn& column, const StoreField& field) {
    bool text = column.type == "text" || column.type == "character varying";
    bool whole = column.type == "smallint" || column.type == "integer" || column.type == "bigint";
    if (!text && !whole)
        return fail("the field " + column.name + " is of type " + column.type +
                    " on the server, which the design cannot hold exactly; the data file "
                    "was left unchanged");
    return storeIsText(field) == text ? 1 : 0;
}

// Adds the write token column to a table made before it.
int PgOpener::settleOwnColumns(std::vector<StoreColumn>& columns, bool dry) {
    for (const StoreColumn& c : columns)
        if (c.name == kTokenColumn) return 0;
    if (dry) return 1;
    return exec("ALTER TABLE " + name(schema.table) + " ADD COLUMN " + name(kTokenColumn) +
                " bigint NOT NULL DEFAULT 0");
}

int PgOpener::addColumn(const StoreField& field) {
    return exec("ALTER TABLE " + name(schema.table) + " ADD COLUMN " + name(field.name) + " " +
                columnType(field));
}

// A number column is widened to bigint where the design now needs it.
bool PgOpener::needsAlter(const StoreColumn& column, const StoreField& field) {
    return needsBigint(field) && column.type != "bigint";
}

int PgOpener::alterColumn(const StoreColumn& column, const StoreField&) {
    return exec("ALTER TABLE " + name(schema.table) + " ALTER COLUMN " + name(column.name) +
                " TYPE bigint");
}

bool markedAs(const StoreTableIndex& index, const char* mark) {
    return index.comment.compare(0, std::strlen(mark), mark) == 0;
}

// An index made by an earlier version: no mark, named TABLE_..., its last
// key column the row id as the library always adds it.
bool oldStyleIndex(const PgOpener& o, const StoreTableIndex& h) {
    std::string prefix = o.schema.table + "_";
    return h.comment.empty() && h.name.compare(0, prefix.size(), prefix) == 0 &&
           h.columns.size() > 1 && h.columns.back() == kRowColumn;
}

// The library's indexes are marked by their comment: those that order a
// design index, and the unique ones beside them; an unmarked one of an
// earlier version orders one too.
StoreIndexRole PgOpener::indexRole(const StoreTableIndex& index) {
    if (markedAs(index, kUniqueMark)) return StoreIndexRole::Unique;
    if (markedAs(index, kIndexMark) || oldStyleIndex(*this, index)) return StoreIndexRole::Order;
    return StoreIndexRole::Other;
}

// A unique index of the library's is the one of a design index that is
// unique over the same fields; an index that orders, the one over the
// design index's fields and the row id, by its name or its old-style name.
bool PgOpener::sameIndex(const StoreTableIndex& index, size_t k, StoreIndexRole role) {
    const StoreIndex& x = schema.indexes[k];
    bool unique = role == StoreIndexRole::Unique;
    if (index.columns != indexColumnNames(*this, x, !unique)) return false;
    if (unique)
        return x.unique && index.comment == kUniqueMark + x.name &&
               index.name == serverIndexName(schema.table, x.name + kUniqueSuffix);
    if (markedAs(index, kIndexMark)) return index.name == indexName(x);
    return index.name == oldIndexName(schema.table, x.name);
}

// An index of the old style is renamed and marked as the library's.
int PgOpener::keepIndex(const StoreTableIndex& index, size_t k, bool dry) {
    if (!index.comment.empty()) return 0;
    if (dry) return 1;
    const StoreIndex& x = schema.indexes[k];
    return exec("ALTER INDEX " + name(index.name) + " RENAME TO " + name(indexName(x))) ||
           markIndex(*this, x);
}

// The sequence the row ids come from, which a write outside a transaction
// takes its record's row id from before it writes.
int findSequence(PgOpener& o) {
    Rows found;
    if (o.query("SELECT coalesce(pg_get_serial_sequence($1, '_zkt_row'), '')",
                o.name(o.schema.table), found))
        return -1;
    if (found.empty() || found[0][0].empty())
        return o.fail("the table was not made by this library; it was left unchanged");
    o.sequence = o.literal(found[0][0]) + "::regclass";
    return 0;
}

// The names the server refuses or keeps for the library, then the opening
// under the lock that serialises it between programs.
int migrate(PgOpener& o) {
    for (const StoreField& f : o.schema.fields)
        if (hiddenColumn(f.name) || f.name.size() > kNameBytes)
            return o.fail("the field name " + f.name + " cannot be used on the server");
    if (o.schema.table.size() > kNameBytes) return o.fail("the name is too long for the server");
    Rows lock;
    if (o.query("SELECT pg_advisory_xact_lock(hashtext($1))", o.schema.table, lock)) return -1;
    if (storeOpenTable(o, false)) return -1;
    return findSequence(o);
}

int preparePgTable(PgOpener& o) {
    if (o.exec("BEGIN")) return -1;
    if (migrate(o)) {
        Result r;
        if (o.link.alive()) o.link.exec("ROLLBACK", Params(), r);
        return -1;
    }
    return o.exec("COMMIT");
}

// The table of the tokens of writes outside a transaction, made by the first
// program that needs it (one at a time), and cleared of the tokens older than
// a day: a lost answer is settled within seconds. A user who may only read
// (or a server that only reads) opens the data file all the same.
int prepareWrites(PgOpener& o) {
    std::string writes = o.name(kWritesTable), name = o.literal(kWritesTable);
    return o.exec("DO $$BEGIN IF to_regclass(" + name +
                  ") IS NULL THEN PERFORM pg_advisory_xact_lock(hashtext(" + name +
                  ")); CREATE TABLE IF NOT EXISTS " + writes +
                  "(token uuid PRIMARY KEY, row_id bigint NOT NULL DEFAULT 0, made timestamptz NOT "
                  "NULL DEFAULT now()); END IF; DELETE FROM " +
                  writes +
                  " WHERE made < now() - interval '1 day'; EXCEPTION WHEN insufficient_privilege "
                  "OR read_only_sql_transaction THEN NULL; END$$");
}

} // namespace storepg

using namespace storepg;

int storePgExists(const StorePgTarget& target, const StoreSchema& schema, bool& exists,
                  std::string& error) {
    PgLink link;
    if (connectFor(link, target, schema, error)) return -1;
    PgOpener o(link, schema, error);
    Rows columns;
    if (o.query(kColumnsQuery, schema.table, columns)) return -1;
    exists = !columns.empty();
    return 0;
}

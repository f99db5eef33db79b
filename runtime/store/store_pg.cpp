// Record storage on a PostgreSQL server: a table per data file, with row id and row version.
#include "runtime/store/store_impl.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <set>

namespace {

// These two columns stand in the table beside the design's fields. migrate refuses a design field
// with either name, and checkColumns takes a table lacking one of them as foreign.
const char *const kRowColumn = "_zkt_row";
// A new row starts at version 1 and each update adds 1; comparing it with the version read shows
// whether another program wrote the row in between.
const char *const kVersionColumn = "_zkt_version";
constexpr size_t kNameBytes = 63; // the longest name the server keeps

// libpq returns a connection object even when connecting failed, and that one must be finished
// too.
struct ConnCloser {
    void operator()(PGconn *c) const { PQfinish(c); }
};
// Texts from PQgetvalue belong to their result and end with it, so they are copied or converted
// while the Result is still held.
struct ResultClearer {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Conn = std::unique_ptr<PGconn, ConnCloser>;
using Result = std::unique_ptr<PGresult, ResultClearer>;

// Server notices ("already exists, skipping") would land on the program's screen.
void ignoreNotice(void *, const char *) {}

// A server or libpq message on one line, for the message row.
std::string trimmed(const char *text) {
    std::string out;
    // A null text counts as empty. Runs of blanks and line ends shrink to one blank and those at
    // either end go, so "a\n  b\n" becomes "a b".
    for (const char *c = text ? text : ""; *c; ++c) {
        bool space = *c == '\n' || *c == '\t' || *c == ' ';
        if (!space)
            out += *c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The server's own message on a result, or libpq's when the server sent none.
std::string resultText(PGconn *conn, PGresult *r) {
    const char *primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    return trimmed(primary ? primary : PQerrorMessage(conn));
}

// An identifier quoted by libpq; empty when it cannot be quoted.
std::string quoteName(PGconn *conn, const std::string &name) {
    // The returned text includes the surrounding double quotes, so it can go straight into a
    // statement. Quoted names keep their upper and lower case on the server.
    char *q = PQescapeIdentifier(conn, name.c_str(), name.size());
    if (!q) return "";
    std::string out = q;
    PQfreemem(q);
    return out;
}

// An unsigned 4-byte value reaches 4294967295, beyond the 2147483647 of the server's integer type.
bool needsBigint(const StoreField &f) {
    return f.type == 'u' && f.size == 4;
}

std::string columnType(const StoreField &f) {
    // The "C" collation compares bytes, so key order does not depend on the server's locale. NOT
    // NULL with a default lets a column be added to a table that has rows, and spares readRow from
    // nulls.
    if (storeIsText(f)) return "text COLLATE \"C\" NOT NULL DEFAULT ''";
    return needsBigint(f) ? "bigint NOT NULL DEFAULT 0" : "integer NOT NULL DEFAULT 0";
}

// Parameters of one statement, as texts.
struct Params {
    // The order of the add calls is the numbering of the statement: the first value is $1, the
    // second $2.
    std::vector<std::string> values;
    void add(const std::string &v) { values.push_back(v); }
    void add(long long v) { values.push_back(std::to_string(v)); }
    void addValue(const StoreField &f, const StoreValue &v) {
        if (storeIsText(f))
            add(v.text);
        else
            add(v.number);
    }
    // The pointers refer into `values`, so nothing may be added, and this object must live on,
    // until the statement has run.
    std::vector<const char *> pointers() const {
        std::vector<const char *> out;
        for (const std::string &v : values) out.push_back(v.c_str());
        return out;
    }
};

// The statement texts of a store, built once from the quoted names.
struct PgSql {
    // All names here are already quoted. `columns` runs parallel to the design's fields, and
    // `head` fixes the column order that readRow expects.
    std::string table, row, version, fields, head;
    std::vector<std::string> columns;
};

// A connection with its session settings; reconnects after a loss.
struct PgLink {
    std::string conninfo, shown;
    Conn conn;
    std::set<std::string> prepared; // statement names prepared on this connection

    int connect(std::string &why);
    bool alive() const { return conn && PQstatus(conn.get()) == CONNECTION_OK; }
};

int PgLink::connect(std::string &why) {
    // Prepared statements belong to one server session. Names kept from the old one would make
    // run() execute statements the new session does not know.
    prepared.clear();
    // A server that does not answer is given up after a while, unless the
    // connection string says how long to wait.
    const char *keys[] = {"connect_timeout", "dbname", nullptr};
    const char *values[] = {"15", conninfo.c_str(), nullptr};
    // The final 1 lets libpq expand `dbname` as a whole connection string. Settings in it replace
    // those listed before it, which is why connect_timeout comes first.
    conn.reset(PQconnectdbParams(keys, values, 1));
    if (!alive()) {
        why = "cannot connect to " + shown + ": " +
              (conn ? trimmed(PQerrorMessage(conn.get())) : std::string("out of memory"));
        return -1;
    }
    PQsetNoticeProcessor(conn.get(), ignoreNotice, nullptr);
    PQsetClientEncoding(conn.get(), "UTF8");
    // This holds for one session, so it is sent after each connect. A longer wait for a lock fails
    // with state 55P03, which failResult reports as kStoreBusy.
    Result r(PQexec(conn.get(), "SET lock_timeout = '5s'"));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        why = "cannot prepare the connection to " + shown + ": " +
              trimmed(PQerrorMessage(conn.get()));
        return -1;
    }
    return 0;
}

// Supplies the look-ups and writes that StoreKeyed builds its record operations on. It owns the
// connection and sends its record statements through run().
class PgStore : public StoreKeyed {
public:
    PgStore(const StoreSchema &schema, PgLink link, PgSql sql)
        : StoreKeyed(schema), link_(std::move(link)), sql_(std::move(sql)) {}

protected:
    int lookUp(StoreLookup how, int index, const StoreMark &from, StoreFound &out,
               bool &found) override;
    int add(const StoreRow &row, StoreFound &added) override;
    int change(const StoreFound &read, const StoreRow *row, bool &done,
               long long &version) override;
    int transact(StoreTx step) override;

private:
    // `name` identifies the prepared statement, so one name must always come with the same SQL
    // text. On success `out` holds the result.
    int run(const std::string &name, const std::string &sql, const Params &p, Result &out);
    int failResult(PGresult *r);
    std::string lookUpSql(StoreLookup how, int index) const;
    std::string orderColumns(int index, const char *suffix) const;

    PgLink link_;
    PgSql sql_;
};

int PgStore::failResult(PGresult *r) {
    // The connection is tested first, because a result cut off by a lost connection need not carry
    // a state code.
    if (!link_.alive())
        return fail(kStoreLost, "the connection to " + link_.shown +
                                    " was lost; the next operation connects again");
    // A missing state becomes an empty text, matches none of the codes below and ends as
    // kStoreError with the message itself.
    std::string state = trimmed(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    if (state == "53100") return fail(kStoreFull, "the server's disk is full");
    if (state == "55P03" || state == "40P01" || state == "57014")
        return fail(kStoreBusy, "locked by another user for too long");
    if (state == "22003") return fail(kStoreTooLarge, "a value does not fit its field");
    return fail(kStoreError, "the server says: " + resultText(link_.conn.get(), r));
}

// Runs a prepared statement, preparing it on first use on this connection;
// reconnects first when the connection was lost.
int PgStore::run(const std::string &name, const std::string &sql, const Params &p, Result &out) {
    std::string why;
    // Inside a transaction there is no reconnecting: the earlier writes went with the old session,
    // and the later ones would take effect alone in the new one.
    if (!link_.alive() && inTransaction())
        return fail(kStoreLost, "the connection to " + link_.shown +
                                    " was lost; the transaction was not committed");
    if (!link_.alive() && link_.connect(why)) return fail(kStoreLost, why);
    PGconn *c = link_.conn.get();
    if (!link_.prepared.count(name)) {
        // No parameter types are given, so the server infers them from the columns that the
        // parameters are compared with or stored in.
        Result prep(PQprepare(c, name.c_str(), sql.c_str(), 0, nullptr));
        if (PQresultStatus(prep.get()) != PGRES_COMMAND_OK) return failResult(prep.get());
        // The name is noted after the server has accepted the statement, so a failed preparation
        // is tried again next time.
        link_.prepared.insert(name);
    }
    std::vector<const char *> values = p.pointers();
    out.reset(PQexecPrepared(c, name.c_str(), static_cast<int>(values.size()), values.data(),
                             nullptr, nullptr, 0));
    ExecStatusType st = PQresultStatus(out.get());
    // Selects and statements with RETURNING answer with tuples, even when there are none; a plain
    // delete answers with a command status. Both are successes.
    if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) return kStoreOk;
    return failResult(out.get());
}

// For an index over A and B with " DESC" this gives A DESC,B DESC,_zkt_row DESC, each name quoted.
// The row id at the end gives records with equal keys a fixed order; index -1 leaves the row id
// alone.
std::string PgStore::orderColumns(int index, const char *suffix) const {
    std::string out;
    if (index >= 0)
        for (int f : schema().indexes[index].fields) out += sql_.columns[f] + suffix + ",";
    return out + sql_.row + suffix;
}

// numbered(1, 3) gives "$1,$2,$3".
std::string numbered(size_t from, size_t count) {
    std::string out;
    for (size_t k = 0; k < count; ++k) out += (k ? ",$" : "$") + std::to_string(from + k);
    return out;
}

// The statement of a look-up in the order of `index`.
std::string PgStore::lookUpSql(StoreLookup how, int index) const {
    if (how == StoreLookup::ByRowId) return sql_.head + " WHERE " + sql_.row + "=$1";
    std::string asc = orderColumns(index, ""), desc = orderColumns(index, " DESC");
    size_t keys = index >= 0 ? schema().indexes[index].fields.size() : 0;
    std::string sql = sql_.head;
    if (how == StoreLookup::First) sql += " ORDER BY " + asc;
    if (how == StoreLookup::Last) sql += " ORDER BY " + desc;
    // The row comparison goes column by column, so with one key field (A,_zkt_row)>($1,$2) finds
    // the next record of the same key before moving on to a greater key.
    if (how == StoreLookup::After)
        sql += " WHERE (" + asc + ")>(" + numbered(1, keys + 1) + ") ORDER BY " + asc;
    // Descending order puts the nearest earlier record first, where LIMIT 1 picks it.
    if (how == StoreLookup::Before)
        sql += " WHERE (" + asc + ")<(" + numbered(1, keys + 1) + ") ORDER BY " + desc;
    if (how == StoreLookup::AtLeast) {
        // The row id is cut off the column list here, and the comma before it too, so that the
        // first of several records with an equal key is found. Without an index no column is left,
        // the condition is dropped and the statement finds the first record.
        std::string cols = asc.substr(0, asc.size() - sql_.row.size());
        if (keys) cols.pop_back();
        sql += keys ? " WHERE (" + cols + ")>=(" + numbered(1, keys) + ")" : "";
        sql += " ORDER BY " + asc;
    }
    return sql + " LIMIT 1";
}

// Row 0 of a result of `head`: row id, version, the fields.
void readRow(const StoreSchema &schema, PGresult *r, StoreFound &out) {
    out.rowId = std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10);
    out.version = std::strtoll(PQgetvalue(r, 0, 1), nullptr, 10);
    // Refilling the whole row clears whatever an earlier look-up left in `out`.
    out.row.assign(schema.fields.size(), StoreValue());
    for (size_t k = 0; k < out.row.size(); ++k) {
        // The fields follow the row id and the version, hence the offset of 2. The caller has made
        // sure that row 0 exists.
        const char *v = PQgetvalue(r, 0, static_cast<int>(k) + 2);
        if (storeIsText(schema.fields[k]))
            out.row[k].text = v;
        else
            out.row[k].number = std::strtoll(v, nullptr, 10);
    }
}

int PgStore::lookUp(StoreLookup how, int index, const StoreMark &from, StoreFound &out,
                    bool &found) {
    Params p;
    bool withKey =
        how == StoreLookup::After || how == StoreLookup::Before || how == StoreLookup::AtLeast;
    // Parameters must be added in the order lookUpSql numbers them: the key values in index order,
    // then the row id. `from.key` needs one value for each field of the index.
    if (withKey && index >= 0)
        for (size_t k = 0; k < from.key.size(); ++k)
            p.addValue(schema().fields[schema().indexes[index].fields[k]], from.key[k]);
    // First and Last take no parameters, and AtLeast compares the key alone, so these three get no
    // row id.
    if (how != StoreLookup::First && how != StoreLookup::Last && how != StoreLookup::AtLeast)
        p.add(from.rowId);
    // Statements are cached by name, so each mix of look-up and index needs its own. After is 2 in
    // the enum, so it becomes "look2_0" in row id order and "look2_1" for index 0.
    std::string name =
        "look" + std::to_string(static_cast<int>(how)) + "_" + std::to_string(index + 1);
    Result r;
    if (int rc = run(name, lookUpSql(how, index), p, r)) return rc;
    // Finding no row is a normal outcome told through `found`; `out` then keeps its old content.
    found = PQntuples(r.get()) > 0;
    if (found) readRow(schema(), r.get(), out);
    return kStoreOk;
}

int PgStore::add(const StoreRow &row, StoreFound &added) {
    Params p;
    for (size_t k = 0; k < row.size(); ++k) p.addValue(schema().fields[k], row[k]);
    // The server assigns the row id and the first version, and RETURNING brings both back in the
    // same statement. The row must have one value per design field, in design order.
    std::string sql = "INSERT INTO " + sql_.table + "(" + sql_.fields + ") VALUES(" +
                      numbered(1, row.size()) + ") RETURNING " + sql_.row + "," + sql_.version;
    Result r;
    if (int rc = run("insert", sql, p, r)) return rc;
    added.rowId = std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
    added.version = std::strtoll(PQgetvalue(r.get(), 0, 1), nullptr, 10);
    return kStoreOk;
}

int PgStore::change(const StoreFound &read, const StoreRow *row, bool &done, long long &version) {
    Params p;
    std::string sets;
    // For a delete `row` is null and the loop adds nothing.
    for (size_t k = 0; row && k < row->size(); ++k) {
        p.addValue(schema().fields[k], (*row)[k]);
        sets += sql_.columns[k] + "=$" + std::to_string(k + 1) + ",";
    }
    size_t n = p.values.size();
    p.add(read.rowId);
    p.add(read.version);
    // With two fields the update uses $1 and $2 for the values and $3 and $4 for row id and
    // version; a delete uses $1 and $2 for the latter pair. A version raised by another program
    // makes the condition match no row.
    std::string unchanged = " WHERE " + sql_.row + "=$" + std::to_string(n + 1) + " AND " +
                            sql_.version + "=$" + std::to_string(n + 2);
    std::string sql = row ? "UPDATE " + sql_.table + " SET " + sets + sql_.version + "=" +
                                sql_.version + "+1" + unchanged + " RETURNING " + sql_.version
                          : "DELETE FROM " + sql_.table + unchanged;
    Result r;
    if (int rc = run(row ? "update" : "delete", sql, p, r)) return rc;
    // A count of "0" means the row is gone or has another version. That is no failure here, since
    // `done` tells the caller.
    done = std::string(PQcmdTuples(r.get())) != "0";
    // RETURNING yields a row only when the update hit one, so the value is read in that case
    // alone.
    version = done && row ? std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10) : 0;
    return kStoreOk;
}

// A transaction never spans a lost connection: a begin connects first, and a
// commit or rollback on a connection that was lost since reports the loss.
int PgStore::transact(StoreTx step) {
    std::string why;
    if (step == StoreTx::Begin && !link_.alive() && link_.connect(why))
        return fail(kStoreLost, why);
    // A begin has connected by now, so this stops a commit or rollback whose session, and with it
    // the transaction, is gone.
    if (!link_.alive())
        return fail(kStoreLost, "the connection to " + link_.shown +
                                    " was lost; the transaction was not committed");
    const char *sql = step == StoreTx::Begin    ? "BEGIN"
                      : step == StoreTx::Commit ? "COMMIT"
                                                : "ROLLBACK";
    Result r(PQexec(link_.conn.get(), sql));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return failResult(r.get());
    // The server answers the commit of a transaction that an earlier failure
    // ended with a rollback.
    if (step == StoreTx::Commit && std::string(PQcmdStatus(r.get())) != "COMMIT")
        return fail(kStoreError,
                    "an earlier failure in the transaction undid it; nothing was written");
    return kStoreOk;
}

// ---------------------------------------------------------------------------
// Opening: one transaction, serialised between programs by an advisory lock,
// that creates the table or brings it in line with the design. Checks come
// first, so that a refusal changes nothing.
// ---------------------------------------------------------------------------

using Rows = std::vector<std::vector<std::string>>;

// The state shared by the opening steps. It borrows the connection and writes `error` for the
// caller; the steps return 0, or -1 once the error text is set.
struct PgOpener {
    PGconn *conn;
    const StoreSchema &schema;
    const std::string &shown;
    std::string &error;

    int fail(const std::string &text) {
        error = "data file " + schema.dataName + " (table " + schema.table + " on " + shown +
                "): " + text;
        return -1;
    }
    int failResult(PGresult *r) { return fail(resultText(conn, r)); }
    // For statements that return no rows; one that does would count as a failure here and has to
    // go through query().
    int exec(const std::string &sql) {
        Result r(PQexec(conn, sql.c_str()));
        return PQresultStatus(r.get()) == PGRES_COMMAND_OK ? 0 : failResult(r.get());
    }
    int query(const char *sql, const std::string &param, Rows &rows);
    std::string name(const std::string &n) const { return quoteName(conn, n); }
    // The server cuts names to 63 bytes; so do we, to find the index again.
    std::string indexName(const StoreIndex &x) const {
        // With a table name of 40 bytes and an index name of 30 the full name has 71 bytes, and
        // the first 63 are kept. matchIndexes compares this cut form with the names the server
        // lists.
        return (schema.table + "_" + x.name).substr(0, kNameBytes);
    }
};

int PgOpener::query(const char *sql, const std::string &param, Rows &rows) {
    const char *values[1] = {param.c_str()};
    Result r(PQexecParams(conn, sql, 1, nullptr, values, nullptr, nullptr, 0));
    // An empty answer also has this status, so it gives 0 and leaves `rows` as it was; migrate
    // reads that as a table that does not exist.
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return failResult(r.get());
    for (int k = 0; k < PQntuples(r.get()); ++k) {
        std::vector<std::string> row;
        for (int c = 0; c < PQnfields(r.get()); ++c) row.push_back(PQgetvalue(r.get(), k, c));
        rows.push_back(row);
    }
    return 0;
}

// The search is limited to the current schema, which is where a CREATE TABLE without a schema name
// puts the table.
const char *const kColumnsQuery = "SELECT column_name, data_type FROM information_schema.columns "
                                  "WHERE table_schema = current_schema() AND table_name = $1";

// Every index of the table but its primary key, with its columns in key order.
const char *const kIndexesQuery =
    "SELECT c.relname, array_to_string(ARRAY(SELECT a.attname FROM "
    "unnest(i.indkey::int2[]) WITH ORDINALITY AS k(num, pos) JOIN pg_attribute a "
    "ON a.attrelid = i.indrelid AND a.attnum = k.num ORDER BY k.pos), E'\\x1f') "
    "FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
    "WHERE NOT i.indisprimary AND i.indrelid = (SELECT oid FROM pg_class WHERE relname = $1 "
    "AND relnamespace = current_schema()::regnamespace)";

// Must have the form kIndexesQuery returns: an index over A and B gives A, B and the row column,
// joined by the 1F character. The names are unquoted, as the catalog holds them.
std::string indexColumnsText(const PgOpener &o, const StoreIndex &x) {
    std::string out;
    for (int f : x.fields) out += o.schema.fields[f].name + "\x1f";
    return out + kRowColumn;
}

// The columns are those of orderColumns in the same order, row id last, so the server can walk
// this index for the look-ups in either direction.
std::string createIndex(const PgOpener &o, const StoreIndex &x) {
    std::string cols;
    for (int f : x.fields) cols += o.name(o.schema.fields[f].name) + ",";
    return "CREATE INDEX " + o.name(o.indexName(x)) + " ON " + o.name(o.schema.table) + "(" + cols +
           o.name(kRowColumn) + ")";
}

int createTable(PgOpener &o) {
    // The identity column is numbered by the server alone, which is why an insert names just the
    // design's fields.
    std::string sql = "CREATE TABLE " + o.name(o.schema.table) + "(" + o.name(kRowColumn) +
                      " bigint GENERATED ALWAYS AS IDENTITY, " + o.name(kVersionColumn) +
                      " bigint NOT NULL DEFAULT 1";
    for (const StoreField &f : o.schema.fields) sql += ", " + o.name(f.name) + " " + columnType(f);
    // The primary key's own index is left out by kIndexesQuery, so matchIndexes does not take it
    // for a leftover and drop it.
    sql += ", CONSTRAINT " + o.name(o.schema.table + "$row") + " PRIMARY KEY (" +
           o.name(kRowColumn) + "))";
    if (o.exec(sql)) return -1;
    for (const StoreIndex &x : o.schema.indexes)
        if (o.exec(createIndex(o, x))) return -1;
    return 0;
}

const StoreField *designField(const StoreSchema &schema, const std::string &column) {
    for (const StoreField &f : schema.fields)
        if (f.name == column) return &f;
    return nullptr;
}

bool hiddenColumn(const std::string &name) {
    return name == kRowColumn || name == kVersionColumn;
}

int checkColumns(PgOpener &o, const Rows &columns) {
    int hidden = 0;
    for (const auto &c : columns) {
        // The two hidden columns are counted and passed over, as they are not in the design and
        // would otherwise be refused as removed fields.
        if (hiddenColumn(c[0])) {
            ++hidden;
            continue;
        }
        // A column without a design field stops the opening instead of being dropped, because
        // dropping it would lose its data.
        const StoreField *f = designField(o.schema, c[0]);
        if (!f)
            return o.fail("the field " + c[0] +
                          " is no longer in the design; the data file was left unchanged");
        // Only a change between text and number is refused. Number columns of another width pass
        // and are left to addColumns.
        if (storeIsText(*f) != (c[1] == "text" || c[1] == "character varying"))
            return o.fail("the field " + c[0] +
                          " changed its type in the design; the data file was left unchanged");
    }
    if (hidden != 2) return o.fail("the table was not made by this library; it was left unchanged");
    return 0;
}

// Adds the columns the design added, and widens a number column to bigint
// where the design now needs it (no value changes).
int addColumns(PgOpener &o, const Rows &columns) {
    std::string table = o.name(o.schema.table);
    for (const StoreField &f : o.schema.fields) {
        const std::vector<std::string> *have = nullptr;
        for (const auto &c : columns)
            if (c[0] == f.name) have = &c;
        // Existing rows receive the column's default, an empty text or 0.
        if (!have &&
            o.exec("ALTER TABLE " + table + " ADD COLUMN " + o.name(f.name) + " " + columnType(f)))
            return -1;
        // Widening goes one way: a bigint column stays as it is when the design later needs just
        // an integer.
        if (have && needsBigint(f) && (*have)[1] != "bigint" &&
            o.exec("ALTER TABLE " + table + " ALTER COLUMN " + o.name(f.name) + " TYPE bigint"))
            return -1;
    }
    return 0;
}

int matchIndexes(PgOpener &o) {
    Rows have;
    if (o.query(kIndexesQuery, o.schema.table, have)) return -1;
    // Marks the design's indexes that the table already has; the last loop creates the rest.
    std::vector<bool> kept(o.schema.indexes.size(), false);
    std::string prefix = o.schema.table + "_";
    for (const auto &h : have) {
        size_t k = 0;
        while (k < kept.size() && o.indexName(o.schema.indexes[k]) != h[0]) ++k;
        // Name and columns must both agree. An index whose fields were reordered in the design has
        // the right name but another column text, so it is dropped and made anew.
        if (k < kept.size() && h[1] == indexColumnsText(o, o.schema.indexes[k])) {
            kept[k] = true;
            continue;
        }
        // Dropping is confined to names that start with the table's own prefix; other indexes on
        // the table stay. It comes before the creating loop, so that a changed index finds its
        // name free.
        if (h[0].compare(0, prefix.size(), prefix) == 0 && o.exec("DROP INDEX " + o.name(h[0])))
            return -1;
    }
    for (size_t k = 0; k < kept.size(); ++k)
        if (!kept[k] && o.exec(createIndex(o, o.schema.indexes[k]))) return -1;
    return 0;
}

int migrate(PgOpener &o) {
    // These checks need no query and come before the lock is taken.
    for (const StoreField &f : o.schema.fields)
        if (hiddenColumn(f.name) || f.name.size() > kNameBytes)
            return o.fail("the field name " + f.name + " cannot be used on the server");
    if (o.schema.table.size() > kNameBytes) return o.fail("the name is too long for the server");
    Rows lock, columns;
    // The lock lasts until the transaction ends, so it works only between the BEGIN and COMMIT of
    // preparePgTable. It must precede the column query: a second program starting at the same time
    // waits here, then sees the finished table instead of creating it again.
    if (o.query("SELECT pg_advisory_xact_lock(hashtext($1))", o.schema.table, lock)) return -1;
    if (o.query(kColumnsQuery, o.schema.table, columns)) return -1;
    if (columns.empty()) return createTable(o);
    // checkColumns has to pass before addColumns alters anything.
    if (checkColumns(o, columns) || addColumns(o, columns)) return -1;
    return matchIndexes(o);
}

int preparePgTable(PgOpener &o) {
    if (o.exec("BEGIN")) return -1;
    if (migrate(o)) {
        // PostgreSQL undoes table and index changes with the transaction, so a failure half way
        // leaves the old table. The result is ignored, which keeps the error text of the step that
        // failed.
        Result r(PQexec(o.conn, "ROLLBACK"));
        return -1;
    }
    return o.exec("COMMIT");
}

// The statement texts, with every name quoted by libpq.
PgSql makeSql(PGconn *conn, const StoreSchema &schema) {
    PgSql s;
    s.table = quoteName(conn, schema.table);
    s.row = quoteName(conn, kRowColumn);
    s.version = quoteName(conn, kVersionColumn);
    // Going through the fields in design order lines up `columns`, the insert list and the select
    // list with the positions in a StoreRow.
    for (const StoreField &f : schema.fields) {
        s.columns.push_back(quoteName(conn, f.name));
        s.fields += (s.fields.empty() ? "" : ",") + s.columns.back();
    }
    s.head = "SELECT " + s.row + "," + s.version + "," + s.fields + " FROM " + s.table;
    return s;
}

} // namespace

std::unique_ptr<Store> storeOpenPg(const std::string &conninfo, const std::string &shown,
                                   const StoreSchema &schema, std::string &error) {
    PgLink link{conninfo, shown, nullptr, {}};
    std::string why;
    if (link.connect(why)) {
        error = storeMessage(schema, why);
        return nullptr;
    }
    PgOpener o{link.conn.get(), schema, shown, error};
    if (preparePgTable(o)) return nullptr;
    // The texts are built while `link` still owns the connection, which quoting needs; the next
    // line moves it into the store.
    PgSql sql = makeSql(link.conn.get(), schema);
    return std::make_unique<PgStore>(schema, std::move(link), std::move(sql));
}

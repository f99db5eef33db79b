// Store tests: both backends behind one face, test designs, and a look at the raw data.
#pragma once

#include "store/store.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace storetest {

// The connection string of the private test server, or empty when none runs.
inline std::string serverConninfo() {
    std::ifstream in(std::string(ZKT_PGTEST_DIR) + "/conninfo");
    std::string line;
    std::getline(in, line);
    return line;
}

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name.c_str());
        had_ = old != nullptr;
        old_ = old ? old : "";
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

inline StoreField field(const std::string& name, char type, int size) {
    StoreField f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

inline StoreIndex indexDef(const std::string& name, std::vector<int> fields) {
    return StoreIndex{name, std::move(fields)};
}

// A customer file: CODE s6, AGE u1, BAL i4 (two decimal places, scaled),
// DUE d4, NAME s20; indexes BYCODE (CODE) and BYAGE (AGE, NAME).
inline StoreSchema customers(const std::string& table) {
    StoreSchema s;
    s.table = table;
    s.dataName = table;
    s.fields = {field("CODE", 's', 6), field("AGE", 'u', 1), field("BAL", 'i', 4),
                field("DUE", 'd', 4), field("NAME", 's', 20)};
    s.indexes = {indexDef("BYCODE", {0}), indexDef("BYAGE", {1, 4})};
    return s;
}

inline StoreRow customer(const std::string& code, long long age, long long bal, long long due,
                         const std::string& name) {
    StoreRow r(5);
    r[0].text = code;
    r[1].number = age;
    r[2].number = bal;
    r[3].number = due;
    r[4].text = name;
    return r;
}

// The file the process tests share: KEYNUM i4, WHO s10, N i4 (amend
// counter); index BYKEY (KEYNUM).
inline StoreSchema counters(const std::string& table) {
    StoreSchema s;
    s.table = table;
    s.dataName = table;
    s.fields = {field("KEYNUM", 'i', 4), field("WHO", 's', 10), field("N", 'i', 4)};
    s.indexes = {indexDef("BYKEY", {0})};
    return s;
}

inline StoreRow counter(long long key, const std::string& who, long long n) {
    StoreRow r(3);
    r[0].number = key;
    r[1].text = who;
    r[2].number = n;
    return r;
}

// A look at the stored data with the database's own client library.
class RawView {
public:
    virtual ~RawView() = default;
    // Column names and declared types of the table, in table order.
    virtual std::vector<std::pair<std::string, std::string>> columns() = 0;
    // Names of the SQL indexes made for design indexes, sorted.
    virtual std::vector<std::string> indexes() = 0;
    // The columns of the index `index`, in key order.
    virtual std::vector<std::string> indexColumns(const std::string& index) = 0;
    // Every row, each value as text, in the order of `orderBy` (a column).
    virtual std::vector<std::vector<std::string>> rows(const std::string& orderBy) = 0;
    // True when the database reports itself sound.
    virtual bool sound() = 0;
    // Takes the table's write lock (held until release) from another connection.
    virtual bool holdLock() = 0;
    virtual void release() = 0;
    // Runs a statement that returns no rows, as another tool would; true on success.
    virtual bool exec(const std::string& sql) = 0;
    // A name quoted for the database's SQL.
    virtual std::string name(const std::string& n) = 0;
};

class SqliteView : public RawView {
public:
    SqliteView(const std::string& file, const std::string& table) : table_(table) {
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~SqliteView() override { sqlite3_close(db_); }
    std::vector<std::pair<std::string, std::string>> columns() override {
        std::vector<std::pair<std::string, std::string>> out;
        for (auto& r : query("SELECT name, type FROM pragma_table_info(?1)", table_))
            out.emplace_back(r[0], r[1]);
        return out;
    }
    std::vector<std::string> indexes() override {
        std::vector<std::string> out;
        for (auto& r :
             query("SELECT name FROM pragma_index_list(?1) WHERE origin='c' ORDER BY 1", table_))
            out.push_back(r[0]);
        return out;
    }
    std::vector<std::string> indexColumns(const std::string& index) override {
        std::vector<std::string> out;
        for (auto& r : query("SELECT name FROM pragma_index_info(?1) ORDER BY seqno", index))
            out.push_back(r[0]);
        return out;
    }
    // The library's own columns (_zkt_...) are left out, as on the server.
    std::vector<std::vector<std::string>> rows(const std::string& orderBy) override {
        std::string list;
        for (auto& c : columns())
            if (c.first.compare(0, 5, "_zkt_") != 0)
                list += (list.empty() ? "\"" : ",\"") + c.first + "\"";
        return query(
            "SELECT " + list + " FROM \"" + table_ + "\" ORDER BY \"" + orderBy + "\", rowid", "");
    }
    bool sound() override {
        auto r = query("PRAGMA integrity_check", "");
        return r.size() == 1 && r[0][0] == "ok";
    }
    bool holdLock() override {
        return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void release() override { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
    bool exec(const std::string& sql) override {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    std::string name(const std::string& n) override { return "\"" + n + "\""; }

private:
    std::vector<std::vector<std::string>> query(const std::string& sql, const std::string& p) {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return out;
        if (sqlite3_bind_parameter_count(s))
            sqlite3_bind_text(s, 1, p.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const unsigned char* t = sqlite3_column_text(s, c);
                row.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
            out.push_back(row);
        }
        sqlite3_finalize(s);
        return out;
    }
    sqlite3* db_ = nullptr;
    std::string table_;
};

class PgView : public RawView {
public:
    PgView(const std::string& conninfo, const std::string& table)
        : conn_(PQconnectdb(conninfo.c_str())), table_(table) {
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~PgView() override { PQfinish(conn_); }
    std::vector<std::pair<std::string, std::string>> columns() override {
        std::vector<std::pair<std::string, std::string>> out;
        for (auto& r : query("SELECT column_name, data_type FROM information_schema.columns "
                             "WHERE table_name = $1 ORDER BY ordinal_position",
                             table_))
            out.emplace_back(r[0], r[1]);
        return out;
    }
    std::vector<std::string> indexes() override {
        std::vector<std::string> out;
        for (auto& r : query("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = "
                             "i.indexrelid WHERE NOT i.indisprimary AND i.indrelid = "
                             "(SELECT oid FROM pg_class WHERE relname = $1) ORDER BY 1",
                             table_))
            out.push_back(r[0]);
        return out;
    }
    std::vector<std::string> indexColumns(const std::string& index) override {
        std::vector<std::string> out;
        for (auto& r : query("SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = "
                             "i.indexrelid CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH "
                             "ORDINALITY AS k(num, pos) JOIN pg_attribute a ON a.attrelid = "
                             "i.indrelid AND a.attnum = k.num WHERE c.relname = $1 ORDER BY k.pos",
                             index))
            out.push_back(r[0]);
        return out;
    }
    std::vector<std::vector<std::string>> rows(const std::string& orderBy) override {
        std::vector<std::vector<std::string>> out;
        auto cols = columns();
        std::string list;
        for (auto& c : cols)
            if (c.first.compare(0, 5, "_zkt_") != 0)
                list += (list.empty() ? "" : ",") + name(c.first);
        return query("SELECT " + list + " FROM " + name(table_) + " ORDER BY " + name(orderBy) +
                         ", _zkt_row",
                     "");
    }
    bool sound() override { return PQstatus(conn_) == CONNECTION_OK; }
    bool holdLock() override {
        return exec("BEGIN") && exec("LOCK TABLE " + name(table_) + " IN EXCLUSIVE MODE");
    }
    void release() override { exec("ROLLBACK"); }
    bool exec(const std::string& sql) override {
        PGresult* r = PQexec(conn_, sql.c_str());
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }
    std::string name(const std::string& n) override {
        char* q = PQescapeIdentifier(conn_, n.c_str(), n.size());
        std::string out = q ? q : "";
        PQfreemem(q);
        return out;
    }

    // The rows of a query with at most one parameter ($1), each value as text.
    std::vector<std::vector<std::string>> query(const std::string& sql, const std::string& p) {
        std::vector<std::vector<std::string>> out;
        const char* values[1] = {p.c_str()};
        bool withParam = sql.find("$1") != std::string::npos;
        PGresult* r = PQexecParams(conn_, sql.c_str(), withParam ? 1 : 0, nullptr,
                                   withParam ? values : nullptr, nullptr, nullptr, 0);
        for (int k = 0; k < PQntuples(r); ++k) {
            std::vector<std::string> row;
            for (int c = 0; c < PQnfields(r); ++c) row.push_back(PQgetvalue(r, k, c));
            out.push_back(row);
        }
        PQclear(r);
        return out;
    }

private:
    PGconn* conn_;
    std::string table_;
};

// One store kind for the tests: how to choose it, and how to look at its data.
struct Backend {
    std::string name; // "Sqlite" or "Postgres"
    bool server = false;

    // The value of ZKT_DATABASE for this backend ("" for SQLite).
    std::string database() const { return server ? serverConninfo() : ""; }
    bool available() const { return !server || !database().empty(); }
    std::unique_ptr<Store> open(const std::string& dir, const StoreSchema& schema,
                                std::string& error) const {
        std::string db = database();
        if (storeConfigure(db.c_str(), error)) return nullptr;
        return storeOpen(dir + "/" + schema.table, schema, error);
    }
    std::unique_ptr<RawView> view(const std::string& dir, const std::string& table) const {
        if (server) return std::make_unique<PgView>(database(), table);
        return std::make_unique<SqliteView>(dir + "/" + table + ".DB", table);
    }
    // Removes the table (a server keeps tables between tests).
    void drop(const std::string& table) const {
        if (!server) return;
        PgView v(database(), table);
        v.exec("DROP TABLE IF EXISTS " + v.name(table));
    }
};

// The index names of a view, each without the "_" and 16 hex digits that a
// server's index name ends in (SQLite's names are the design's own).
inline std::vector<std::string> designIndexes(RawView& view) {
    std::vector<std::string> out;
    for (std::string name : view.indexes()) {
        size_t cut = name.size() > 17 ? name.size() - 17 : 0;
        bool hashed = cut > 0 && name[cut] == '_' &&
                      name.find_first_not_of("0123456789abcdef", cut + 1) == std::string::npos;
        out.push_back(hashed ? name.substr(0, cut) : name);
    }
    return out;
}

inline void PrintTo(const Backend& b, std::ostream* os) {
    *os << b.name;
}

inline std::vector<Backend> backends() {
    return {{"Sqlite", false}, {"Postgres", true}};
}

} // namespace storetest

// Library benchmark: the same work done directly, as a careful programmer would, without
// read-ahead.
#include "bench/runtime/bench_direct.h"

#include "formats/design.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Builds the benchmark's records from a key and runs inserts, ordered steps and look-ups on them
// straight through SQLite or libpq. Both backends prepare their statements in the constructor,
// then keep the last record read in read_ and whether there is one in on_. A find or rewind sets
// on_, which decides where the following next() starts. A failed connection, statement set-up,
// insert or transaction command ends the process through benchDie, while the design writer hands
// its result back to the caller.
std::string benchName(long long key) {
    return "Customer " + std::to_string(key);
}
// The remainder is taken before the product, so for keys from 0 up the amount stays between 0 and
// 24975: key 1234 gives 234 * 25 = 5850.
long benchAmount(long long key) {
    return static_cast<long>(key % 1000 * 25);
}
// The last two digits run from 01 to 28 and then repeat: key 30 gives 20260101 + 2 = 20260103.
long benchDue(long long key) {
    return static_cast<long>(20260101 + key % 28);
}

// std::exit does not unwind the stack, so a local Direct is not destroyed. PostgreSQL tables can
// then stay behind, and the PgDirect constructor drops them on the next run.
void benchDie(const std::string& why) {
    std::fprintf(stderr, "zk_bench: %s\n", why.c_str());
    std::exit(1);
}

namespace {

// clearField comes first, because only name, title, type and size are set here. Names longer than
// their arrays are cut by snprintf, and size must fit in 16 bits.
FieldDef fieldOf(const char* name, char type, int size) {
    FieldDef f;
    clearField(f);
    std::snprintf(f.name, sizeof f.name, "%s", name);
    std::snprintf(f.title, sizeof f.title, "%s", name);
    f.type = type;
    f.size = static_cast<int16_t>(size);
    return f;
}

// What a read gives the program: the record's values.
struct Read {
    // rowId belongs to the position as much as key does: it tells records with equal keys apart
    // when stepping.
    long long rowId = 0, key = 0, amount = 0, due = 0;
    std::string name;
};

class SqliteDirect : public Direct {
public:
    explicit SqliteDirect(const std::string& file) {
        // One thread, as the store's connections: no lock around each call either.
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        // SQLite normally sets db_ even when opening fails, which is what lets the error text be
        // read from it.
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK)
            benchDie(sqlite3_errmsg(db_));
        const char* sync = std::getenv("ZKT_SYNC");
        // Only the exact value "normal" selects NORMAL; an unset or different ZKT_SYNC gives FULL,
        // where each commit waits for the log to be synced.
        exec(std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=") +
             (sync && std::strcmp(sync, "normal") == 0 ? "NORMAL" : "FULL"));
        // The tables must not exist yet, or exec ends the run. For T the index becomes TKEY ON
        // T(KEYNUM). The row column is SQLite's own rowid, which ends every index entry, so
        // ordering by KEYNUM,row needs no sort.
        for (const char* t : {"T", "D"})
            exec(std::string("CREATE TABLE ") + t +
                 "(KEYNUM INTEGER NOT NULL DEFAULT 0, NAME TEXT NOT NULL DEFAULT '', AMOUNT "
                 "INTEGER NOT NULL DEFAULT 0, DUE INTEGER NOT NULL DEFAULT 0, row INTEGER "
                 "PRIMARY KEY AUTOINCREMENT); CREATE INDEX " +
                 t + "KEY ON " + t + "(KEYNUM)");
        const std::string head = "SELECT row,KEYNUM,NAME,AMOUNT,DUE FROM T ";
        insert_ = prepare("INSERT INTO T(KEYNUM,NAME,AMOUNT,DUE) VALUES(?,?,?,?)");
        durable_ = prepare("INSERT INTO D(KEYNUM,NAME,AMOUNT,DUE) VALUES(?,?,?,?)");
        first_ = prepare(head + "ORDER BY KEYNUM,row LIMIT 1");
        // Comparing the pair keeps duplicates in step: after key 6, row 40 comes key 6, row 41 if
        // present, otherwise the next larger key. Comparing KEYNUM alone would skip the rest of
        // the equal keys.
        after_ = prepare(head + "WHERE (KEYNUM,row)>(?,?) ORDER BY KEYNUM,row LIMIT 1");
        find_ = prepare(head + "WHERE KEYNUM>=? ORDER BY KEYNUM,row LIMIT 1");
        all_ = prepare(head + "ORDER BY KEYNUM,row");
    }
    // Statements go first, since sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    ~SqliteDirect() override {
        for (sqlite3_stmt* s : {insert_, durable_, first_, after_, find_, all_})
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    // The flag only picks the table. An insert is a commit of its own as long as the caller has no
    // transaction open.
    void insert(bool durable, long long key) override {
        sqlite3_stmt* s = durable ? durable_ : insert_;
        std::string name = benchName(key);
        sqlite3_bind_int64(s, 1, key);
        // SQLITE_STATIC makes SQLite use the string in place, so name has to live until the step
        // is done. The next insert binds a new one before stepping.
        sqlite3_bind_text(s, 2, name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(s, 3, benchAmount(key));
        sqlite3_bind_int64(s, 4, benchDue(key));
        if (sqlite3_step(s) != SQLITE_DONE) benchDie(sqlite3_errmsg(db_));
        sqlite3_reset(s);
    }
    // IMMEDIATE takes the write lock here instead of at the first insert.
    void begin() override { exec("BEGIN IMMEDIATE"); }
    void commit() override { exec("COMMIT"); }
    void rewind() override { on_ = false; }
    // A false result also clears on_, so a further call starts again at the first record instead
    // of staying at the end.
    bool next() override {
        if (!on_) return on_ = readOne(first_);
        sqlite3_bind_int64(after_, 1, read_.key);
        sqlite3_bind_int64(after_, 2, read_.rowId);
        return on_ = readOne(after_);
    }
    // Finds the smallest key not below the one asked for: with keys 0, 3 and 6, find(4) lands on
    // 6, and next() goes on from there.
    void find(long long key) override {
        sqlite3_bind_int64(find_, 1, key);
        on_ = readOne(find_);
    }
    void selectAll() override {
        while (sqlite3_step(all_) == SQLITE_ROW) readRow(all_);
        sqlite3_reset(all_);
    }

private:
    void exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            benchDie(sqlite3_errmsg(db_));
    }
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr))
            benchDie(sqlite3_errmsg(db_));
        return s;
    }
    // The column numbers follow the SELECT list in head. The text is copied because SQLite's
    // pointer lasts only until the next step or reset.
    void readRow(sqlite3_stmt* s) {
        read_.rowId = sqlite3_column_int64(s, 0);
        read_.key = sqlite3_column_int64(s, 1);
        read_.name = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
        read_.amount = sqlite3_column_int64(s, 3);
        read_.due = sqlite3_column_int64(s, 4);
    }
    bool readOne(sqlite3_stmt* s) {
        bool got = sqlite3_step(s) == SQLITE_ROW;
        if (got) readRow(s);
        sqlite3_reset(s);
        return got;
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt *insert_, *durable_, *first_, *after_, *find_, *all_;
    bool on_ = false;
    Read read_;
};

// Replaces libpq's default, which prints notices to stderr; DROP TABLE IF EXISTS raises one for
// each table that is absent.
void ignoreNotice(void*, const char*) {}

class PgDirect : public Direct {
public:
    explicit PgDirect(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK) benchDie(PQerrorMessage(conn_));
        PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
        exec("DROP TABLE IF EXISTS \"ZKDIRECT\", \"ZKDIRECTDUR\"");
        for (const char* t : {"ZKDIRECT", "ZKDIRECTDUR"}) {
            std::string table = std::string("\"") + t + "\"";
            exec("CREATE TABLE " + table +
                 "(row bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, version bigint NOT NULL "
                 "DEFAULT 1, token bigint NOT NULL DEFAULT 0, \"KEYNUM\" integer NOT NULL "
                 "DEFAULT 0, \"NAME\" text COLLATE \"C\" NOT NULL DEFAULT '', \"AMOUNT\" "
                 "integer NOT NULL DEFAULT 0, \"DUE\" integer NOT NULL DEFAULT 0)");
            // PostgreSQL adds no row number to index entries by itself, so row is named here to
            // let the index supply the order among equal keys.
            exec("CREATE INDEX ON " + table + "(\"KEYNUM\", row)");
        }
        const std::string head =
            "SELECT row,\"KEYNUM\",\"NAME\",\"AMOUNT\",\"DUE\" FROM \"ZKDIRECT\" ";
        const std::string order = " ORDER BY \"KEYNUM\",row LIMIT 1";
        const std::string values = "(\"KEYNUM\",\"NAME\",\"AMOUNT\",\"DUE\") VALUES($1,$2,$3,$4)";
        prepare("ins", "INSERT INTO \"ZKDIRECT\"" + values);
        prepare("dur", "INSERT INTO \"ZKDIRECTDUR\"" + values);
        prepare("first", head + order);
        prepare("after", head + "WHERE (\"KEYNUM\",row)>($1,$2)" + order);
        prepare("find", head + "WHERE \"KEYNUM\">=$1" + order);
    }
    ~PgDirect() override {
        exec("DROP TABLE \"ZKDIRECT\", \"ZKDIRECTDUR\"");
        PQfinish(conn_);
    }
    void insert(bool durable, long long key) override {
        PGresult* r = run(durable ? "dur" : "ins",
                          {std::to_string(key), benchName(key), std::to_string(benchAmount(key)),
                           std::to_string(benchDue(key))});
        if (PQresultStatus(r) != PGRES_COMMAND_OK) benchDie(PQerrorMessage(conn_));
        PQclear(r);
    }
    void begin() override { exec("BEGIN"); }
    void commit() override { exec("COMMIT"); }
    void rewind() override { on_ = false; }
    bool next() override {
        if (!on_) return on_ = readOne(run("first", {}));
        return on_ =
                   readOne(run("after", {std::to_string(read_.key), std::to_string(read_.rowId)}));
    }
    void find(long long key) override { on_ = readOne(run("find", {std::to_string(key)})); }
    void selectAll() override {}

private:
    void exec(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK) benchDie(PQerrorMessage(conn_));
        PQclear(r);
    }
    void prepare(const char* name, const std::string& sql) {
        PGresult* r = PQprepare(conn_, name, sql.c_str(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) benchDie(PQerrorMessage(conn_));
        PQclear(r);
    }
    // Sends all values as zero-terminated text and asks for text back. The pointers in p are valid
    // only while values lives, which covers the call. The caller owns the result and must clear
    // it.
    PGresult* run(const char* name, const std::vector<std::string>& values) {
        std::vector<const char*> p;
        for (const std::string& v : values) p.push_back(v.c_str());
        return PQexecPrepared(conn_, name, static_cast<int>(p.size()), p.data(), nullptr, nullptr,
                              0);
    }
    // Takes over the result and clears it, after copying the values out of its memory. A failed
    // query has no tuples and so reads as no record.
    bool readOne(PGresult* r) {
        bool got = PQntuples(r) == 1;
        if (got) {
            read_.rowId = std::atoll(PQgetvalue(r, 0, 0));
            read_.key = std::atoll(PQgetvalue(r, 0, 1));
            read_.name = PQgetvalue(r, 0, 2);
            read_.amount = std::atoll(PQgetvalue(r, 0, 3));
            read_.due = std::atoll(PQgetvalue(r, 0, 4));
        }
        PQclear(r);
        return got;
    }
    PGconn* conn_;
    bool on_ = false;
    Read read_;
};

} // namespace

int benchDesign(const std::string& base) {
    Design d;
    d.fields = {fieldOf("KEYNUM", 'i', 4), fieldOf("NAME", 's', 20), fieldOf("AMOUNT", 'i', 4),
                fieldOf("DUE", 'd', 4)};
    d.fieldCount = 4;
    clearIndex(d.indexes[0]);
    std::snprintf(d.indexes[0].name, sizeof d.indexes[0].name, "%s", "BYKEY");
    // Index fields are numbered from 1, so this is KEYNUM, the first entry of fields.
    d.indexes[0].fields[0] = 1;
    d.indexCount = 1;
    return writeDesign(d, base);
}

std::unique_ptr<Direct> benchSqliteDirect(const std::string& file) {
    // The log and shared-memory files go with the database, so that nothing from an earlier run is
    // applied to the new file.
    for (const char* end : {"", "-wal", "-shm"}) std::remove((file + end).c_str());
    return std::make_unique<SqliteDirect>(file);
}

std::unique_ptr<Direct> benchPgDirect(const std::string& conninfo) {
    return std::make_unique<PgDirect>(conninfo);
}

// The names go into the statement as given, so names in capitals need their double quotes or the
// server folds them to lower case.
void benchPgDrop(const std::string& conninfo, const std::string& tables) {
    PGconn* c = PQconnectdb(conninfo.c_str());
    PQsetNoticeProcessor(c, ignoreNotice, nullptr);
    PQclear(PQexec(c, ("DROP TABLE IF EXISTS " + tables).c_str()));
    PQfinish(c);
}

// Record storage on a PostgreSQL server: what its connection, its store and its opening share
// (not for use outside them).
#pragma once

#include "store/store_open.h"

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace storepg {

const char* const kRowColumn = "_zkt_row";
// The comment of a unique index the rules ask for, and the suffix of its
// name among the design's index names (which hold no '$').
const char* const kUniqueMark = "zkt unique ";
const char* const kUniqueSuffix = "$unique";
// A change by any client gives the row a new xmin, which is what an amend or
// delete compares; the version column is still raised for earlier versions
// of the library, which compare it.
const char* const kVersionColumn = "_zkt_version";
// Earlier versions of the library settle their lost writes by the token they
// leave here; the column is kept for them.
const char* const kTokenColumn = "_zkt_token";
constexpr size_t kNameBytes = 63; // the longest name the server keeps
// The store's own table of the tokens that writes outside a transaction
// leave, each committed with its write; no design's table has a lower-case
// name.
const char* const kWritesTable = "_zkt_writes";
const char* const kNoToken = "00000000-0000-0000-0000-000000000000";

struct ConnCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct ResultClearer {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Conn = std::unique_ptr<PGconn, ConnCloser>;
using Result = std::unique_ptr<PGresult, ResultClearer>;

// A server or libpq message on one line, for the message row.
std::string trimmed(const char* text);

// The server's own message on a result, or libpq's when the server sent none.
std::string resultText(PGconn* conn, PGresult* r);

// An identifier quoted by libpq; empty when it cannot be quoted.
std::string quoteName(PGconn* conn, const std::string& name);

// Parameters of one statement, as texts.
struct Params {
    std::vector<std::string> values;
    void add(const std::string& v) { values.push_back(v); }
    void add(long long v) { values.push_back(std::to_string(v)); }
    void addValue(const StoreField& f, const StoreValue& v) {
        if (storeIsText(f))
            add(v.text);
        else
            add(v.number);
    }
    std::vector<const char*> pointers() const {
        std::vector<const char*> out;
        for (const std::string& v : values) out.push_back(v.c_str());
        return out;
    }
};

// A prepared statement and its parameters, to run with others.
struct PgRun {
    std::string name;
    const std::string& sql;
    const Params& params;
};

// How a statement sent to the server ended.
enum class PgWait { Answered, Lost, TimedOut };

// A connection with its session settings; reconnects after a loss. Every
// wait for the server is bounded by the target's timeout.
struct PgLink {
    StorePgTarget target;
    Conn conn;
    std::set<std::string> prepared; // statement names prepared on this connection
    long long session = 0;          // the server session: backend pid and start
    long long started = 0;
    long long lostSession = 0; // the session of a connection given up, and its start
    long long lostStarted = 0;
    // A look-up sent before it is needed (one at most), whose answer is
    // read when it is asked for, or read and dropped before anything else
    // is sent: its prepared statement, parameters and when it was sent.
    struct Soon {
        bool sent = false;
        std::string name;
        std::vector<std::string> values;
        long long at = 0;
    } soon;

    int connect(std::string& why);
    int prepareSession(std::string& why);
    bool alive() const { return conn && PQstatus(conn.get()) == CONNECTION_OK; }
    PgWait awaitAll(int sent, std::vector<Result>& out, bool open = false);
    PgWait await(int sent, Result& out);
    PgWait exec(const std::string& sql, const Params& p, Result& out);
    PgWait awaitPipeline(int sent, std::vector<Result>& out);
    PgWait execBegun(const std::string& name, const std::string& sql, Result& out);
    PgWait prepare(const std::string& name, const std::string& sql, Result& out);
    PgWait execPrepared(const std::string& name, const std::string& sql, const Params& p,
                        Result& out);
    PgWait execCommitting(const std::vector<PgRun>& runs, std::vector<Result>& out);
    PgWait startCopy(const std::string& sql, Result& out);
    PgWait putCopy(const char* data, size_t size);
    PgWait endCopy(const char* abandoned, Result& out);
    PgWait flushAll(std::chrono::steady_clock::time_point start);
    PgWait readyBy(std::chrono::steady_clock::time_point start);
    bool sendRows(const std::string& sql, const Params& p);
    PgWait nextResult(Result& out);
    bool drain();
    bool sendSoon(const std::string& name, const Params& p, long long at);
    bool isSoon(const std::string& name, const Params& p) const {
        return soon.sent && soon.name == name && soon.values == p.values;
    }
    bool inPipeline() const { return PQpipelineStatus(conn.get()) != PQ_PIPELINE_OFF; }
    void giveUp();
    bool endLostSession();
    std::string clean(const std::string& text) const {
        return storeWithoutSecrets(text, target.echoes);
    }
    std::string errorText() const { return clean(trimmed(PQerrorMessage(conn.get()))); }
};

// Connects `link` to `target`; -1 with the failure, naming the data file, in `error`.
int connectFor(PgLink& link, const StorePgTarget& target, const StoreSchema& schema,
               std::string& error);

// Of the results of an answer, the last statement's, or the first failure.
Result picked(std::vector<Result>& all);

// The server's name of an index: readable, and unique for every pair of
// table and index names thanks to the hash of the exact pair.
std::string serverIndexName(const std::string& table, const std::string& index);

using Rows = std::vector<std::vector<std::string>>;

struct PgOpener : StoreOpening {
    PgOpener(PgLink& openLink, const StoreSchema& schema, std::string& failure)
        : StoreOpening(schema, StoreNameCase::Exact), link(openLink), error(failure) {}
    PgLink& link;
    std::string& error;
    std::string sequence; // of the row ids, as a literal that names it

    int fail(const std::string& text) override {
        std::string table = schema.table == schema.dataName ? "" : " (table " + schema.table + ")";
        error = "data file " + schema.dataName + table + ": " + text;
        return -1;
    }
    int failed(PgWait w, PGresult* r) {
        if (w != PgWait::Answered) {
            link.giveUp();
            return fail("the server did not answer; try again");
        }
        return fail(link.clean(resultText(link.conn.get(), r)));
    }
    int exec(const std::string& sql) {
        Result r;
        PgWait w = link.exec(sql, Params(), r);
        return w == PgWait::Answered && PQresultStatus(r.get()) == PGRES_COMMAND_OK
                   ? 0
                   : failed(w, r.get());
    }
    int query(const char* sql, const std::string& param, Rows& rows);
    std::string name(const std::string& n) const { return quoteName(link.conn.get(), n); }
    std::string literal(const std::string& text) const {
        char* q = PQescapeLiteral(link.conn.get(), text.c_str(), text.size());
        std::string out = q ? q : "''";
        PQfreemem(q);
        return out;
    }
    std::string indexName(const StoreIndex& x) const {
        return serverIndexName(schema.table, x.name);
    }

    int listColumns(std::vector<StoreColumn>& out) override;
    int ownColumn(const StoreColumn& column) override;
    int ownColumnsChecked(const std::vector<StoreColumn>& columns) override;
    int columnHolds(const StoreColumn& column, const StoreField& field) override;
    int settleOwnColumns(std::vector<StoreColumn>& columns, bool dry) override;
    int addColumn(const StoreField& field) override;
    bool needsAlter(const StoreColumn& column, const StoreField& field) override;
    int alterColumn(const StoreColumn& column, const StoreField& field) override;
    int createTable() override;
    int listIndexes(std::vector<StoreTableIndex>& out) override;
    StoreIndexRole indexRole(const StoreTableIndex& index) override;
    bool sameIndex(const StoreTableIndex& index, size_t k, StoreIndexRole role) override;
    int keepIndex(const StoreTableIndex& index, size_t k, bool dry) override;
    int dropIndex(const StoreTableIndex& index) override {
        return exec("DROP INDEX " + name(index.name));
    }
    bool uniqueInOrder() const override { return false; }
    int createIndex(size_t k, bool unique) override;
    int createUnique(size_t k) override;
    int countShared(size_t k, long long& count) override;
};

int preparePgTable(PgOpener& o);
// The store's table of the tokens of single writes, made when absent.
int prepareWrites(PgOpener& o);

} // namespace storepg

// Record storage on a PostgreSQL server: a table per data file, with row id; xmin is the version.
#include "store/store_impl.h"

#include "platform/files.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

const char *const kRowColumn = "_zkt_row";
// The comment of a unique index the rules ask for, and the suffix of its
// name among the design's index names (which hold no '$').
const char *const kUniqueMark = "zkt unique ";
const char *const kUniqueSuffix = "$unique";
// A change by any client gives the row a new xmin, which is what an amend or
// delete compares; the version column is still raised for earlier versions
// of the library, which compare it.
const char *const kVersionColumn = "_zkt_version";
// Earlier versions of the library settle their lost writes by the token they
// leave here; the column is kept for them.
const char *const kTokenColumn = "_zkt_token";
constexpr size_t kNameBytes = 63; // the longest name the server keeps

struct ConnCloser {
    void operator()(PGconn *c) const { PQfinish(c); }
};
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
    char *q = PQescapeIdentifier(conn, name.c_str(), name.size());
    if (!q) return "";
    std::string out = q;
    PQfreemem(q);
    return out;
}

bool needsBigint(const StoreField &f) {
    return f.type == 'u' && f.size == 4;
}

std::string columnType(const StoreField &f) {
    if (storeIsText(f)) return "text COLLATE \"C\" NOT NULL DEFAULT ''";
    return needsBigint(f) ? "bigint NOT NULL DEFAULT 0" : "integer NOT NULL DEFAULT 0";
}

// Parameters of one statement, as texts.
struct Params {
    std::vector<std::string> values;
    void add(const std::string &v) { values.push_back(v); }
    void add(long long v) { values.push_back(std::to_string(v)); }
    void addValue(const StoreField &f, const StoreValue &v) {
        if (storeIsText(f))
            add(v.text);
        else
            add(v.number);
    }
    std::vector<const char *> pointers() const {
        std::vector<const char *> out;
        for (const std::string &v : values) out.push_back(v.c_str());
        return out;
    }
};

// The statement texts of a store, built once from the quoted names. A
// write outside a transaction runs in one of its own, whose id `beginWrite`
// (or `beginInsert`, which also takes the new record's row id) reads, and is
// guarded: it fails (kUnmatchedState) when the record changed since the
// read, so that its transaction commits only when it was made.
struct PgSql {
    std::string table, row, version, fields, head;
    std::vector<std::string> columns;
    StoreLookUpTexts lookUps;
    std::vector<std::vector<std::string>> lookUpNames; // the prepared statements' names
    std::string insert, update, remove, guardedUpdate, guardedRemove;
    std::string beginWrite, beginInsert;
    StoreDialect dialect; // for the texts of filtered look-ups
};

// The error of a guarded write that found no record as it was read: the
// division by the zero rows it wrote.
const char *const kUnmatchedState = "22012";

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

    int connect(std::string &why);
    int prepareSession(std::string &why);
    bool alive() const { return conn && PQstatus(conn.get()) == CONNECTION_OK; }
    PgWait awaitAll(int sent, std::vector<Result> &out, bool open = false);
    PgWait await(int sent, Result &out);
    PgWait exec(const std::string &sql, const Params &p, Result &out);
    PgWait awaitPipeline(int sent, std::vector<Result> &out);
    PgWait execBegun(const std::string &name, const std::string &sql, Result &out);
    PgWait prepare(const std::string &name, const std::string &sql, Result &out);
    PgWait execPrepared(const std::string &name, const std::string &sql, const Params &p,
                        Result &out);
    PgWait execOpening(const std::string &name, const std::string &sql, Result &out);
    PgWait execSyncing(const std::string &name, const Params &p, std::vector<Result> &out);
    PgWait startCopy(const std::string &sql, Result &out);
    PgWait putCopy(const std::string &data);
    PgWait endCopy(const char *abandoned, Result &out);
    PgWait flushAll(std::chrono::steady_clock::time_point start);
    bool drain();
    bool sendSoon(const std::string &name, const Params &p, long long at);
    bool isSoon(const std::string &name, const Params &p) const {
        return soon.sent && soon.name == name && soon.values == p.values;
    }
    bool inPipeline() const { return PQpipelineStatus(conn.get()) != PQ_PIPELINE_OFF; }
    void giveUp();
    bool endLostSession();
    std::string clean(const std::string &text) const {
        return storeWithoutSecrets(text, target.echoes);
    }
    std::string errorText() const { return clean(trimmed(PQerrorMessage(conn.get()))); }
};

long long elapsedSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Waits for the whole answer to what was sent, a result a statement: in a
// pipeline up to its sync, or (`open`, no sync sent) to the end of the one
// statement sent. The server's own timeout comes a second before ours, so
// that a slow statement ends as its error.
PgWait PgLink::awaitAll(int sent, std::vector<Result> &out, bool open) {
    PGconn *c = conn.get();
    bool pipeline = PQpipelineStatus(c) != PQ_PIPELINE_OFF;
    auto start = std::chrono::steady_clock::now();
    long long limit = target.timeoutMs + 1000;
    int flushed = sent ? PQflush(c) : -1;
    for (; flushed == 1; flushed = PQflush(c))
        if (plWaitSocket(PQsocket(c), true, int(limit - elapsedSince(start))) <= 0)
            return PgWait::TimedOut;
    if (flushed < 0) return PgWait::Lost;
    for (bool ended = false;;) { // in a pipeline, each statement's results end with a null
        while (PQisBusy(c)) {
            long long left = limit - elapsedSince(start);
            int ready = left > 0 ? plWaitSocket(PQsocket(c), false, int(left)) : 0;
            if (ready == 0) return PgWait::TimedOut;
            if (ready < 0 || !PQconsumeInput(c)) return PgWait::Lost;
        }
        PGresult *r = PQgetResult(c);
        if (!r && (!pipeline || ended || open)) break;
        ended = !r;
        if (!r) continue;
        out.emplace_back(r);
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) break;
    }
    bool synced = !pipeline || open ||
                  (!out.empty() && PQresultStatus(out.back().get()) == PGRES_PIPELINE_SYNC);
    return alive() && synced && !out.empty() ? PgWait::Answered : PgWait::Lost;
}

// Of the results of an answer, the last statement's, or the first failure.
Result picked(std::vector<Result> &all) {
    Result out;
    for (Result &r : all)
        if (PQresultStatus(r.get()) != PGRES_PIPELINE_SYNC &&
            (!out || PQresultStatus(out.get()) != PGRES_FATAL_ERROR))
            out = std::move(r);
    return out;
}

// The answer as one result.
PgWait PgLink::await(int sent, Result &out) {
    std::vector<Result> all;
    PgWait w = awaitAll(sent, all);
    out = picked(all);
    return w;
}

// Waits for a pipeline up to its sync, and leaves pipeline mode.
PgWait PgLink::awaitPipeline(int sent, std::vector<Result> &out) {
    PgWait w = awaitAll(sent, out);
    if (w == PgWait::Answered && !PQexitPipelineMode(conn.get())) w = PgWait::Lost;
    return w;
}

// Reads and drops the answer of a look-up sent before it was needed; false
// when it did not come.
bool PgLink::drain() {
    if (!soon.sent) return true;
    soon.sent = false;
    Result dropped;
    return await(1, dropped) == PgWait::Answered;
}

// Sends a prepared look-up without waiting for its answer.
bool PgLink::sendSoon(const std::string &name, const Params &p, long long at) {
    PGconn *c = conn.get();
    std::vector<const char *> values = p.pointers();
    if (!PQsendQueryPrepared(c, name.c_str(), int(values.size()), values.data(), nullptr, nullptr,
                             0) ||
        PQflush(c) < 0)
        return false;
    soon = {true, name, p.values, at};
    return true;
}

PgWait PgLink::exec(const std::string &sql, const Params &p, Result &out) {
    if (!drain()) return PgWait::Lost;
    std::vector<const char *> values = p.pointers();
    return await(PQsendQueryParams(conn.get(), sql.c_str(), int(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0),
                 out);
}

// Prepares a statement on first use on this connection; a failure the
// server answered is left in `out`.
PgWait PgLink::prepare(const std::string &name, const std::string &sql, Result &out) {
    out.reset();
    if (!drain()) return PgWait::Lost;
    if (prepared.count(name)) return PgWait::Answered;
    PgWait w = await(PQsendPrepare(conn.get(), name.c_str(), sql.c_str(), 0, nullptr), out);
    if (w != PgWait::Answered || PQresultStatus(out.get()) != PGRES_COMMAND_OK) return w;
    prepared.insert(name);
    out.reset();
    return w;
}

// Runs a prepared statement; on its first use on this connection it is
// prepared in the same pipeline, so that it takes no round trip of its own.
PgWait PgLink::execPrepared(const std::string &name, const std::string &sql, const Params &p,
                            Result &out) {
    if (!drain()) return PgWait::Lost;
    PGconn *c = conn.get();
    std::vector<const char *> values = p.pointers();
    if (prepared.count(name))
        return await(PQsendQueryPrepared(c, name.c_str(), int(values.size()), values.data(),
                                         nullptr, nullptr, 0),
                     out);
    int sent = PQenterPipelineMode(c) && PQsendPrepare(c, name.c_str(), sql.c_str(), 0, nullptr) &&
               PQsendQueryPrepared(c, name.c_str(), int(values.size()), values.data(), nullptr,
                                   nullptr, 0) &&
               PQpipelineSync(c);
    std::vector<Result> all;
    PgWait w = awaitPipeline(sent, all);
    if (w == PgWait::Answered && !all.empty() && PQresultStatus(all[0].get()) == PGRES_COMMAND_OK)
        prepared.insert(name);
    out = picked(all);
    return w;
}

// A transaction begun and a prepared statement without parameters run in
// it, sent together; the statement's result (or the failure) into `out`.
PgWait PgLink::execBegun(const std::string &name, const std::string &sql, Result &out) {
    PgWait w = prepare(name, sql, out);
    if (w != PgWait::Answered || out) return w;
    PGconn *c = conn.get();
    int sent = PQenterPipelineMode(c) &&
               PQsendQueryParams(c, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
               PQsendQueryPrepared(c, name.c_str(), 0, nullptr, nullptr, nullptr, 0) &&
               PQpipelineSync(c);
    std::vector<Result> all;
    w = awaitPipeline(sent, all);
    out = picked(all);
    return w;
}

// The first half of a transaction of its own: a prepared statement without
// parameters, run in the transaction of a pipeline that stays open (no sync
// is sent) until execSyncing; its result (or the failure) into `out`.
PgWait PgLink::execOpening(const std::string &name, const std::string &sql, Result &out) {
    PgWait w = prepare(name, sql, out);
    if (w != PgWait::Answered || out) return w;
    PGconn *c = conn.get();
    int sent = PQenterPipelineMode(c) &&
               PQsendQueryPrepared(c, name.c_str(), 0, nullptr, nullptr, nullptr, 0) &&
               PQsendFlushRequest(c);
    std::vector<Result> all;
    w = awaitAll(sent, all, true);
    out = picked(all);
    return w;
}

// The second half: a prepared statement (none when `name` is empty) and the
// sync that commits the pipeline's transaction, or ends it after a failure.
PgWait PgLink::execSyncing(const std::string &name, const Params &p, std::vector<Result> &out) {
    PGconn *c = conn.get();
    std::vector<const char *> values = p.pointers();
    int sent = (name.empty() || PQsendQueryPrepared(c, name.c_str(), int(values.size()),
                                                    values.data(), nullptr, nullptr, 0)) &&
               PQpipelineSync(c);
    return awaitPipeline(sent, out);
}

// Sends what libpq holds, waiting within the time limit from `start` while
// the server does not take it.
PgWait PgLink::flushAll(std::chrono::steady_clock::time_point start) {
    PGconn *c = conn.get();
    int flushed = PQflush(c);
    for (; flushed == 1; flushed = PQflush(c)) {
        long long left = target.timeoutMs + 1000 - elapsedSince(start);
        int ready = left > 0 ? plWaitSocket(PQsocket(c), true, int(left)) : 0;
        if (ready == 0) return PgWait::TimedOut;
        if (ready < 0 || !PQconsumeInput(c)) return PgWait::Lost;
    }
    return flushed == 0 ? PgWait::Answered : PgWait::Lost;
}

// Starts a COPY FROM STDIN: `out` is its first result (PGRES_COPY_IN, or
// the failure, whose answer is then read to its end).
PgWait PgLink::startCopy(const std::string &sql, Result &out) {
    if (!drain()) return PgWait::Lost;
    PGconn *c = conn.get();
    auto start = std::chrono::steady_clock::now();
    if (!PQsendQuery(c, sql.c_str())) return PgWait::Lost;
    if (PgWait w = flushAll(start); w != PgWait::Answered) return w;
    while (PQisBusy(c)) {
        long long left = target.timeoutMs + 1000 - elapsedSince(start);
        int ready = left > 0 ? plWaitSocket(PQsocket(c), false, int(left)) : 0;
        if (ready == 0) return PgWait::TimedOut;
        if (ready < 0 || !PQconsumeInput(c)) return PgWait::Lost;
    }
    out.reset(PQgetResult(c));
    if (!out) return PgWait::Lost;
    if (PQresultStatus(out.get()) == PGRES_COPY_IN) return PgWait::Answered;
    std::vector<Result> rest;
    while (PGresult *r = PQgetResult(c)) rest.emplace_back(r); // ended by the failure
    return alive() ? PgWait::Answered : PgWait::Lost;
}

// Sends rows of a COPY under way. A failure of the server shows when the
// COPY ends: libpq reads no answer before.
PgWait PgLink::putCopy(const std::string &data) {
    PGconn *c = conn.get();
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        int put = PQputCopyData(c, data.data(), int(data.size()));
        if (put < 0) return PgWait::Lost;
        if (put == 1) return flushAll(start);
        if (PgWait w = flushAll(start); w != PgWait::Answered) return w;
    }
}

// Ends a COPY under way, or (`abandoned` set) makes it fail with that text;
// its result into `out`.
PgWait PgLink::endCopy(const char *abandoned, Result &out) {
    PGconn *c = conn.get();
    auto start = std::chrono::steady_clock::now();
    int put;
    while ((put = PQputCopyEnd(c, abandoned)) == 0)
        if (PgWait w = flushAll(start); w != PgWait::Answered) return w;
    return put < 0 ? PgWait::Lost : await(1, out);
}

// Closes a connection that did not answer; its session is remembered, to
// be ended before anything is concluded from what it may have written.
void PgLink::giveUp() {
    soon.sent = false;
    if (conn) {
        lostSession = session;
        lostStarted = started;
    }
    conn.reset();
}

// Ends the session of the connection given up (waiting for it within the
// timeout); true when it is gone, so that it writes nothing more.
bool PgLink::endLostSession() {
    Params p;
    p.add(lostSession);
    p.add(lostStarted);
    p.add(static_cast<long long>(target.timeoutMs));
    Result r;
    PgWait w = exec("SELECT bool_and(pg_terminate_backend(pid, $3::bigint)) FROM "
                    "pg_stat_activity WHERE pid = $1::int AND (extract(epoch FROM backend_start) "
                    "* 1000000)::bigint = $2::bigint",
                    p, r);
    if (w != PgWait::Answered || PQresultStatus(r.get()) != PGRES_TUPLES_OK) return false;
    std::string gone = PQgetvalue(r.get(), 0, 0);
    return gone.empty() || gone == "t"; // no such session any more, or ended
}

// The connection keys our defaults go under; the connection string given
// comes after them and so decides.
int PgLink::connect(std::string &why) {
    prepared.clear();
    soon.sent = false;
    int seconds = (target.timeoutMs + 999) / 1000;
    std::string connectWait = std::to_string(std::max(2, std::min(15, seconds)));
    std::string idle = std::to_string(std::max(1, seconds / 3));
    std::string user = std::to_string(target.timeoutMs);
    const char *keys[] = {
        "connect_timeout",  "keepalives",       "keepalives_idle", "keepalives_interval",
        "keepalives_count", "tcp_user_timeout", "dbname",          nullptr};
    const char *values[] = {
        connectWait.c_str(),     "1",    idle.c_str(), idle.c_str(), "3", user.c_str(),
        target.conninfo.c_str(), nullptr};
    conn.reset(PQconnectdbParams(keys, values, 1));
    if (!alive()) {
        why = "cannot connect to " + target.shown + ": " +
              (conn ? errorText() : std::string("out of memory"));
        conn.reset();
        return -1;
    }
    PQsetNoticeProcessor(conn.get(), ignoreNotice, nullptr);
    PQsetClientEncoding(conn.get(), "UTF8");
    PQsetnonblocking(conn.get(), 1); // sending waits in await, within the time limit
    return prepareSession(why);
}

// The session's time limits, and what names the session on the server. A
// wait for a lock ends well before the statement's own limit, so that it is
// told as a lock.
int PgLink::prepareSession(std::string &why) {
    Params p;
    p.add(std::to_string(std::min(5000, std::max(1, target.timeoutMs / 2))) + "ms");
    p.add(std::to_string(target.timeoutMs) + "ms");
    Result r;
    PgWait w = exec("SELECT set_config('lock_timeout', $1, false), "
                    "set_config('statement_timeout', $2, false), pg_backend_pid(), "
                    "(SELECT (extract(epoch FROM backend_start) * 1000000)::bigint "
                    "FROM pg_stat_activity WHERE pid = pg_backend_pid())",
                    p, r);
    if (w != PgWait::Answered || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        why = "cannot prepare the connection to " + target.shown + ": " +
              (w == PgWait::Answered ? clean(resultText(conn.get(), r.get()))
                                     : std::string("no answer"));
        conn.reset();
        return -1;
    }
    session = std::strtoll(PQgetvalue(r.get(), 0, 2), nullptr, 10);
    started = std::strtoll(PQgetvalue(r.get(), 0, 3), nullptr, 10);
    return 0;
}

const char *const kLostText = "the connection was lost; try again";
const char *const kSilentText = "the server did not answer in time; try again";
const char *const kUnknownText = "the connection was lost; check before retrying";
const char *const kNotWrittenText = "the connection was lost; nothing was written";
const char *const kUndoneText = "the connection was lost; nothing was committed";

// The row version (xmin) that the transaction `txid` gives what it writes.
long long versionOf(long long txid) {
    return txid & 0xFFFFFFFFLL;
}

long long numberAt(PGresult *r, int row, int column) {
    return std::strtoll(PQgetvalue(r, row, column), nullptr, 10);
}

std::string serverIndexName(const std::string &table, const std::string &index);

class PgStore : public StoreKeyed {
public:
    PgStore(const StoreSchema &schema, PgLink link, PgSql sql)
        : StoreKeyed(schema), link_(std::move(link)), sql_(std::move(sql)) {}
    using StoreKeyed::unforced;

protected:
    // A statement the server refuses ends the transaction it is in.
    bool checksUniqueFirst() const override { return inTransaction(); }
    int countLinked(const StoreLink &link, const StoreRow &values, bool referred,
                    long long &n) override;
    int lockReferred() override;
    bool guardsWrites() const override {
        return StoreKeyed::guardsWrites() || !schema().refers.empty() ||
               !schema().referredBy.empty();
    }
    int lookUp(StoreLookup how, int index, const StoreMark &from, int limit,
               std::vector<StoreFound> &out) override;
    int lookUpKept(StoreLookup how, int index, const StoreMark &from, int limit,
                   const StoreFilter &filter, std::vector<StoreFound> &out) override;
    int add(const StoreRow &row, StoreFound &added) override;
    int change(const StoreFound &read, const StoreRow *row, bool &done,
               long long &version) override;
    int addBulk(const StoreRow &row, long long tag, long long &refused) override;
    int endBulk(long long &refused) override;
    int transact(StoreTx step) override;
    int snapshot() override;
    int stamp(long long &now) override;
    int stillFresh(long long stamp, bool &fresh) override;
    void lookUpSoon(StoreLookup how, int index, const StoreMark &from, int limit) override;

private:
    void lookUpParams(StoreLookup how, int index, const StoreMark &from, int limit, Params &p,
                      size_t &order, size_t &kind) const;
    int answered(PgWait w, Result &out);
    int reconnect();
    int run(const std::string &name, const std::string &sql, const Params &p, Result &out);
    int unanswered(PgWait w);
    int failResult(PGresult *r);
    int settle(long long txid);
    int beginAlone(bool insert, long long &txid, long long &rowId);
    int writeAlone(const std::string &name, const std::string &sql, Params &p, long long *rowId,
                   long long &txid, bool &matched);
    void rollBack();
    int linked(const StoreLink &link, const StoreRow &values, const char *lock, long long except,
               long long &n);
    int query(const std::string &sql, const Params &p, Result &r);
    int bulkStart();
    int bulkSend();
    int bulkMove(long long &refused);
    int bulkSeek(long long &refused);
    int bulkFirst();
    void bulkAbandon();
    int execAll(const std::vector<std::pair<std::string, Params>> &statements, Result &out);

    PgLink link_;
    PgSql sql_;
    long long txid_ = 0; // the id of the open transaction
    std::map<std::string, std::string> kept_; // filtered look-ups: names by text
    // A bulk insert under way: the records of one COPY into the staging
    // table, numbered from `first`, some still held in `held`.
    struct Bulk {
        StorePgBulkSql sql;
        bool staged = false;  // the staging table exists in this transaction
        bool copying = false; // a COPY into it is under way
        long long count = 0, first = 1;
        std::string held;
    } bulk_;
};

int PgStore::failResult(PGresult *r) {
    std::string state = trimmed(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    if (state == "53100") return fail(kStoreFull, "the server's disk is full");
    if (state == "55P03" || state == "40P01")
        return fail(kStoreBusy, "locked by another user for too long");
    if (state == "57014") return fail(kStoreBusy, "the server took too long; try again");
    if (state == "22003") return fail(kStoreTooLarge, "a value does not fit its field");
    if (state == "23505") {
        std::string index = trimmed(PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME));
        for (const StoreIndex &x : schema().indexes)
            if (x.unique && index == serverIndexName(schema().table, x.name + kUniqueSuffix))
                return failWhole(kStoreDuplicate, storeDuplicateText(schema(), x, writing()));
    }
    return fail(kStoreError, "the server says: " + link_.clean(resultText(link_.conn.get(), r)));
}

// A statement without an answer: the connection is given up, and the next
// operation connects again (a transaction ends with it).
int PgStore::unanswered(PgWait w) {
    link_.giveUp();
    bulk_.copying = bulk_.staged = false;
    if (inTransaction()) return fail(kStoreLost, kUndoneText);
    return fail(kStoreLost, w == PgWait::TimedOut ? kSilentText : kLostText);
}

// Connects again after a loss; a transaction never spans one.
int PgStore::reconnect() {
    if (link_.alive()) return kStoreOk;
    if (inTransaction()) return fail(kStoreLost, kUndoneText);
    std::string why;
    return link_.connect(why) ? fail(kStoreLost, why) : kStoreOk;
}

int PgStore::run(const std::string &name, const std::string &sql, const Params &p, Result &out) {
    if (int rc = bulkFirst()) return rc;
    if (int rc = reconnect()) return rc;
    counted();
    return answered(link_.execPrepared(name, sql, p, out), out);
}

int PgStore::answered(PgWait w, Result &out) {
    if (w != PgWait::Answered) return unanswered(w);
    ExecStatusType st = PQresultStatus(out.get());
    if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) return kStoreOk;
    return failResult(out.get());
}

// After the commit of transaction `txid` got no answer: on a new connection,
// with the old session ended, whether the server committed it. kStoreOk when
// it did, else a failure saying that nothing was written or that it cannot
// be told.
int PgStore::settle(long long txid) {
    std::string why;
    if (link_.connect(why) || !link_.endLostSession()) return fail(kStoreLost, kUnknownText);
    Params p;
    p.add(txid);
    Result r;
    PgWait w = link_.exec("SELECT txid_status($1::bigint)", p, r);
    if (w != PgWait::Answered) link_.giveUp();
    if (w != PgWait::Answered || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        return fail(kStoreLost, kUnknownText);
    std::string status = PQgetvalue(r.get(), 0, 0);
    if (status == "committed") return kStoreOk;
    return fail(kStoreLost, status == "aborted" ? kNotWrittenText : kUnknownText);
}

// Ends a transaction that failed; a lost answer only ends the connection too.
void PgStore::rollBack() {
    Result r;
    counted();
    if (link_.exec("ROLLBACK", Params(), r) != PgWait::Answered) link_.giveUp();
}

// The transaction of a write outside one, opened with a read of its id
// and, for an insert, of the new record's row id. Nothing is written yet,
// so a lost answer means that nothing was.
int PgStore::beginAlone(bool insert, long long &txid, long long &rowId) {
    counted();
    Result r;
    PgWait w = insert ? link_.execOpening("begin_insert", sql_.beginInsert, r)
                      : link_.execOpening("begin_write", sql_.beginWrite, r);
    if (w != PgWait::Answered) {
        link_.giveUp();
        return fail(kStoreLost, kNotWrittenText);
    }
    // A failure ends the pipeline; a connection that the server ended shows
    // there.
    std::vector<Result> ended;
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK && link_.inPipeline() &&
        link_.execSyncing("", Params(), ended) != PgWait::Answered) {
        link_.giveUp();
        return fail(kStoreLost, kNotWrittenText);
    }
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return failResult(r.get());
    txid = numberAt(r.get(), 0, 0);
    rowId = insert ? numberAt(r.get(), 0, 1) : 0;
    return kStoreOk;
}

// A write outside a transaction, in one of its own: opened (its id known),
// then the write sent with the sync that commits it. A lost answer is
// settled by asking whether the transaction committed, which a guarded
// write's does only when it was made. `matched` false when the record
// changed since it was read. An insert (`rowId` set) takes its row id
// first, into its first parameter.
int PgStore::writeAlone(const std::string &name, const std::string &sql, Params &p,
                        long long *rowId, long long &txid, bool &matched) {
    matched = false;
    if (int rc = reconnect()) return rc;
    Result prepared;
    PgWait w = link_.prepare(name, sql, prepared);
    if (w != PgWait::Answered) return unanswered(w);
    if (prepared) return failResult(prepared.get());
    long long newRow = 0;
    if (int rc = beginAlone(rowId != nullptr, txid, newRow)) return rc;
    if (rowId) {
        *rowId = newRow;
        p.values[0] = std::to_string(newRow);
    }
    std::vector<Result> out;
    counted();
    w = link_.execSyncing(name, p, out);
    if (w != PgWait::Answered) {
        link_.giveUp();
        int rc = settle(txid);
        matched = rc == kStoreOk;
        return rc;
    }
    Result r = picked(out);
    if (PQresultStatus(r.get()) != PGRES_FATAL_ERROR) {
        matched = true;
        return kStoreOk;
    }
    // The sync ended the failed transaction; a guarded write that found no
    // record as it was read is no failure.
    std::string state = trimmed(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
    return state == kUnmatchedState ? kStoreOk : failResult(r.get());
}

// Row `at` of a result of `head`: row id, version, the fields.
void readRow(const StoreSchema &schema, PGresult *r, int at, StoreFound &out) {
    out.rowId = numberAt(r, at, 0);
    out.version = numberAt(r, at, 1);
    out.row.assign(schema.fields.size(), StoreValue());
    for (size_t k = 0; k < out.row.size(); ++k) {
        const char *v = PQgetvalue(r, at, static_cast<int>(k) + 2);
        if (storeIsText(schema.fields[k]))
            out.row[k].text = v;
        else
            out.row[k].number = std::strtoll(v, nullptr, 10);
    }
}

std::string numbered(size_t from, size_t count) {
    std::string out;
    for (size_t k = 0; k < count; ++k) out += (k ? ",$" : "$") + std::to_string(from + k);
    return out;
}

long long steadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PgStore::lookUpParams(StoreLookup how, int index, const StoreMark &from, int limit, Params &p,
                           size_t &order, size_t &kind) const {
    std::vector<StoreParam> params;
    storeLookUpParams(schema(), how, index, from, limit, params);
    for (const StoreParam &param : params)
        if (param.value)
            p.addValue(schema().fields[param.field], *param.value);
        else
            p.add(param.number);
    order = index + 1;
    kind = storeLookUpText(how, limit);
}

// A look-up sent before it was needed is taken when it is the one asked for.
int PgStore::lookUp(StoreLookup how, int index, const StoreMark &from, int limit,
                    std::vector<StoreFound> &out) {
    Params p;
    size_t order = 0, kind = 0;
    lookUpParams(how, index, from, limit, p, order, kind);
    const std::string &name = sql_.lookUpNames[order][kind];
    Result r;
    int rc = kStoreOk;
    if (link_.isSoon(name, p)) {
        link_.soon.sent = false;
        rc = answered(link_.await(1, r), r);
    } else {
        rc = run(name, sql_.lookUps[order][kind], p, r);
    }
    if (rc) {
        out.clear();
        return rc;
    }
    out.resize(PQntuples(r.get())); // the elements kept are read over, their buffers reused
    for (size_t k = 0; k < out.size(); ++k) readRow(schema(), r.get(), static_cast<int>(k), out[k]);
    return kStoreOk;
}

int PgStore::lookUpKept(StoreLookup how, int index, const StoreMark &from, int limit,
                        const StoreFilter &filter, std::vector<StoreFound> &out) {
    std::vector<StoreFilterParam> constants;
    std::string text = storeFilteredLookUpText(schema(), sql_.dialect, nullptr, how, index, false,
                                               filter, constants);
    Params p;
    size_t order = 0, kind = 0;
    lookUpParams(how, index, from, 1, p, order, kind);
    for (const StoreFilterParam &c : constants) p.addValue(schema().fields[c.field], c.value);
    p.add(static_cast<long long>(limit));
    auto named = kept_.emplace(text, "kept" + std::to_string(kept_.size()));
    Result r;
    if (int rc = run(named.first->second, text, p, r)) {
        out.clear();
        return rc;
    }
    out.resize(PQntuples(r.get()));
    for (size_t k = 0; k < out.size(); ++k) readRow(schema(), r.get(), static_cast<int>(k), out[k]);
    return kStoreOk;
}

// Sends the look-up of the next page while this one is served, when
// nothing else is under way and its statement is prepared already.
void PgStore::lookUpSoon(StoreLookup how, int index, const StoreMark &from, int limit) {
    if (!link_.alive() || link_.soon.sent || bulk_.copying || link_.inPipeline()) return;
    Params p;
    size_t order = 0, kind = 0;
    lookUpParams(how, index, from, limit, p, order, kind);
    const std::string &name = sql_.lookUpNames[order][kind];
    if (!link_.prepared.count(name)) return;
    counted();
    if (!link_.sendSoon(name, p, steadyMillis())) link_.giveUp();
}

// The server tells no one of changes: records read ahead are served only
// for a short time after they were read. A page asked for before it was
// needed counts as read when it was asked for; one older than a page may
// be is dropped.
int PgStore::stamp(long long &now) {
    now = steadyMillis();
    if (!link_.soon.sent) return kStoreOk;
    if (now - link_.soon.at < link_.target.readAheadMs) {
        now = link_.soon.at;
        return kStoreOk;
    }
    if (!link_.drain()) link_.giveUp();
    return kStoreOk;
}

int PgStore::stillFresh(long long stamp, bool &fresh) {
    fresh = steadyMillis() - stamp < link_.target.readAheadMs;
    return kStoreOk;
}

// In a transaction the server gives the row id (0 asks for a new one);
// outside one, the row id is taken first.
int PgStore::add(const StoreRow &row, StoreFound &added) {
    Params p;
    p.add(0LL);
    for (size_t k = 0; k < row.size(); ++k) p.addValue(schema().fields[k], row[k]);
    if (inTransaction()) {
        Result r;
        if (int rc = run("insert", sql_.insert, p, r)) return rc;
        added.rowId = numberAt(r.get(), 0, 0);
        added.version = numberAt(r.get(), 0, 1);
        return kStoreOk;
    }
    long long txid = 0;
    bool matched = false;
    int rc = writeAlone("insert", sql_.insert, p, &added.rowId, txid, matched);
    added.version = versionOf(txid);
    return rc;
}

int PgStore::change(const StoreFound &read, const StoreRow *row, bool &done, long long &version) {
    Params p;
    for (size_t k = 0; row && k < row->size(); ++k) p.addValue(schema().fields[k], (*row)[k]);
    p.add(read.rowId);
    p.add(read.version);
    done = false;
    version = 0;
    if (inTransaction()) {
        Result r;
        int rc = run(row ? "update_tx" : "delete_tx", row ? sql_.update : sql_.remove, p, r);
        done = rc == kStoreOk && std::string(PQcmdTuples(r.get())) != "0";
        version = done && row ? numberAt(r.get(), 0, 0) : 0;
        return rc;
    }
    long long txid = 0;
    int rc = writeAlone(row ? "update" : "delete", row ? sql_.guardedUpdate : sql_.guardedRemove, p,
                        nullptr, txid, done);
    version = done ? versionOf(txid) : 0;
    return rc;
}

// One statement of the checks of the rules, in the write's transaction.
int PgStore::query(const std::string &sql, const Params &p, Result &r) {
    counted();
    PgWait w = link_.exec(sql, p, r);
    if (w != PgWait::Answered) return unanswered(w);
    return PQresultStatus(r.get()) == PGRES_TUPLES_OK ? kStoreOk : failResult(r.get());
}

// The records of the link's other table whose columns hold `values` into
// `n` (of this table itself, the record `except` not counted); `lock` ends
// the look-up ("" for none). A table not made yet has none.
int PgStore::linked(const StoreLink &link, const StoreRow &values, const char *lock,
                    long long except, long long &n) {
    PGconn *c = link_.conn.get();
    Params p;
    p.add(quoteName(c, link.table));
    Result r;
    n = 0;
    if (int rc = query("SELECT to_regclass($1) IS NOT NULL", p, r)) return rc;
    if (std::string(PQgetvalue(r.get(), 0, 0)) != "t") return kStoreOk;
    p.values.clear();
    std::string where;
    for (size_t k = 0; k < values.size(); ++k) {
        p.addValue(schema().fields[link.fields[k]], values[k]);
        where += (k ? " AND " : "") + quoteName(c, link.columns[k]) + "=$" + std::to_string(k + 1);
    }
    if (link.table == schema().table) {
        p.add(except);
        where += " AND " + quoteName(c, kRowColumn) + "<>$" + std::to_string(values.size() + 1);
    }
    if (int rc = query("SELECT count(*) FROM (SELECT 1 FROM " + quoteName(c, link.table) +
                           " WHERE " + where + lock + ") f",
                       p, r))
        return rc;
    n = numberAt(r.get(), 0, 0);
    return kStoreOk;
}

// A record referred to is locked against a delete or a change of its key
// until the write's transaction ends.
int PgStore::countLinked(const StoreLink &link, const StoreRow &values, bool referred,
                         long long &n) {
    return referred ? linked(link, values, "", readRowId(), n)
                    : linked(link, values, " LIMIT 1 FOR KEY SHARE", -1, n);
}

int PgStore::lockReferred() {
    Params p;
    p.add(readRowId());
    Result r;
    return query("SELECT 1 FROM " + sql_.table + " WHERE " + sql_.row + "=$1 FOR UPDATE", p, r);
}

// A transaction never spans a lost connection: a begin connects first, and a
// commit or rollback on a connection that was lost since reports the loss. A
// begin takes the transaction's id, by which a commit without an answer is
// settled.
int PgStore::transact(StoreTx step) {
    if (step == StoreTx::Rollback) bulkAbandon();
    if (int rc = bulkFirst()) return rc;
    bulk_.staged = false; // the staging table ends with the transaction
    std::string why;
    if (step == StoreTx::Begin && !link_.alive() && link_.connect(why))
        return fail(kStoreLost, why);
    if (!link_.alive()) return fail(kStoreLost, kUndoneText);
    Result r;
    counted();
    PgWait w = step == StoreTx::Begin
                   ? link_.execBegun("begin_write", sql_.beginWrite, r)
                   : link_.exec(step == StoreTx::Commit ? "COMMIT" : "ROLLBACK", Params(), r);
    if (w != PgWait::Answered && step == StoreTx::Commit) {
        link_.giveUp();
        return settle(txid_);
    }
    if (w != PgWait::Answered) return unanswered(w);
    ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        int rc = failResult(r.get());
        if (step == StoreTx::Begin) rollBack(); // begun, though its id could not be read
        return rc;
    }
    if (step == StoreTx::Begin) txid_ = numberAt(r.get(), 0, 0);
    // The server answers the commit of a transaction that an earlier failure
    // ended with a rollback.
    if (step == StoreTx::Commit && std::string(PQcmdStatus(r.get())) != "COMMIT")
        return fail(kStoreError,
                    "an earlier failure in the transaction undid it; nothing was written");
    return kStoreOk;
}

// ---------------------------------------------------------------------------
// Bulk inserts: the records stream by COPY into a staging table that ends
// with the transaction, and go into the table a part at a time, each part in
// one statement, in their order.
// ---------------------------------------------------------------------------

constexpr size_t kBulkHeld = 64 * 1024; // bytes of COPY text held before they are sent
constexpr long long kBulkPart = 10000;  // records moved into the table by one statement

int PgStore::addBulk(const StoreRow &row, long long tag, long long &refused) {
    refused = 0;
    if (!bulk_.copying)
        if (int rc = bulkStart()) return rc;
    storePgCopyLine(schema(), row, ++bulk_.count, tag, bulk_.held);
    if (bulk_.held.size() >= kBulkHeld)
        if (int rc = bulkSend()) return rc;
    return bulk_.count - bulk_.first + 1 >= kBulkPart ? bulkMove(refused) : kStoreOk;
}

int PgStore::endBulk(long long &refused) {
    return bulk_.copying ? bulkMove(refused) : kStoreOk;
}

// Another operation while a bulk insert is under way sends its records first.
int PgStore::bulkFirst() {
    long long refused = 0;
    return bulk_.copying ? bulkMove(refused) : kStoreOk;
}

// A rollback drops the records of a COPY under way.
void PgStore::bulkAbandon() {
    if (!bulk_.copying) return;
    bulk_.copying = false;
    bulk_.held.clear();
    Result r;
    counted();
    if (link_.endCopy("the records were given up", r) != PgWait::Answered) link_.giveUp();
}

// The staging table (once a transaction) and a COPY into it.
int PgStore::bulkStart() {
    if (int rc = reconnect()) return rc;
    if (bulk_.sql.copy.empty()) bulk_.sql = storePgBulkSql(schema(), sql_.table, sql_.columns);
    Result r;
    if (!bulk_.staged) {
        counted();
        PgWait w = link_.exec(bulk_.sql.create, Params(), r);
        if (w != PgWait::Answered) return unanswered(w);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return failResult(r.get());
        bulk_.staged = true;
    }
    counted();
    PgWait w = link_.startCopy(bulk_.sql.copy, r);
    if (w != PgWait::Answered) return unanswered(w);
    if (PQresultStatus(r.get()) != PGRES_COPY_IN) return failResult(r.get());
    bulk_.copying = true;
    bulk_.first = bulk_.count + 1;
    return kStoreOk;
}

int PgStore::bulkSend() {
    PgWait w = link_.putCopy(bulk_.held);
    bulk_.held.clear();
    return w == PgWait::Answered ? kStoreOk : unanswered(w);
}

// Statements sent together in one pipeline, run in the open transaction; the
// last one's result (or the first failure) into `out`.
int PgStore::execAll(const std::vector<std::pair<std::string, Params>> &statements, Result &out) {
    PGconn *c = link_.conn.get();
    int sent = link_.drain() && PQenterPipelineMode(c);
    for (const auto &st : statements) {
        std::vector<const char *> values = st.second.pointers();
        sent = sent && PQsendQueryParams(c, st.first.c_str(), int(values.size()), nullptr,
                                         values.data(), nullptr, nullptr, 0);
    }
    sent = sent && PQpipelineSync(c);
    counted();
    std::vector<Result> all;
    PgWait w = link_.awaitPipeline(sent, all);
    out = picked(all);
    if (w != PgWait::Answered) return unanswered(w);
    return kStoreOk;
}

bool isFailure(const Result &r) {
    return PQresultStatus(r.get()) == PGRES_FATAL_ERROR;
}

// Ends the COPY and moves its records into the table in one statement; a
// record the table refuses is sought, its tag into `refused`.
int PgStore::bulkMove(long long &refused) {
    refused = 0;
    if (!bulk_.held.empty())
        if (int rc = bulkSend()) return rc;
    bulk_.copying = false;
    Result r;
    counted();
    PgWait w = link_.endCopy(nullptr, r);
    if (w != PgWait::Answered) return unanswered(w);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return failResult(r.get());
    if (int rc = execAll({{"SAVEPOINT zkt_bulk", {}},
                          {bulk_.sql.insertAll, {}},
                          {"RELEASE SAVEPOINT zkt_bulk", {}},
                          {bulk_.sql.empty, {}}},
                         r))
        return rc;
    if (!isFailure(r)) return kStoreOk;
    std::string state = trimmed(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
    int rc = failResult(r.get());
    if (!storePgRefusal(state)) return rc;
    std::string why = lastError();
    if (int lost = bulkSeek(refused)) return lost;
    return failWhole(rc, why);
}

// Which record of the COPY the table refuses: the first that fails when the
// ones before it are in, found by halving. Its tag into `refused`.
int PgStore::bulkSeek(long long &refused) {
    Result r;
    if (int rc = execAll({{"ROLLBACK TO SAVEPOINT zkt_bulk", {}}}, r)) return rc;
    long long low = bulk_.first, high = bulk_.count;
    while (low < high && !isFailure(r)) {
        long long middle = low + (high - low) / 2;
        Params part;
        part.add(low);
        part.add(middle);
        if (int rc = execAll({{"SAVEPOINT zkt_part", {}},
                              {bulk_.sql.insertPart, part},
                              {"RELEASE SAVEPOINT zkt_part", {}}},
                             r))
            return rc;
        if (!isFailure(r)) {
            low = middle + 1; // those are in; the refused one comes later
            continue;
        }
        high = middle;
        if (int rc = execAll({{"ROLLBACK TO SAVEPOINT zkt_part", {}}}, r)) return rc;
    }
    Params at;
    at.add(low);
    if (int rc = execAll({{bulk_.sql.tagOf, at}}, r)) return rc;
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1)
        refused = numberAt(r.get(), 0, 0);
    return kStoreOk;
}

// A repeatable-read transaction that only reads: every statement in it sees
// the state of its first one.
int PgStore::snapshot() {
    txid_ = 0; // nothing is written in it, so nothing to settle
    std::string why;
    if (!link_.alive() && link_.connect(why)) return fail(kStoreLost, why);
    Result r;
    counted();
    PgWait w = link_.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", Params(), r);
    if (w != PgWait::Answered) return unanswered(w);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return failResult(r.get());
    return kStoreOk;
}

// ---------------------------------------------------------------------------
// Opening: one transaction, serialised between programs by an advisory lock,
// that creates the table or brings it in line with the design. Checks come
// first, so that a refusal changes nothing.
// ---------------------------------------------------------------------------

using Rows = std::vector<std::vector<std::string>>;

// A name cut to at most `bytes` bytes, never inside a UTF-8 character.
std::string cutName(const std::string &name, size_t bytes) {
    if (name.size() <= bytes) return name;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

// 64-bit FNV-1a of the table and index names with a zero byte between: it
// must never change, since the server keeps the names made from it.
std::string pairHash(const std::string &table, const std::string &index) {
    unsigned long long h = 14695981039346656037ULL;
    std::string pair = table + std::string(1, '\0') + index;
    for (unsigned char c : pair) h = (h ^ c) * 1099511628211ULL;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", h);
    return hex;
}

// The server's name of an index: readable, and unique for every pair of
// table and index names thanks to the hash of the exact pair.
std::string serverIndexName(const std::string &table, const std::string &index) {
    std::string hash = pairHash(table, index);
    return cutName(table + "_" + index, kNameBytes - hash.size() - 1) + "_" + hash;
}

// The name earlier versions gave an index, which two pairs could share.
std::string oldIndexName(const std::string &table, const std::string &index) {
    return cutName(table + "_" + index, kNameBytes);
}

// The comment that marks an index as the library's own, naming its design index.
const char *const kIndexMark = "zkt index ";

struct PgOpener {
    PgLink &link;
    const StoreSchema &schema;
    std::string &error;
    std::string sequence = "";          // of the row ids, as a literal that names it
    std::vector<long long> shared = {}; // by index: records sharing a key its rules make unique

    int fail(const std::string &text) {
        std::string table = schema.table == schema.dataName ? "" : " (table " + schema.table + ")";
        error = "data file " + schema.dataName + table + ": " + text;
        return -1;
    }
    int failed(PgWait w, PGresult *r) {
        if (w != PgWait::Answered) {
            link.giveUp();
            return fail("the server did not answer; try again");
        }
        return fail(link.clean(resultText(link.conn.get(), r)));
    }
    int exec(const std::string &sql) {
        Result r;
        PgWait w = link.exec(sql, Params(), r);
        return w == PgWait::Answered && PQresultStatus(r.get()) == PGRES_COMMAND_OK
                   ? 0
                   : failed(w, r.get());
    }
    int query(const char *sql, const std::string &param, Rows &rows);
    std::string name(const std::string &n) const { return quoteName(link.conn.get(), n); }
    std::string literal(const std::string &text) const {
        char *q = PQescapeLiteral(link.conn.get(), text.c_str(), text.size());
        std::string out = q ? q : "''";
        PQfreemem(q);
        return out;
    }
    std::string indexName(const StoreIndex &x) const {
        return serverIndexName(schema.table, x.name);
    }
};

int PgOpener::query(const char *sql, const std::string &param, Rows &rows) {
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

const char *const kColumnsQuery = "SELECT column_name, data_type FROM information_schema.columns "
                                  "WHERE table_schema = current_schema() AND table_name = $1";

// Every index of the table but its primary key: name, columns in key order,
// and its comment.
const char *const kIndexesQuery =
    "SELECT c.relname, array_to_string(ARRAY(SELECT a.attname FROM "
    "unnest(i.indkey::int2[]) WITH ORDINALITY AS k(num, pos) JOIN pg_attribute a "
    "ON a.attrelid = i.indrelid AND a.attnum = k.num ORDER BY k.pos), E'\\x1f'), "
    "coalesce(obj_description(c.oid, 'pg_class'), '') "
    "FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
    "WHERE NOT i.indisprimary AND i.indrelid = (SELECT oid FROM pg_class WHERE relname = $1 "
    "AND relnamespace = current_schema()::regnamespace)";

std::string indexColumnsText(const PgOpener &o, const StoreIndex &x) {
    std::string out;
    for (int f : x.fields) out += o.schema.fields[f].name + "\x1f";
    return out + kRowColumn;
}

int markIndex(PgOpener &o, const StoreIndex &x) {
    return o.exec("COMMENT ON INDEX " + o.name(o.indexName(x)) + " IS " +
                  o.literal(kIndexMark + x.name));
}

int createIndex(PgOpener &o, const StoreIndex &x) {
    std::string cols;
    for (int f : x.fields) cols += o.name(o.schema.fields[f].name) + ",";
    if (o.exec("CREATE INDEX " + o.name(o.indexName(x)) + " ON " + o.name(o.schema.table) + "(" +
               cols + o.name(kRowColumn) + ")"))
        return -1;
    return markIndex(o, x);
}

// The unique index of a design index that the rules make unique, beside
// the index that orders it (which ends with the row id); not made while
// records share its key, whose number goes into o.shared.
int createUnique(PgOpener &o, size_t k) {
    const StoreIndex &x = o.schema.indexes[k];
    std::string cols;
    for (int f : x.fields) cols += (cols.empty() ? "" : ",") + o.name(o.schema.fields[f].name);
    Rows shared;
    if (o.query(("SELECT coalesce(sum(n), 0) FROM (SELECT count(*) AS n FROM " +
                 o.name(o.schema.table) + " GROUP BY " + cols + " HAVING count(*) > $1::int) d")
                    .c_str(),
                "1", shared))
        return -1;
    o.shared.resize(o.schema.indexes.size(), 0);
    o.shared[k] = shared.empty() ? 0 : std::strtoll(shared[0][0].c_str(), nullptr, 10);
    if (o.shared[k] > 0) return 0;
    std::string name = o.name(serverIndexName(o.schema.table, x.name + kUniqueSuffix));
    return o.exec("CREATE UNIQUE INDEX " + name + " ON " + o.name(o.schema.table) + "(" + cols +
                  ")") ||
           o.exec("COMMENT ON INDEX " + name + " IS " + o.literal(kUniqueMark + x.name));
}

// A unique index of the library's (marked so) is kept while its design
// index is unique over the same fields, else dropped; `made` by design index.
int matchUnique(PgOpener &o, const std::vector<std::string> &h, std::vector<bool> &made) {
    for (size_t k = 0; k < made.size(); ++k) {
        const StoreIndex &x = o.schema.indexes[k];
        std::string cols = indexColumnsText(o, x);
        cols.erase(cols.size() - std::strlen(kRowColumn) - (x.fields.empty() ? 0 : 1));
        if (x.unique && !made[k] && h[2] == kUniqueMark + x.name && h[1] == cols &&
            h[0] == serverIndexName(o.schema.table, x.name + kUniqueSuffix))
            return made[k] = true, 0;
    }
    return o.exec("DROP INDEX " + o.name(h[0]));
}

int createTable(PgOpener &o) {
    std::string sql = "CREATE TABLE " + o.name(o.schema.table) + "(" + o.name(kRowColumn) +
                      " bigint GENERATED ALWAYS AS IDENTITY, " + o.name(kVersionColumn) +
                      " bigint NOT NULL DEFAULT 1, " + o.name(kTokenColumn) +
                      " bigint NOT NULL DEFAULT 0";
    for (const StoreField &f : o.schema.fields) sql += ", " + o.name(f.name) + " " + columnType(f);
    // The key's name where it fits; the server chooses one for a longer table name.
    std::string key = o.schema.table + "$row";
    sql += (key.size() <= kNameBytes ? ", CONSTRAINT " + o.name(key) : std::string(", ")) +
           " PRIMARY KEY (" + o.name(kRowColumn) + "))";
    if (o.exec(sql)) return -1;
    for (size_t k = 0; k < o.schema.indexes.size(); ++k)
        if (createIndex(o, o.schema.indexes[k]) ||
            (o.schema.indexes[k].unique && createUnique(o, k)))
            return -1;
    return 0;
}

const StoreField *designField(const StoreSchema &schema, const std::string &column) {
    for (const StoreField &f : schema.fields)
        if (f.name == column) return &f;
    return nullptr;
}

bool hiddenColumn(const std::string &name) {
    return name == kRowColumn || name == kVersionColumn || name == kTokenColumn;
}

int checkColumns(PgOpener &o, const Rows &columns) {
    int hidden = 0;
    for (const auto &c : columns) {
        if (hiddenColumn(c[0])) {
            hidden += c[0] != kTokenColumn;
            continue;
        }
        const StoreField *f = designField(o.schema, c[0]);
        if (!f)
            return o.fail("the field " + c[0] +
                          " is no longer in the design; the data file was left unchanged");
        bool text = c[1] == "text" || c[1] == "character varying";
        bool whole = c[1] == "smallint" || c[1] == "integer" || c[1] == "bigint";
        if (!text && !whole)
            return o.fail("the field " + c[0] + " is of type " + c[1] +
                          " on the server, which the design cannot hold exactly; the data file "
                          "was left unchanged");
        if (storeIsText(*f) != text)
            return o.fail("the field " + c[0] +
                          " changed its type in the design; the data file was left unchanged");
    }
    if (hidden != 2) return o.fail("the table was not made by this library; it was left unchanged");
    return 0;
}

bool hasColumn(const Rows &columns, const std::string &name) {
    for (const auto &c : columns)
        if (c[0] == name) return true;
    return false;
}

// Adds the columns the design added (and the write token of a table made
// before it), and widens a number column to bigint where the design now
// needs it (no value changes).
int addColumns(PgOpener &o, const Rows &columns) {
    std::string table = o.name(o.schema.table);
    if (!hasColumn(columns, kTokenColumn) &&
        o.exec("ALTER TABLE " + table + " ADD COLUMN " + o.name(kTokenColumn) +
               " bigint NOT NULL DEFAULT 0"))
        return -1;
    for (const StoreField &f : o.schema.fields) {
        const std::vector<std::string> *have = nullptr;
        for (const auto &c : columns)
            if (c[0] == f.name) have = &c;
        if (!have &&
            o.exec("ALTER TABLE " + table + " ADD COLUMN " + o.name(f.name) + " " + columnType(f)))
            return -1;
        if (have && needsBigint(f) && (*have)[1] != "bigint" &&
            o.exec("ALTER TABLE " + table + " ALTER COLUMN " + o.name(f.name) + " TYPE bigint"))
            return -1;
    }
    return 0;
}

// An index made by an earlier version: no mark, named TABLE_..., its last
// key column the row id as the library always adds it.
bool oldStyleIndex(const PgOpener &o, const std::vector<std::string> &h) {
    std::string prefix = o.schema.table + "_", last = std::string("\x1f") + kRowColumn;
    return h[2].empty() && h[0].compare(0, prefix.size(), prefix) == 0 &&
           h[1].size() > last.size() &&
           h[1].compare(h[1].size() - last.size(), last.size(), last) == 0;
}

// What becomes of one index of the table: kept (as it is, or renamed from its
// old-style name), dropped when it is the library's own but no longer right,
// left alone when it is someone else's.
int matchIndex(PgOpener &o, const std::vector<std::string> &h, std::vector<bool> &kept) {
    bool mine = h[2].compare(0, std::strlen(kIndexMark), kIndexMark) == 0;
    bool old = oldStyleIndex(o, h);
    for (size_t k = 0; k < kept.size(); ++k) {
        const StoreIndex &x = o.schema.indexes[k];
        if (kept[k] || h[1] != indexColumnsText(o, x)) continue;
        if (mine && h[0] == o.indexName(x)) {
            kept[k] = true;
            return 0;
        }
        if (old && h[0] == oldIndexName(o.schema.table, x.name)) {
            kept[k] = true;
            return o.exec("ALTER INDEX " + o.name(h[0]) + " RENAME TO " + o.name(o.indexName(x))) ||
                   markIndex(o, x);
        }
    }
    return (mine || old) ? o.exec("DROP INDEX " + o.name(h[0])) : 0;
}

int matchIndexes(PgOpener &o) {
    Rows have;
    if (o.query(kIndexesQuery, o.schema.table, have)) return -1;
    std::vector<bool> kept(o.schema.indexes.size(), false), made(kept);
    for (const auto &h : have)
        if (h[2].compare(0, std::strlen(kUniqueMark), kUniqueMark) == 0 ? matchUnique(o, h, made)
                                                                        : matchIndex(o, h, kept))
            return -1;
    for (size_t k = 0; k < kept.size(); ++k)
        if ((!kept[k] && createIndex(o, o.schema.indexes[k])) ||
            (o.schema.indexes[k].unique && !made[k] && createUnique(o, k)))
            return -1;
    return 0;
}

// The sequence the row ids come from, which a write outside a transaction
// takes its record's row id from before it writes.
int findSequence(PgOpener &o) {
    Rows found;
    if (o.query("SELECT coalesce(pg_get_serial_sequence($1, '_zkt_row'), '')",
                o.name(o.schema.table), found))
        return -1;
    if (found.empty() || found[0][0].empty())
        return o.fail("the table was not made by this library; it was left unchanged");
    o.sequence = o.literal(found[0][0]) + "::regclass";
    return 0;
}

int migrate(PgOpener &o) {
    for (const StoreField &f : o.schema.fields)
        if (hiddenColumn(f.name) || f.name.size() > kNameBytes)
            return o.fail("the field name " + f.name + " cannot be used on the server");
    if (o.schema.table.size() > kNameBytes) return o.fail("the name is too long for the server");
    Rows lock, columns;
    if (o.query("SELECT pg_advisory_xact_lock(hashtext($1))", o.schema.table, lock)) return -1;
    if (o.query(kColumnsQuery, o.schema.table, columns)) return -1;
    if (columns.empty() ? createTable(o)
                        : checkColumns(o, columns) || addColumns(o, columns) || matchIndexes(o))
        return -1;
    return findSequence(o);
}

int preparePgTable(PgOpener &o) {
    if (o.exec("BEGIN")) return -1;
    if (migrate(o)) {
        Result r;
        if (o.link.alive()) o.link.exec("ROLLBACK", Params(), r);
        return -1;
    }
    return o.exec("COMMIT");
}

// A comparison of a filter: a NULL (which another program may have
// stored) reads as 0 or an empty text; texts compare by their bytes.
std::string filterCompare(const StoreField &field, const std::string &column, const char *sign,
                          const std::string &param, bool emptyPasses) {
    std::string compared = storeIsText(field) ? column + " COLLATE \"C\"" + sign + param + "::text"
                                              : column + sign + param + "::bigint";
    return "(" + compared + ")" + (emptyPasses ? " OR " + column + " IS NULL" : "");
}

// The statement texts, with every name quoted by libpq.
PgSql makeSql(PGconn *conn, const StoreSchema &schema, const std::string &sequence) {
    PgSql s;
    s.table = quoteName(conn, schema.table);
    s.row = quoteName(conn, kRowColumn);
    s.version = quoteName(conn, kVersionColumn);
    for (const StoreField &f : schema.fields) {
        s.columns.push_back(quoteName(conn, f.name));
        s.fields += (s.fields.empty() ? "" : ",") + s.columns.back();
    }
    s.head = "SELECT " + s.row + ",xmin," + s.fields + " FROM " + s.table;
    StoreDialect d{true, s.table, s.row, s.head, s.columns};
    s.lookUps = storeLookUpTexts(schema, d);
    for (size_t order = 0; order < s.lookUps.size(); ++order) {
        s.lookUpNames.emplace_back();
        for (size_t kind = 0; kind < s.lookUps[order].size(); ++kind) // look: of one record
            s.lookUpNames.back().push_back((kind % 2 ? "look" : "page") + std::to_string(kind / 2) +
                                           "_" + std::to_string(order));
    }
    size_t n = schema.fields.size();
    s.insert = "INSERT INTO " + s.table + "(" + s.row + "," + s.fields +
               ") OVERRIDING SYSTEM VALUE VALUES(coalesce(nullif($1::bigint,0),nextval(" +
               sequence + "))," + numbered(2, n) + ") RETURNING " + s.row + ",xmin";
    std::string sets;
    for (size_t k = 0; k < n; ++k) sets += s.columns[k] + "=$" + std::to_string(k + 1) + ",";
    std::string unchanged = " WHERE " + s.row + "=$" + std::to_string(n + 1) + " AND xmin=$" +
                            std::to_string(n + 2) + "::xid";
    std::string update = "UPDATE " + s.table + " SET " + sets + s.version + "=" + s.version + "+1";
    s.update = update + unchanged + " RETURNING xmin";
    s.remove = "DELETE FROM " + s.table + " WHERE " + s.row + "=$1 AND xmin=$2::xid";
    std::string guard = " RETURNING 1) SELECT 1/count(*) FROM w";
    s.guardedUpdate = "WITH w AS (" + update + unchanged + guard;
    s.guardedRemove = "WITH w AS (" + s.remove + guard;
    s.beginWrite = "SELECT txid_current()";
    s.beginInsert = "SELECT txid_current(), nextval(" + sequence + ")";
    s.dialect = d;
    s.dialect.compare = filterCompare;
    s.dialect.utf8Only = true;
    return s;
}

} // namespace

std::unique_ptr<Store> storeOpenPg(const StorePgTarget &target, const StoreSchema &schema,
                                   std::string &error) {
    PgLink link;
    link.target = target;
    std::string why;
    if (link.connect(why)) {
        error = storeMessage(schema, why);
        return nullptr;
    }
    PgOpener o{link, schema, error};
    if (preparePgTable(o)) return nullptr;
    PgSql sql = makeSql(link.conn.get(), schema, o.sequence);
    auto store = std::make_unique<PgStore>(schema, std::move(link), std::move(sql));
    for (size_t k = 0; k < o.shared.size(); ++k)
        if (o.shared[k] > 0) store->unforced(static_cast<int>(k), o.shared[k]);
    return store;
}

int storePgExists(const StorePgTarget &target, const StoreSchema &schema, bool &exists,
                  std::string &error) {
    PgLink link;
    link.target = target;
    std::string why;
    if (link.connect(why)) {
        error = storeMessage(schema, why);
        return -1;
    }
    PgOpener o{link, schema, error};
    Rows columns;
    if (o.query(kColumnsQuery, schema.table, columns)) return -1;
    exists = !columns.empty();
    return 0;
}

int storePgIdentity(const StorePgTarget &target, std::string &identity, std::string &error) {
    PgLink link;
    link.target = target;
    std::string why;
    if (link.connect(why)) {
        error = target.shown + ": " + why;
        return -1;
    }
    // The system identifier is kept from those without the right to read it;
    // then the server's address (or socket directory) and port stand in. The
    // schema the tables are found in is part of it.
    const char *const queries[] = {
        "SELECT (SELECT system_identifier::text FROM pg_control_system()) || '/' || oid::text "
        "|| '/' || current_schema() FROM pg_database WHERE datname = current_database()",
        "SELECT coalesce(host(inet_server_addr()), current_setting('unix_socket_directories')) "
        "|| ':' || current_setting('port') || '/' || oid::text || '/' || current_schema() "
        "FROM pg_database WHERE datname = current_database()"};
    for (const char *sql : queries) {
        Result r;
        PgWait w = link.exec(sql, Params(), r);
        if (w != PgWait::Answered) break;
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1) {
            identity = PQgetvalue(r.get(), 0, 0);
            return 0;
        }
    }
    error = target.shown + ": the server does not say who it is";
    return -1;
}

// Record storage on a PostgreSQL server: the connection, its session settings and time limits,
// its waits and pipelines, and the end of a lost session.
#include "store/store_pg.h"

#include "platform/files.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace storepg {

// Server notices ("already exists, skipping") would land on the program's screen.
void ignoreNotice(void*, const char*) {}

std::string trimmed(const char* text) {
    std::string out;
    for (const char* c = text ? text : ""; *c; ++c) {
        bool space = *c == '\n' || *c == '\t' || *c == ' ';
        if (!space)
            out += *c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string resultText(PGconn* conn, PGresult* r) {
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    return trimmed(primary ? primary : PQerrorMessage(conn));
}

std::string quoteName(PGconn* conn, const std::string& name) {
    char* q = PQescapeIdentifier(conn, name.c_str(), name.size());
    if (!q) return "";
    std::string out = q;
    PQfreemem(q);
    return out;
}

long long elapsedSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Waits for the whole answer to what was sent, a result a statement: in a
// pipeline up to its sync, or (`open`, no sync sent) to the end of the one
// statement sent. The server's own timeout comes a second before ours, so
// that a slow statement ends as its error.
PgWait PgLink::awaitAll(int sent, std::vector<Result>& out, bool open) {
    PGconn* c = conn.get();
    bool pipeline = PQpipelineStatus(c) != PQ_PIPELINE_OFF;
    auto start = std::chrono::steady_clock::now();
    long long limit = target.timeoutMs + 1000;
    int flushed = sent ? PQflush(c) : -1;
    for (; flushed == 1; flushed = PQflush(c))
        if (plWaitSocket(PQsocket(c), true, int(limit - elapsedSince(start))) <= 0)
            return PgWait::TimedOut;
    if (flushed < 0) return PgWait::Lost;
    for (bool ended = false;;) { // in a pipeline, each statement's results end with a null
        if (PgWait w = readyBy(start); w != PgWait::Answered) return w;
        PGresult* r = PQgetResult(c);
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

Result picked(std::vector<Result>& all) {
    Result out;
    for (Result& r : all)
        if (PQresultStatus(r.get()) != PGRES_PIPELINE_SYNC &&
            (!out || PQresultStatus(out.get()) != PGRES_FATAL_ERROR))
            out = std::move(r);
    return out;
}

// The answer as one result.
PgWait PgLink::await(int sent, Result& out) {
    std::vector<Result> all;
    PgWait w = awaitAll(sent, all);
    out = picked(all);
    return w;
}

// Waits for a pipeline up to its sync, and leaves pipeline mode.
PgWait PgLink::awaitPipeline(int sent, std::vector<Result>& out) {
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
bool PgLink::sendSoon(const std::string& name, const Params& p, long long at) {
    PGconn* c = conn.get();
    std::vector<const char*> values = p.pointers();
    if (!PQsendQueryPrepared(c, name.c_str(), int(values.size()), values.data(), nullptr, nullptr,
                             0) ||
        PQflush(c) < 0)
        return false;
    soon = {true, name, p.values, at};
    return true;
}

PgWait PgLink::exec(const std::string& sql, const Params& p, Result& out) {
    if (!drain()) return PgWait::Lost;
    std::vector<const char*> values = p.pointers();
    return await(PQsendQueryParams(conn.get(), sql.c_str(), int(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0),
                 out);
}

// Prepares a statement on first use on this connection; a failure the
// server answered is left in `out`.
PgWait PgLink::prepare(const std::string& name, const std::string& sql, Result& out) {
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
PgWait PgLink::execPrepared(const std::string& name, const std::string& sql, const Params& p,
                            Result& out) {
    if (!drain()) return PgWait::Lost;
    PGconn* c = conn.get();
    std::vector<const char*> values = p.pointers();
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
PgWait PgLink::execBegun(const std::string& name, const std::string& sql, Result& out) {
    PgWait w = prepare(name, sql, out);
    if (w != PgWait::Answered || out) return w;
    PGconn* c = conn.get();
    int sent = PQenterPipelineMode(c) &&
               PQsendQueryParams(c, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
               PQsendQueryPrepared(c, name.c_str(), 0, nullptr, nullptr, nullptr, 0) &&
               PQpipelineSync(c);
    std::vector<Result> all;
    w = awaitPipeline(sent, all);
    out = picked(all);
    return w;
}

// Statements sent together in one pipeline, each prepared in it on its
// first use on this connection, with the sync that commits them as one
// transaction, or ends it after a failure. The result of each statement
// into `out`, in their order, then any result the sync brought (a failed
// commit).
PgWait PgLink::execCommitting(const std::vector<PgRun>& runs, std::vector<Result>& out) {
    out.clear();
    if (!drain()) return PgWait::Lost;
    PGconn* c = conn.get();
    std::vector<bool> parsed;
    int sent = PQenterPipelineMode(c);
    for (const PgRun& r : runs) {
        parsed.push_back(!prepared.count(r.name));
        std::vector<const char*> values = r.params.pointers();
        sent = sent &&
               (!parsed.back() || PQsendPrepare(c, r.name.c_str(), r.sql.c_str(), 0, nullptr)) &&
               PQsendQueryPrepared(c, r.name.c_str(), int(values.size()), values.data(), nullptr,
                                   nullptr, 0);
    }
    std::vector<Result> all;
    PgWait w = awaitPipeline(sent && PQpipelineSync(c), all);
    if (w != PgWait::Answered) return w;
    size_t at = 0;
    for (size_t k = 0; k < runs.size() && at < all.size(); ++k) {
        Result parse = parsed[k] ? std::move(all[at++]) : Result();
        Result run = at < all.size() ? std::move(all[at++]) : Result();
        bool refused = parse && PQresultStatus(parse.get()) != PGRES_COMMAND_OK;
        if (parse && !refused) prepared.insert(runs[k].name);
        out.push_back(refused ? std::move(parse) : std::move(run)); // a refused text's failure
    }
    for (; at < all.size(); ++at)
        if (PQresultStatus(all[at].get()) != PGRES_PIPELINE_SYNC) out.push_back(std::move(all[at]));
    return w;
}

// Sends what libpq holds, waiting within the time limit from `start` while
// the server does not take it.
PgWait PgLink::flushAll(std::chrono::steady_clock::time_point start) {
    PGconn* c = conn.get();
    int flushed = PQflush(c);
    for (; flushed == 1; flushed = PQflush(c)) {
        long long left = target.timeoutMs + 1000 - elapsedSince(start);
        int ready = left > 0 ? plWaitSocket(PQsocket(c), true, int(left)) : 0;
        if (ready == 0) return PgWait::TimedOut;
        if (ready < 0 || !PQconsumeInput(c)) return PgWait::Lost;
    }
    return flushed == 0 ? PgWait::Answered : PgWait::Lost;
}

// Sends a statement whose rows come back one result each, as they come;
// false when it could not be sent.
bool PgLink::sendRows(const std::string& sql, const Params& p) {
    if (!drain()) return false;
    PGconn* c = conn.get();
    std::vector<const char*> values = p.pointers();
    return PQsendQueryParams(c, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                             nullptr, 0) &&
           PQsetSingleRowMode(c) && flushAll(std::chrono::steady_clock::now()) == PgWait::Answered;
}

int connectFor(PgLink& link, const StorePgTarget& target, const StoreSchema& schema,
               std::string& error) {
    link.target = target;
    std::string why;
    if (!link.connect(why)) return 0;
    error = storeMessage(schema, why);
    return -1;
}

// The next result of what sendRows sent (a row, the end of the rows, or a
// failure; null after the last), waiting for it within the time limit.
PgWait PgLink::nextResult(Result& out) {
    if (PgWait w = readyBy(std::chrono::steady_clock::now()); w != PgWait::Answered) return w;
    out.reset(PQgetResult(conn.get()));
    return out || alive() ? PgWait::Answered : PgWait::Lost;
}

// Waits, within the time limit from `start`, until libpq holds a whole result.
PgWait PgLink::readyBy(std::chrono::steady_clock::time_point start) {
    PGconn* c = conn.get();
    while (PQisBusy(c)) {
        long long left = target.timeoutMs + 1000 - elapsedSince(start);
        int ready = left > 0 ? plWaitSocket(PQsocket(c), false, int(left)) : 0;
        if (ready == 0) return PgWait::TimedOut;
        if (ready < 0 || !PQconsumeInput(c)) return PgWait::Lost;
    }
    return PgWait::Answered;
}

// Starts a COPY FROM STDIN, after the statements before it in `sql`: `out`
// is its first result (PGRES_COPY_IN, or the failure, whose answer is then
// read to its end).
PgWait PgLink::startCopy(const std::string& sql, Result& out) {
    if (!drain()) return PgWait::Lost;
    PGconn* c = conn.get();
    auto start = std::chrono::steady_clock::now();
    if (!PQsendQuery(c, sql.c_str())) return PgWait::Lost;
    if (PgWait w = flushAll(start); w != PgWait::Answered) return w;
    do { // past the results of the statements sent before the COPY
        if (PgWait w = readyBy(start); w != PgWait::Answered) return w;
        out.reset(PQgetResult(c));
        if (!out) return PgWait::Lost;
    } while (PQresultStatus(out.get()) == PGRES_COMMAND_OK);
    if (PQresultStatus(out.get()) == PGRES_COPY_IN) return PgWait::Answered;
    std::vector<Result> rest;
    while (PGresult* r = PQgetResult(c)) rest.emplace_back(r); // ended by the failure
    return alive() ? PgWait::Answered : PgWait::Lost;
}

// Sends rows of a COPY under way. A failure of the server shows when the
// COPY ends: libpq reads no answer before.
PgWait PgLink::putCopy(const char* data, size_t size) {
    PGconn* c = conn.get();
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        int put = PQputCopyData(c, data, int(size));
        if (put < 0) return PgWait::Lost;
        if (put == 1) return flushAll(start);
        if (PgWait w = flushAll(start); w != PgWait::Answered) return w;
    }
}

// Ends a COPY under way, or (`abandoned` set) makes it fail with that text;
// its result into `out`.
PgWait PgLink::endCopy(const char* abandoned, Result& out) {
    PGconn* c = conn.get();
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
int PgLink::connect(std::string& why) {
    prepared.clear();
    soon.sent = false;
    int seconds = (target.timeoutMs + 999) / 1000;
    std::string connectWait = std::to_string(std::max(2, std::min(15, seconds)));
    std::string idle = std::to_string(std::max(1, seconds / 3));
    std::string user = std::to_string(target.timeoutMs);
    const char* keys[] = {
        "connect_timeout",  "keepalives",       "keepalives_idle", "keepalives_interval",
        "keepalives_count", "tcp_user_timeout", "dbname",          nullptr};
    const char* values[] = {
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
int PgLink::prepareSession(std::string& why) {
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

} // namespace storepg

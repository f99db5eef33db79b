// Record storage on a PostgreSQL server: a table per data file, with row id; xmin is the version.
#include "store/store_pg.h"

#include "platform/files.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>

using namespace storepg;

namespace {

// The statement texts of a store, built once from the quoted names. A
// transaction reads its id (`beginWrite`) as it begins. A write outside a
// transaction runs in one of its own with the token it leaves (`written`,
// or `writtenInsert`, which keeps the new record's row id with it; both
// delete the token of the write before and give the transaction's row
// version), and is guarded: it fails (kUnmatchedState) when the record
// changed since the read, so that its transaction commits only when it was
// made. `tokenFound` looks for a token.
struct PgSql {
    std::string table, row, version, fields, head;
    std::vector<std::string> columns;
    StoreLookUpTexts lookUps;
    std::vector<std::vector<std::string>> lookUpNames; // the prepared statements' names
    std::string insert, update, remove, guardedUpdate, guardedRemove;
    std::string beginWrite;
    std::string count;
    std::string written, writtenInsert, tokenFound;
    StoreDialect dialect; // for the texts of filtered look-ups
};

// The error of a guarded write that found no record as it was read: the
// division by the zero rows it wrote.
const char* const kUnmatchedState = "22012";

const char* const kLostText = "the connection was lost; try again";
const char* const kSilentText = "the server did not answer in time; try again";
const char* const kUnknownText = "the connection was lost; check before retrying";
const char* const kNotWrittenText = "the connection was lost; nothing was written";
const char* const kUndoneText = "the connection was lost; nothing was committed";

long long numberAt(PGresult* r, int row, int column) {
    return std::strtoll(PQgetvalue(r, row, column), nullptr, 10);
}

class PgStore : public StoreKeyed {
public:
    PgStore(const StoreSchema& schema, PgLink link, PgSql sql)
        : StoreKeyed(schema), link_(std::move(link)), sql_(std::move(sql)) {}
    using StoreKeyed::unforced;
    int count(long long& n) override;

protected:
    // A statement the server refuses ends the transaction it is in.
    bool checksUniqueFirst() const override { return inTransaction(); }
    int countLinked(const StoreLink& link, const StoreRow& values, bool referred,
                    long long& n) override;
    int lockReferred() override;
    bool guardsWrites() const override {
        return StoreKeyed::guardsWrites() || !schema().refers.empty() ||
               !schema().referredBy.empty();
    }
    int lookUp(StoreLookup how, int index, const StoreMark& from, int limit,
               std::vector<StoreFound>& out) override;
    int lookUpKept(StoreLookup how, int index, const StoreMark& from, int limit,
                   const StoreFilter& filter, std::vector<StoreFound>& out) override;
    int lookUpStream(StoreLookup how, int index, const StoreMark& from, const StoreFilter& filter,
                     const std::function<bool(StoreFound&)>& take, bool& streamed) override;
    int add(const StoreRow& row, StoreFound& added) override;
    int change(const StoreFound& read, const StoreRow* row, bool& done,
               long long& version) override;
    int addBulk(const StoreRow& row, long long tag, long long& refused) override;
    int endBulk(long long& refused) override;
    int transact(StoreTx step) override;
    int snapshot() override;
    int stamp(long long& now) override;
    int stillFresh(long long stamp, bool& fresh) override;
    void lookUpSoon(StoreLookup how, int index, const StoreMark& from, int limit) override;

private:
    std::string keptText(StoreLookup how, int index, const StoreMark& from,
                         const StoreFilter& filter, long long limit, Params& p) const;
    void lookUpParams(StoreLookup how, int index, const StoreMark& from, int limit, Params& p,
                      size_t& order, size_t& kind) const;
    int answered(PgWait w, Result& out);
    int statementLimit(bool lifted);
    int streamRows(const std::function<bool(StoreFound&)>& take, Result& failed);
    int reconnect();
    int run(const std::string& name, const std::string& sql, const Params& p, Result& out);
    int unanswered(PgWait w);
    int failResult(PGresult* r);
    int settle(long long txid);
    int settleWrite(const std::string& token, StoreFound& written);
    int writeAlone(const std::string& name, const std::string& sql, const Params& p, bool insert,
                   StoreFound& written, bool& matched);
    int answeredAlone(const std::vector<Result>& out, bool insert, const std::string& token,
                      StoreFound& written, bool& matched);
    void rollBack();
    int linked(const StoreLink& link, const StoreRow& values, const char* lock, long long except,
               long long& n);
    int query(const std::string& sql, const Params& p, Result& r);
    int bulkStart(bool straight);
    int bulkSend();
    int straightStart();
    int addStraight(const StoreRow& row, long long tag, long long& refused);
    int straightSend();
    int straightEnd(long long& refused);
    int restage(long long& refused);
    int bulkMove(long long& refused);
    int bulkSeek(long long& refused);
    int bulkFirst();
    void bulkAbandon();
    int execAll(const std::vector<std::pair<std::string, Params>>& statements, Result& out);

    PgLink link_;
    PgSql sql_;
    long long txid_ = 0;                      // the id of the open transaction
    std::string lastToken_;                   // of the last write outside one known to be made
    std::map<std::string, std::string> kept_; // filtered look-ups: names by text
    // A bulk insert under way: the records of one COPY into the staging
    // table, numbered from `first`, some still held in `held`; or of one
    // straight into the table, all held in `held` (with their tags) until
    // the part is in, the first `sent` bytes sent.
    struct Bulk {
        StorePgBulkSql sql;
        bool staged = false;   // the staging table exists in this transaction
        bool copying = false;  // a COPY into it is under way
        bool straight = false; // the COPY under way goes into the table itself
        bool saved = false;    // the savepoint of a straight part is open
        long long count = 0, first = 1;
        long long loaded = 0; // records of bulk inserts in this transaction
        std::string held;
        std::vector<long long> tags;
        size_t sent = 0;
    } bulk_;
};

int PgStore::failResult(PGresult* r) {
    std::string state = trimmed(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    if (state == "53100") return fail(kStoreFull, "the server's disk is full");
    if (state == "55P03" || state == "40P01")
        return fail(kStoreBusy, "locked by another user for too long");
    if (state == "57014") return fail(kStoreBusy, "the server took too long; try again");
    if (state == "22003") return fail(kStoreTooLarge, "a value does not fit its field");
    if (state == "23505") {
        std::string index = trimmed(PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME));
        for (const StoreIndex& x : schema().indexes)
            if (x.unique && index == serverIndexName(schema().table, x.name + kUniqueSuffix))
                return failWhole(kStoreDuplicate, storeDuplicateText(schema(), x, writing()));
    }
    return fail(kStoreError, "the server says: " + link_.clean(resultText(link_.conn.get(), r)));
}

// A statement without an answer: the connection is given up, and the next
// operation connects again (a transaction ends with it).
int PgStore::unanswered(PgWait w) {
    link_.giveUp();
    bulk_.copying = bulk_.staged = bulk_.straight = bulk_.saved = false;
    bulk_.held.clear();
    bulk_.tags.clear();
    bulk_.sent = 0;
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

int PgStore::run(const std::string& name, const std::string& sql, const Params& p, Result& out) {
    if (int rc = bulkFirst()) return rc;
    if (int rc = reconnect()) return rc;
    counted();
    return answered(link_.execPrepared(name, sql, p, out), out);
}

int PgStore::answered(PgWait w, Result& out) {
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

// After a write outside a transaction got no answer: on a new connection,
// with the old session ended, whether its token was committed with it; its
// row version (and row id) into `written` when it was.
int PgStore::settleWrite(const std::string& token, StoreFound& written) {
    std::string why;
    if (link_.connect(why) || !link_.endLostSession()) return fail(kStoreLost, kUnknownText);
    Params p;
    p.add(token);
    Result r;
    PgWait w = link_.exec(sql_.tokenFound, p, r);
    if (w != PgWait::Answered) link_.giveUp();
    if (w != PgWait::Answered || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        return fail(kStoreLost, kUnknownText);
    if (PQntuples(r.get()) != 1) return fail(kStoreLost, kNotWrittenText);
    written.rowId = numberAt(r.get(), 0, 0);
    written.version = numberAt(r.get(), 0, 1);
    return kStoreOk;
}

// 128 random bits as the text of a uuid.
int newToken(std::string& token) {
    unsigned char bits[16];
    if (plRandomBytes(bits, sizeof bits)) return -1;
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bits[0],
                  bits[1], bits[2], bits[3], bits[4], bits[5], bits[6], bits[7], bits[8], bits[9],
                  bits[10], bits[11], bits[12], bits[13], bits[14], bits[15]);
    token = text;
    return 0;
}

// The first failure among the results of statements run together, or null.
PGresult* firstFailure(const std::vector<Result>& all) {
    for (const Result& r : all)
        if (r && PQresultStatus(r.get()) == PGRES_FATAL_ERROR) return r.get();
    return nullptr;
}

// A write outside a transaction, in one of its own with a new token, sent
// with the sync that commits both: one round trip, its statement prepared
// on the way when it is the first of its kind. A lost answer is settled by
// looking for the token, which only the write's commit makes, and which no
// write to the data file can change; a guarded write commits only when it
// was made. `matched` false when the record changed since it was read. The
// new row version (and, for an insert, the row id) into `written`.
int PgStore::writeAlone(const std::string& name, const std::string& sql, const Params& p,
                        bool insert, StoreFound& written, bool& matched) {
    matched = false;
    if (int rc = reconnect()) return rc;
    std::string token;
    if (newToken(token)) return fail(kStoreError, "no random numbers for the write's token");
    Params t;
    t.add(token);
    t.add(lastToken_.empty() ? kNoToken : lastToken_);
    std::vector<Result> out;
    counted();
    PgWait w = link_.execCommitting(
        {{name, sql, p},
         {insert ? "written_insert" : "written", insert ? sql_.writtenInsert : sql_.written, t}},
        out);
    if (w != PgWait::Answered) {
        link_.giveUp();
        int rc = settleWrite(token, written);
        matched = rc == kStoreOk;
        if (matched) lastToken_ = token;
        return rc;
    }
    return answeredAlone(out, insert, token, written, matched);
}

// The answer of a write outside a transaction and of its token `token`.
int PgStore::answeredAlone(const std::vector<Result>& out, bool insert, const std::string& token,
                           StoreFound& written, bool& matched) {
    auto row = [&out](size_t k) {
        return k < out.size() && PQresultStatus(out[k].get()) == PGRES_TUPLES_OK &&
               PQntuples(out[k].get()) == 1;
    };
    PGresult* failed = firstFailure(out);
    if (!failed && row(0) && row(1)) {
        matched = true;
        lastToken_ = token;
        written.rowId = insert ? numberAt(out[0].get(), 0, 0) : 0;
        written.version = numberAt(out[1].get(), 0, 0);
        return kStoreOk;
    }
    // The sync ended the failed transaction; a guarded write that found no
    // record as it was read is no failure.
    if (!failed) return fail(kStoreError, "the server's answer is incomplete");
    std::string state = trimmed(PQresultErrorField(failed, PG_DIAG_SQLSTATE));
    return state == kUnmatchedState ? kStoreOk : failResult(failed);
}

// Row `at` of a result of `head`: row id, version, the fields.
void readRow(const StoreSchema& schema, PGresult* r, int at, StoreFound& out) {
    out.rowId = numberAt(r, at, 0);
    out.version = numberAt(r, at, 1);
    out.row.assign(schema.fields.size(), StoreValue());
    for (size_t k = 0; k < out.row.size(); ++k) {
        const char* v = PQgetvalue(r, at, static_cast<int>(k) + 2);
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

void PgStore::lookUpParams(StoreLookup how, int index, const StoreMark& from, int limit, Params& p,
                           size_t& order, size_t& kind) const {
    std::vector<StoreParam> params;
    storeLookUpParams(schema(), how, index, from, limit, params);
    for (const StoreParam& param : params)
        if (param.value)
            p.addValue(schema().fields[param.field], *param.value);
        else
            p.add(param.number);
    order = index + 1;
    kind = storeLookUpText(how, limit);
}

// A look-up sent before it was needed is taken when it is the one asked for.
int PgStore::lookUp(StoreLookup how, int index, const StoreMark& from, int limit,
                    std::vector<StoreFound>& out) {
    Params p;
    size_t order = 0, kind = 0;
    lookUpParams(how, index, from, limit, p, order, kind);
    const std::string& name = sql_.lookUpNames[order][kind];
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

// The text of a look-up through a filter, and its parameters into `p`:
// the look-up's own, the filter's constants, the limit.
std::string PgStore::keptText(StoreLookup how, int index, const StoreMark& from,
                              const StoreFilter& filter, long long limit, Params& p) const {
    std::vector<StoreFilterParam> constants;
    std::string text = storeFilteredLookUpText(schema(), sql_.dialect, nullptr, how, index, false,
                                               filter, constants);
    size_t order = 0, kind = 0;
    lookUpParams(how, index, from, 1, p, order, kind);
    for (const StoreFilterParam& c : constants) p.addValue(schema().fields[c.field], c.value);
    p.add(limit);
    return text;
}

int PgStore::lookUpKept(StoreLookup how, int index, const StoreMark& from, int limit,
                        const StoreFilter& filter, std::vector<StoreFound>& out) {
    Params p;
    std::string text = keptText(how, index, from, filter, limit, p);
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

// The session's limit on the time of one statement, lifted while a stream
// of records is read (which may take longer than any one answer: each
// wait for the next is bounded) and put back after.
int PgStore::statementLimit(bool lifted) {
    Params p;
    p.add(lifted ? std::string("0") : std::to_string(link_.target.timeoutMs));
    Result r;
    counted();
    return answered(link_.exec("SELECT set_config('statement_timeout', $1, false)", p, r), r);
}

// Reads the rows of the statement sent, each into `take` until it returns
// false; the rest are dropped in a transaction, and outside one the
// connection is given up instead (its statement and session end with it).
// The server's failure into `failed`.
int PgStore::streamRows(const std::function<bool(StoreFound&)>& take, Result& failed) {
    StoreFound found;
    for (bool taking = true;;) {
        Result r;
        PgWait w = link_.nextResult(r);
        if (w != PgWait::Answered) return unanswered(w);
        if (!r) return kStoreOk;
        ExecStatusType st = PQresultStatus(r.get());
        if (st == PGRES_SINGLE_TUPLE && taking) {
            readRow(schema(), r.get(), 0, found);
            taking = take(found);
            if (!taking && !inTransaction()) {
                link_.giveUp();
                return kStoreOk;
            }
        } else if (st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK) {
            failed = std::move(r);
        }
    }
}

// One statement for the whole look-up, its records read as they come: one
// state of the table, and the database free to choose how to find them.
int PgStore::lookUpStream(StoreLookup how, int index, const StoreMark& from,
                          const StoreFilter& filter, const std::function<bool(StoreFound&)>& take,
                          bool& streamed) {
    streamed = true;
    Params p;
    std::string text = keptText(how, index, from, filter, std::numeric_limits<long long>::max(), p);
    if (int rc = bulkFirst()) return rc;
    if (int rc = reconnect()) return rc;
    if (int rc = statementLimit(true)) return rc;
    counted();
    if (!link_.sendRows(text, p)) return unanswered(PgWait::Lost);
    Result failed;
    if (int rc = streamRows(take, failed)) return rc;
    if (!link_.alive()) return kStoreOk; // given up after the last record wanted
    if (failed && inTransaction()) return failResult(failed.get()); // its end puts the limit back
    int restored = statementLimit(false);
    return failed ? failResult(failed.get()) : restored;
}

// Sends the look-up of the next page while this one is served, when
// nothing else is under way and its statement is prepared already.
void PgStore::lookUpSoon(StoreLookup how, int index, const StoreMark& from, int limit) {
    if (!link_.alive() || link_.soon.sent || bulk_.copying || link_.inPipeline()) return;
    Params p;
    size_t order = 0, kind = 0;
    lookUpParams(how, index, from, limit, p, order, kind);
    const std::string& name = sql_.lookUpNames[order][kind];
    if (!link_.prepared.count(name)) return;
    counted();
    if (!link_.sendSoon(name, p, steadyMillis())) link_.giveUp();
}

// The server tells no one of changes: records read ahead are served only
// for a short time after they were read. A page asked for before it was
// needed counts as read when it was asked for; one older than a page may
// be is dropped.
int PgStore::stamp(long long& now) {
    now = steadyMillis();
    if (!link_.soon.sent) return kStoreOk;
    if (now - link_.soon.at < link_.target.readAheadMs) {
        now = link_.soon.at;
        return kStoreOk;
    }
    if (!link_.drain()) link_.giveUp();
    return kStoreOk;
}

int PgStore::stillFresh(long long stamp, bool& fresh) {
    fresh = steadyMillis() - stamp < link_.target.readAheadMs;
    return kStoreOk;
}

// The server gives the row id (0 asks for a new one).
int PgStore::add(const StoreRow& row, StoreFound& added) {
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
    StoreFound written;
    bool matched = false;
    int rc = writeAlone("insert", sql_.insert, p, true, written, matched);
    added.rowId = written.rowId;
    added.version = written.version;
    return rc;
}

int PgStore::change(const StoreFound& read, const StoreRow* row, bool& done, long long& version) {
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
    StoreFound written;
    int rc = writeAlone(row ? "update" : "delete", row ? sql_.guardedUpdate : sql_.guardedRemove, p,
                        false, written, done);
    version = done ? written.version : 0;
    return rc;
}

int PgStore::count(long long& n) {
    n = 0;
    Result r;
    if (int rc = run("count", sql_.count, Params(), r)) return rc;
    n = numberAt(r.get(), 0, 0);
    return kStoreOk;
}

// One statement of the checks of the rules, in the write's transaction.
int PgStore::query(const std::string& sql, const Params& p, Result& r) {
    counted();
    PgWait w = link_.exec(sql, p, r);
    if (w != PgWait::Answered) return unanswered(w);
    return PQresultStatus(r.get()) == PGRES_TUPLES_OK ? kStoreOk : failResult(r.get());
}

// The records of the link's other table whose columns hold `values` into
// `n` (of this table itself, the record `except` not counted); `lock` ends
// the look-up ("" for none). A table not made yet has none.
int PgStore::linked(const StoreLink& link, const StoreRow& values, const char* lock,
                    long long except, long long& n) {
    PGconn* c = link_.conn.get();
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
int PgStore::countLinked(const StoreLink& link, const StoreRow& values, bool referred,
                         long long& n) {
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
    bulk_.staged = bulk_.saved = false; // the staging table ends with the transaction
    bulk_.loaded = 0;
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
// A load's first part goes by the staging table, so that a small one is
// never held for a second sending; the parts after it go straight into the
// table, at most this many records or bytes each.
constexpr size_t kStraightPart = 50000;
constexpr size_t kStraightBytes = 2 << 20;

int PgStore::addBulk(const StoreRow& row, long long tag, long long& refused) {
    refused = 0;
    if (!bulk_.copying)
        if (int rc = bulkStart(bulk_.loaded >= kBulkPart)) return rc;
    ++bulk_.loaded;
    if (bulk_.straight) return addStraight(row, tag, refused);
    storePgCopyLine(schema(), row, ++bulk_.count, tag, bulk_.held);
    if (bulk_.held.size() >= kBulkHeld)
        if (int rc = bulkSend()) return rc;
    return bulk_.count - bulk_.first + 1 >= kBulkPart ? bulkMove(refused) : kStoreOk;
}

int PgStore::endBulk(long long& refused) {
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
    bulk_.copying = bulk_.straight = false;
    bulk_.held.clear();
    bulk_.tags.clear();
    bulk_.sent = 0;
    Result r;
    counted();
    if (link_.endCopy("the records were given up", r) != PgWait::Answered) link_.giveUp();
}

// The staging table (once a transaction) and a COPY into it, or a COPY
// straight into the table.
int PgStore::bulkStart(bool straight) {
    if (int rc = reconnect()) return rc;
    if (bulk_.sql.copy.empty()) bulk_.sql = storePgBulkSql(schema(), sql_.table, sql_.columns);
    if (straight) return straightStart();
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

// A straight part begins with its savepoint, which ends the one before.
int PgStore::straightStart() {
    Result r;
    counted();
    PgWait w = link_.startCopy(bulk_.saved ? bulk_.sql.straightAgain : bulk_.sql.straight, r);
    if (w != PgWait::Answered) return unanswered(w);
    if (PQresultStatus(r.get()) != PGRES_COPY_IN) return failResult(r.get());
    bulk_.copying = bulk_.straight = bulk_.saved = true;
    bulk_.held.clear();
    bulk_.held.reserve(kStraightBytes + kBulkHeld); // the part is never moved as it grows
    bulk_.tags.clear();
    bulk_.sent = 0;
    return kStoreOk;
}

int PgStore::addStraight(const StoreRow& row, long long tag, long long& refused) {
    storePgCopyFields(schema(), row, bulk_.held);
    bulk_.tags.push_back(tag);
    if (bulk_.held.size() - bulk_.sent >= kBulkHeld)
        if (int rc = straightSend()) return rc;
    bool full = bulk_.tags.size() >= kStraightPart || bulk_.held.size() >= kStraightBytes;
    return full ? straightEnd(refused) : kStoreOk;
}

int PgStore::straightSend() {
    PgWait w = link_.putCopy(bulk_.held.data() + bulk_.sent, bulk_.held.size() - bulk_.sent);
    bulk_.sent = bulk_.held.size();
    return w == PgWait::Answered ? kStoreOk : unanswered(w);
}

// Ends a straight part: its records are in the table; or the table refused
// one, and the part, undone, goes again by the staging table, which finds
// the record.
int PgStore::straightEnd(long long& refused) {
    refused = 0;
    if (bulk_.sent < bulk_.held.size())
        if (int rc = straightSend()) return rc;
    bulk_.copying = bulk_.straight = false;
    Result r;
    counted();
    PgWait w = link_.endCopy(nullptr, r);
    if (w != PgWait::Answered) return unanswered(w);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        if (!storePgRefusal(trimmed(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE))))
            return failResult(r.get());
        if (int rc = execAll({{bulk_.sql.straightUndo, {}}}, r)) return rc;
        if (PQresultStatus(r.get()) == PGRES_FATAL_ERROR) return failResult(r.get());
        return restage(refused);
    }
    bulk_.held.clear();
    bulk_.tags.clear();
    bulk_.sent = 0;
    return kStoreOk;
}

// The records of a straight part, numbered on and tagged, by the staging table.
int PgStore::restage(long long& refused) {
    std::string part;
    std::vector<long long> tags;
    part.swap(bulk_.held);
    tags.swap(bulk_.tags);
    bulk_.sent = 0;
    if (int rc = bulkStart(false)) return rc;
    size_t at = 0;
    for (long long tag : tags) {
        size_t end = part.find('\n', at) + 1;
        bulk_.held +=
            std::to_string(++bulk_.count) + '\t' + std::to_string(tag) + (end - at > 1 ? "\t" : "");
        bulk_.held.append(part, at, end - at);
        at = end;
        if (bulk_.held.size() >= kBulkHeld)
            if (int rc = bulkSend()) return rc;
    }
    return bulkMove(refused);
}

int PgStore::bulkSend() {
    PgWait w = link_.putCopy(bulk_.held.data(), bulk_.held.size());
    bulk_.held.clear();
    return w == PgWait::Answered ? kStoreOk : unanswered(w);
}

// Statements sent together in one pipeline, run in the open transaction; the
// last one's result (or the first failure) into `out`.
int PgStore::execAll(const std::vector<std::pair<std::string, Params>>& statements, Result& out) {
    PGconn* c = link_.conn.get();
    int sent = link_.drain() && PQenterPipelineMode(c);
    for (const auto& st : statements) {
        std::vector<const char*> values = st.second.pointers();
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

bool isFailure(const Result& r) {
    return PQresultStatus(r.get()) == PGRES_FATAL_ERROR;
}

// Ends the COPY and moves its records into the table in one statement; a
// record the table refuses is sought, its tag into `refused`.
int PgStore::bulkMove(long long& refused) {
    if (bulk_.straight) return straightEnd(refused);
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
int PgStore::bulkSeek(long long& refused) {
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

// A comparison of a filter: a NULL (which another program may have
// stored) reads as 0 or an empty text; texts compare by their bytes.
std::string filterCompare(const StoreField& field, const std::string& column, const char* sign,
                          const std::string& param, bool emptyPasses) {
    std::string compared = storeIsText(field) ? column + " COLLATE \"C\"" + sign + param + "::text"
                                              : column + sign + param + "::bigint";
    return "(" + compared + ")" + (emptyPasses ? " OR " + column + " IS NULL" : "");
}

// The statement texts, with every name quoted by libpq.
PgSql makeSql(PGconn* conn, const StoreSchema& schema, const std::string& sequence) {
    PgSql s;
    s.table = quoteName(conn, schema.table);
    s.row = quoteName(conn, kRowColumn);
    s.version = quoteName(conn, kVersionColumn);
    for (const StoreField& f : schema.fields) {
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
    std::string writes = quoteName(conn, kWritesTable);
    std::string kept = "WITH gone AS (DELETE FROM " + writes + " WHERE token=$2::uuid) " +
                       "INSERT INTO " + writes + "(token,row_id) VALUES($1::uuid,";
    s.written = kept + "0) RETURNING xmin";
    s.writtenInsert = kept + "currval(" + sequence + ")) RETURNING xmin";
    s.tokenFound = "SELECT row_id,xmin FROM " + writes + " WHERE token=$1::uuid";
    s.count = "SELECT count(*) FROM " + s.table;
    s.dialect = d;
    s.dialect.compare = filterCompare;
    s.dialect.utf8Only = true;
    return s;
}

} // namespace

std::unique_ptr<Store> storeOpenPg(const StorePgTarget& target, const StoreSchema& schema,
                                   std::string& error) {
    PgLink link;
    if (connectFor(link, target, schema, error)) return nullptr;
    PgOpener o(link, schema, error);
    if (preparePgTable(o) || prepareWrites(o)) return nullptr;
    PgSql sql = makeSql(link.conn.get(), schema, o.sequence);
    auto store = std::make_unique<PgStore>(schema, std::move(link), std::move(sql));
    for (size_t k = 0; k < o.shared.size(); ++k)
        if (o.shared[k] > 0) store->unforced(static_cast<int>(k), o.shared[k]);
    return store;
}

int storePgIdentity(const StorePgTarget& target, std::string& identity, std::string& error) {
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
    const char* const queries[] = {
        "SELECT (SELECT system_identifier::text FROM pg_control_system()) || '/' || oid::text "
        "|| '/' || current_schema() FROM pg_database WHERE datname = current_database()",
        "SELECT coalesce(host(inet_server_addr()), current_setting('unix_socket_directories')) "
        "|| ':' || current_setting('port') || '/' || oid::text || '/' || current_schema() "
        "FROM pg_database WHERE datname = current_database()"};
    for (const char* sql : queries) {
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

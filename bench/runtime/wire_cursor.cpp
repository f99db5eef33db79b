// The peer of the slow-link benchmark's scan: libpq and a cursor over the library's table.
//
//   wire_cursor CONNINFO TABLE COUNT_FILE
// reads every record of TABLE (the library's table of the benchmark's design: KEYNUM, NAME,
// AMOUNT, DUE) in the order of its index, through DECLARE CURSOR and FETCH 1000 in one
// transaction, each value converted into a record as a program holds it. Prints "records R
// seconds S round_trips T": the time from BEGIN to COMMIT, and the round trips the delaying proxy
// counted in COUNT_FILE meanwhile.
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// A record as the program holds it.
struct Record {
    long long rowId = 0, version = 0;
    long keyNum = 0, amount = 0, due = 0;
    char name[21] = {};
};

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "wire_cursor: %s\n", why.c_str());
    std::exit(1);
}

long long roundTripsIn(const char* countFile) {
    std::ifstream in(countFile);
    long long n = -1;
    in >> n;
    if (!in) die(std::string("cannot read the round trips in ") + countFile);
    return n;
}

PGresult* run(PGconn* c, const std::string& sql, ExecStatusType expected) {
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != expected) die(PQerrorMessage(c));
    return r;
}

void convert(const PGresult* r, int at, Record& out) {
    out.rowId = std::strtoll(PQgetvalue(r, at, 0), nullptr, 10);
    out.version = std::strtoll(PQgetvalue(r, at, 1), nullptr, 10);
    out.keyNum = std::strtol(PQgetvalue(r, at, 2), nullptr, 10);
    std::snprintf(out.name, sizeof out.name, "%s", PQgetvalue(r, at, 3));
    out.amount = std::strtol(PQgetvalue(r, at, 4), nullptr, 10);
    out.due = std::strtol(PQgetvalue(r, at, 5), nullptr, 10);
}

long scan(PGconn* c, const std::string& table) {
    PQclear(run(c, "BEGIN", PGRES_COMMAND_OK));
    std::string select = "SELECT _zkt_row, _zkt_version, \"KEYNUM\", \"NAME\", \"AMOUNT\", "
                         "\"DUE\" FROM \"" +
                         table + "\" ORDER BY \"KEYNUM\", _zkt_row";
    PQclear(run(c, "DECLARE scan NO SCROLL CURSOR FOR " + select, PGRES_COMMAND_OK));
    long records = 0;
    Record record;
    for (;;) {
        PGresult* r = run(c, "FETCH 1000 FROM scan", PGRES_TUPLES_OK);
        int n = PQntuples(r);
        for (int k = 0; k < n; ++k) convert(r, k, record);
        PQclear(r);
        records += n;
        if (n < 1000) break; // the last page
    }
    PQclear(run(c, "CLOSE scan", PGRES_COMMAND_OK));
    PQclear(run(c, "COMMIT", PGRES_COMMAND_OK));
    return records;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: wire_cursor CONNINFO TABLE COUNT_FILE\n", stderr);
        return 2;
    }
    PGconn* c = PQconnectdb(argv[1]);
    if (PQstatus(c) != CONNECTION_OK) die(PQerrorMessage(c));
    long long trips = roundTripsIn(argv[3]);
    auto start = std::chrono::steady_clock::now();
    long records = scan(c, argv[2]);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("records %ld seconds %.4f round_trips %lld\n", records, seconds,
                roundTripsIn(argv[3]) - trips);
    PQfinish(c);
    return 0;
}

// Benchmarks of the store and the library: the same work done directly, with the SQLite C API or
// libpq.
#pragma once

#include <memory>
#include <string>

// The values of the benchmark's record of key `key`.
std::string benchName(long long key);
long benchAmount(long long key);
long benchDue(long long key);
[[noreturn]] void benchDie(const std::string& why);

// Writes the design `base`.ZKD: KEYNUM i4, NAME s20, AMOUNT i4, DUE d4, index BYKEY. 0 or -1.
int benchDesign(const std::string& base);

// Two tables like the library's: one written a commit per insert, one in
// transactions and then read.
class Direct {
public:
    virtual ~Direct() = default;
    virtual void insert(bool durable, long long key) = 0; // durable: its own commit
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rewind() = 0;
    virtual bool next() = 0; // one keyset query; false after the last record
    virtual void find(long long key) = 0;
    virtual void selectAll() = 0; // one ordered SELECT over the table, every row read
};

// A new database `file`, WAL, synchronous as the library sets it from ZKT_SYNC.
std::unique_ptr<Direct> benchSqliteDirect(const std::string& file);
// New tables ZKDIRECT and ZKDIRECTDUR on the server, dropped at the end.
std::unique_ptr<Direct> benchPgDirect(const std::string& conninfo);
// Drops `tables` (quoted, comma separated) on the server where they exist.
void benchPgDrop(const std::string& conninfo, const std::string& tables);

// Record storage in SQLite: what its store and its opening share (not for use outside them).
#pragma once

#include "store/store_open.h"

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace storesqlite {

constexpr int kDefaultBusyMillis = 5000;
// The hidden row id: never reused (AUTOINCREMENT), kept by VACUUM (INTEGER PRIMARY KEY).
const char* const kRowColumn = "_zkt_row";
// Indexes made for design indexes carry this prefix; all others are left alone.
const char* const kIndexPrefix = "_zkt_";

std::string quoteName(const std::string& name);

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// The columns of an index, in key order.
std::vector<std::string> indexColumnNames(sqlite3* db, const std::string& index);

using Clock = std::chrono::steady_clock;
using Rows = std::vector<std::vector<std::string>>;

// What the environment chooses for every database: how long a lock is
// waited for, and whether each commit is synced to the disk.
struct Settings {
    int busyMillis = kDefaultBusyMillis;
    bool fullSync = true;
};

// 0, or -1 with `why` saying which setting is wrong.
int readSettings(Settings& out, std::string& why);

// The opening of one database file: its statements wait for locks until
// `deadline`, and its messages name the file.
struct Opener : StoreOpening {
    Opener(const StoreSchema& schema, const std::string& file, std::string& failure)
        : StoreOpening(schema, StoreNameCase::Ascii), fileName(file), error(failure) {}
    sqlite3* db = nullptr;
    std::string fileName; // the database file, for messages
    std::string& error;
    Clock::time_point deadline = Clock::now(); // the whole open waits for locks until then

    int fail(const std::string& text) override {
        error = "data file " + schema.dataName + " (" + fileName + "): " + text;
        return -1;
    }
    int failDb() {
        int code = sqlite3_errcode(db) & 0xFF;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            return fail("not a database, or damaged");
        if (code == SQLITE_BUSY) return fail("locked by another program for too long");
        return fail(sqlite3_errmsg(db));
    }
    int exec(const std::string& sql);
    // Rows of a one-parameter query, each as its text columns.
    int query(const char* sql, const std::string& param, Rows& rows);

    int listColumns(std::vector<StoreColumn>& out) override;
    int ownColumn(const StoreColumn& column) override;
    int ownColumnsChecked(const std::vector<StoreColumn>&) override { return 0; }
    int columnHolds(const StoreColumn& column, const StoreField& field) override;
    int settleOwnColumns(std::vector<StoreColumn>& columns, bool dry) override;
    int addColumn(const StoreField& field) override;
    bool needsAlter(const StoreColumn&, const StoreField&) override { return false; }
    int alterColumn(const StoreColumn&, const StoreField&) override { return 0; }
    int createTable() override;
    int listIndexes(std::vector<StoreTableIndex>& out) override;
    StoreIndexRole indexRole(const StoreTableIndex& index) override;
    bool sameIndex(const StoreTableIndex& index, size_t k, StoreIndexRole role) override;
    int keepIndex(const StoreTableIndex&, size_t, bool) override { return 0; }
    int dropIndex(const StoreTableIndex& index) override;
    bool uniqueInOrder() const override { return true; }
    int createIndex(size_t k, bool unique) override;
    int createUnique(size_t) override { return 0; } // never asked: the index itself is unique
    int countShared(size_t k, long long& count) override;
};

// Brings the file in line with the design. A file that needs no change is
// only read, so that it opens while another program writes; the write lock
// is taken only to change it, and the checks are made again under it.
int prepareDatabase(Opener& o, const Settings& settings);

// Refuses a design field that would take the name of the row id column.
int checkFieldNames(Opener& o);

// Which fields' columns may hold NULL (another tool made them so).
int nullableFields(Opener& o, std::vector<bool>& out);

} // namespace storesqlite

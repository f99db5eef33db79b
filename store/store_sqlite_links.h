// Record storage in SQLite: the databases of the other data files a data file's references name.
#pragma once

#include "store/store_impl.h"

#include <sqlite3.h>

#include <string>
#include <vector>

// Binds one value of field `field` as the field's type, or one of another
// kind as it was read.
void storeSqliteBind(sqlite3_stmt* s, int at, const StoreField& field, const StoreValue& v);

// The other databases of a data file's links, each opened when first needed
// (a file that does not exist yet has no records).
class SqliteLinks {
public:
    // `designPath`: the design of `own`, the data file's own database.
    SqliteLinks(const StoreSchema& schema, const std::string& designPath, sqlite3* own,
                int busyMillis)
        : schema_(schema), designPath_(designPath), own_(own), busyMillis_(busyMillis) {}
    ~SqliteLinks();
    SqliteLinks(const SqliteLinks&) = delete;
    SqliteLinks& operator=(const SqliteLinks&) = delete;
    // The records of the link's other table whose columns hold `values` into
    // `n` (of this table itself, the record `exceptRow` not counted). With
    // `lock`, the other database stays locked for writes until end(), so
    // that no record referring to it is written meanwhile. kStoreOk, or a
    // failure code with `why`.
    int count(const StoreLink& link, const StoreRow& values, bool lock, long long exceptRow,
              long long& n, std::string& why);
    // Ends the locks taken since the last end.
    void end();

private:
    struct Other {
        std::string design;
        sqlite3* db = nullptr;
        bool locked = false;
    };
    sqlite3* databaseOf(const StoreLink& link, bool lock, int& rc, std::string& why);

    const StoreSchema& schema_;
    std::string designPath_;
    sqlite3* own_;
    int busyMillis_;
    std::vector<Other> others_;
};

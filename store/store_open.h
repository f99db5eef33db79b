// Record storage: the opening of a table that both stores share, over each database's own hooks.
#pragma once

#include "store/store_impl.h"

#include <string>
#include <vector>

// How a database tells column names apart. SQLite's names are the same
// whatever their ASCII case, so a column another tool made as "code" is the
// field CODE there. The server's names, which the library always quotes,
// are exact: "code" and "CODE" are two columns, and the statements of the
// field CODE would never find "code".
enum class StoreNameCase { Exact, Ascii };

// Whether the column `column` is the field named `field` under `rule`.
bool storeNamesField(const std::string& column, const std::string& field, StoreNameCase rule);
// The design's field that the column `column` is, or null.
const StoreField* storeDesignField(const StoreSchema& schema, const std::string& column,
                                   StoreNameCase rule);

// A column of the table as the database lists it: name, declared type, and
// whether it is the table's primary key.
struct StoreColumn {
    std::string name, type;
    bool key = false;
};

// An index of the table: name, columns in key order, whether it is unique,
// and the comment the database keeps on it.
struct StoreTableIndex {
    std::string name;
    std::vector<std::string> columns;
    bool unique = false;
    std::string comment;
};

// What an index of the table is to the library: someone else's (left
// alone), one that orders a design index, or one apart that keeps a design
// index's key unique.
enum class StoreIndexRole { Other, Order, Unique };

// One opening of a table: the database's hooks, each a statement or two of
// its own SQL. Hooks return 0, or -1 after fail; where they take `dry`, 1
// when they would change the table.
struct StoreOpening {
    StoreOpening(const StoreSchema& openSchema, StoreNameCase rule)
        : schema(openSchema), names(rule) {}
    virtual ~StoreOpening() = default;
    StoreOpening(const StoreOpening&) = delete;
    StoreOpening& operator=(const StoreOpening&) = delete;

    // Sets the message of a refusal (naming the data file) and gives -1.
    virtual int fail(const std::string& text) = 0;

    // The table's columns in table order; none when there is no table.
    virtual int listColumns(std::vector<StoreColumn>& out) = 0;
    // Whether a column is one of the library's own (1) or may be a field's
    // (0); -1 when it is refused.
    virtual int ownColumn(const StoreColumn& column) = 0;
    // The library's own columns, checked together once each column passed.
    virtual int ownColumnsChecked(const std::vector<StoreColumn>& columns) = 0;
    // Whether the column holds the field's values (1) or its type class
    // changed (0); -1 when the database refuses the column's type.
    virtual int columnHolds(const StoreColumn& column, const StoreField& field) = 0;
    // Brings the library's own columns in line; may list `columns` again.
    virtual int settleOwnColumns(std::vector<StoreColumn>& columns, bool dry) = 0;
    virtual int addColumn(const StoreField& field) = 0;
    // Whether a field's column must be changed to hold what the design now
    // asks for, and the change (no value changes).
    virtual bool needsAlter(const StoreColumn& column, const StoreField& field) = 0;
    virtual int alterColumn(const StoreColumn& column, const StoreField& field) = 0;
    // Makes the table with a column for each field, and no index.
    virtual int createTable() = 0;

    virtual int listIndexes(std::vector<StoreTableIndex>& out) = 0;
    virtual StoreIndexRole indexRole(const StoreTableIndex& index) = 0;
    // Whether an index of that role is the one of design index `k`, by name and columns.
    virtual bool sameIndex(const StoreTableIndex& index, size_t k, StoreIndexRole role) = 0;
    // Keeps an index found the same as design index `k` (renamed where it has an old name).
    virtual int keepIndex(const StoreTableIndex& index, size_t k, bool dry) = 0;
    virtual int dropIndex(const StoreTableIndex& index) = 0;
    // Whether the index that orders a design index is also the one that keeps
    // its key unique; else a unique index apart is made beside it.
    virtual bool uniqueInOrder() const = 0;
    // Makes the index that orders design index `k`, unique when `unique`.
    virtual int createIndex(size_t k, bool unique) = 0;
    // Makes the unique index apart of design index `k`.
    virtual int createUnique(size_t k) = 0;
    // The records of the table that share the key of design index `k` with another.
    virtual int countShared(size_t k, long long& count) = 0;

    const StoreSchema& schema;
    const StoreNameCase names;
    // By design index: records sharing the key of one whose rules make it
    // unique, where the unique index could not be made (0 elsewhere).
    std::vector<long long> shared;
    std::vector<bool> counted; // whether shared holds the count, by design index
};

// Makes the table with its indexes, or brings it in line with the design:
// checks its columns (a refusal changes nothing), settles the library's own,
// adds the columns of new fields, matches the indexes. With `dry` nothing is
// changed: 1 as soon as something would be, 0 when nothing would. -1 after
// a refusal or a failure.
int storeOpenTable(StoreOpening& o, bool dry);

// Record storage: the steps of opening a table, the same on every database; the SQL is the hooks'.
#include "store/store_open.h"

#include "platform/files.h"

namespace {

const char* const kLeftUnchanged = "; the data file was left unchanged";

// Refuses a column the design dropped or whose type class changed, and what
// the database refuses of the library's own columns.
int checkColumns(StoreOpening& o, const std::vector<StoreColumn>& columns) {
    for (const StoreColumn& c : columns) {
        int own = o.ownColumn(c);
        if (own < 0) return -1;
        if (own) continue;
        const StoreField* f = storeDesignField(o.schema, c.name, o.names);
        if (!f)
            return o.fail("the field " + c.name + " is no longer in the design" + kLeftUnchanged);
        int holds = o.columnHolds(c, *f);
        if (holds < 0) return -1;
        if (!holds)
            return o.fail("the field " + c.name + " changed its type in the design" +
                          kLeftUnchanged);
    }
    return o.ownColumnsChecked(columns);
}

const StoreColumn* columnOf(const StoreOpening& o, const std::vector<StoreColumn>& columns,
                            const StoreField& f) {
    for (const StoreColumn& c : columns)
        if (storeNamesField(c.name, f.name, o.names)) return &c;
    return nullptr;
}

// Adds a column for each field the design added, and changes those the
// design now asks more of.
int addColumns(StoreOpening& o, const std::vector<StoreColumn>& columns, bool dry) {
    for (const StoreField& f : o.schema.fields) {
        const StoreColumn* have = columnOf(o, columns, f);
        if (have && !o.needsAlter(*have, f)) continue;
        if (dry) return 1;
        if (have ? o.alterColumn(*have, f) : o.addColumn(f)) return -1;
    }
    return 0;
}

// Whether design index `k` is to be unique: its rules ask for it, and no
// records share its key (counted once, unless a unique index holds already).
int wantsUnique(StoreOpening& o, size_t k, bool uniqueNow, bool& want) {
    want = o.schema.indexes[k].unique;
    if (!want || uniqueNow) return 0;
    if (!o.counted[k] && o.countShared(k, o.shared[k])) return -1;
    o.counted[k] = true;
    want = o.shared[k] == 0;
    return 0;
}

// The design indexes that have their index in the table, by role.
struct Kept {
    std::vector<bool> order, unique;
};

// Keeps an index of the library's that is still the one of a design index
// (with the uniqueness it is to have, where that is part of it), drops one
// that no longer is; leaves everyone else's alone.
int matchIndex(StoreOpening& o, const StoreTableIndex& h, Kept& kept, bool dry) {
    StoreIndexRole role = o.indexRole(h);
    if (role == StoreIndexRole::Other) return 0;
    std::vector<bool>& taken = role == StoreIndexRole::Unique ? kept.unique : kept.order;
    for (size_t k = 0; k < taken.size(); ++k) {
        if (taken[k] || !o.sameIndex(h, k, role)) continue;
        bool want = h.unique;
        if (role == StoreIndexRole::Order && o.uniqueInOrder() && wantsUnique(o, k, h.unique, want))
            return -1;
        if (want != h.unique) break;
        taken[k] = true;
        return o.keepIndex(h, k, dry);
    }
    return dry ? 1 : o.dropIndex(h);
}

// Makes each design index's indexes that the table does not have.
int makeIndexes(StoreOpening& o, const Kept& kept, bool dry) {
    bool apart = !o.uniqueInOrder();
    for (size_t k = 0; k < o.schema.indexes.size(); ++k) {
        bool unique = false;
        if (!kept.order[k]) {
            if (!apart && wantsUnique(o, k, false, unique)) return -1;
            if (dry) return 1;
            if (o.createIndex(k, unique)) return -1;
        }
        if (!apart || kept.unique[k]) continue;
        if (wantsUnique(o, k, false, unique)) return -1;
        if (!unique) continue;
        if (dry) return 1;
        if (o.createUnique(k)) return -1;
    }
    return 0;
}

int matchIndexes(StoreOpening& o, bool dry) {
    std::vector<StoreTableIndex> have;
    if (o.listIndexes(have)) return -1;
    Kept kept{std::vector<bool>(o.schema.indexes.size(), false),
              std::vector<bool>(o.schema.indexes.size(), false)};
    for (const StoreTableIndex& h : have)
        if (int rc = matchIndex(o, h, kept, dry)) return rc;
    return makeIndexes(o, kept, dry);
}

int createTable(StoreOpening& o) {
    Kept none{std::vector<bool>(o.schema.indexes.size(), false),
              std::vector<bool>(o.schema.indexes.size(), false)};
    return o.createTable() ? -1 : makeIndexes(o, none, false);
}

} // namespace

bool storeNamesField(const std::string& column, const std::string& field, StoreNameCase rule) {
    return rule == StoreNameCase::Exact ? column == field : plSameNoCase(column, field);
}

const StoreField* storeDesignField(const StoreSchema& schema, const std::string& column,
                                   StoreNameCase rule) {
    for (const StoreField& f : schema.fields)
        if (storeNamesField(column, f.name, rule)) return &f;
    return nullptr;
}

int storeOpenTable(StoreOpening& o, bool dry) {
    o.shared.assign(o.schema.indexes.size(), 0);
    o.counted.assign(o.schema.indexes.size(), false);
    std::vector<StoreColumn> columns;
    if (o.listColumns(columns)) return -1;
    if (columns.empty()) return dry ? 1 : createTable(o);
    if (checkColumns(o, columns)) return -1;
    if (int rc = o.settleOwnColumns(columns, dry)) return rc;
    if (int rc = addColumns(o, columns, dry)) return rc;
    return matchIndexes(o, dry);
}

// Record storage: the SQL of the look-ups, one skeleton for both stores over their dialects.
#include "store/store_impl.h"

#include <string>

namespace {

// A numbered dialect names the parameter, "$3" for 3. The other gives a bare "?", bound by its
// place in the text, so such parameters must be written in the order they are bound.
std::string placeholder(const StoreDialect& dialect, size_t number) {
    return dialect.numbered ? "$" + std::to_string(number) : "?";
}

// The columns of an order: the index's fields, then the row id.
std::string orderColumns(const StoreSchema& schema, const StoreDialect& dialect, int index,
                         const char* suffix) {
    // The suffix goes on each column because DESC in SQL covers only the one it follows: "A DESC,B
    // DESC" and then the row id, also DESC. Ending with the row id gives records of equal keys a
    // fixed place.
    std::string out;
    if (index >= 0)
        for (int f : schema.indexes[index].fields) out += dialect.columns[f] + suffix + ",";
    return out + dialect.row + suffix;
}

// A negative index means plain row id order, which has no key fields.
size_t keyCount(const StoreSchema& schema, int index) {
    return index >= 0 ? schema.indexes[index].fields.size() : 0;
}

// `nullable` is read by field position, so it needs an entry for every field of the index.
bool nullableOrder(const StoreSchema& schema, const std::vector<bool>* nullable, int index) {
    if (index < 0 || !nullable) return false;
    for (int f : schema.indexes[index].fields)
        if ((*nullable)[f]) return true;
    return false;
}

// The records after (before) the mark in an order whose columns may hold
// NULL, which sorts first and compares as nothing: column by column, the
// mark's values equal so far and this one greater (less). Each parameter is
// named by its number, as it is used more than once.
std::string nullableStep(const StoreSchema& schema, const StoreDialect& d, int index, bool after) {
    const std::vector<int>& fields = schema.indexes[index].fields;
    std::string out, same;
    // One round more than there are fields: the last compares the row id, which decides between
    // equal keys. After a mark in an index on A this gives ((A>?1 OR (?1 IS NULL AND A IS NOT
    // NULL))) OR (A IS ?1 AND (row>?2)), with "row" for the row id column.
    for (size_t k = 0; k <= fields.size(); ++k) {
        std::string p = (d.numbered ? "$" : "?") + std::to_string(k + 1);
        std::string c = k < fields.size() ? d.columns[fields[k]] : d.row;
        std::string step = c + (after ? ">" : "<") + p;
        if (k < fields.size())
            step += after ? " OR (" + p + " IS NULL AND " + c + " IS NOT NULL)"
                          : " OR (" + c + " IS NULL AND " + p + " IS NOT NULL)";
        out += (k ? " OR (" : "(") + same + "(" + step + "))";
        // IS, unlike =, holds between two NULLs; with = a mark whose key has a NULL would lose the
        // records that share it.
        same += c + " IS " + p + " AND ";
    }
    return out;
}

// The condition (empty for none) and the order (empty for none) of one
// look-up in the order of `index`; the number of parameters it takes into `used`.
void lookUpParts(const StoreSchema& schema, const StoreDialect& d, StoreLookup how, int index,
                 bool nullAware, std::string& where, std::string& order, size_t& used) {
    std::string asc = orderColumns(schema, d, index, "");
    std::string desc = orderColumns(schema, d, index, " DESC");
    size_t keys = keyCount(schema, index);
    used = 0;
    where.clear();
    order = asc;
    switch (how) {
    case StoreLookup::First: return;
    case StoreLookup::Last: order = desc; return;
    case StoreLookup::After:
    case StoreLookup::Before: {
        // The key values and the row id, compared as one row value: two key fields give
        // (A,B,row)>(?,?,?) and three parameters. Before sorts descending, so the nearest record
        // comes first and LIMIT keeps the right ones.
        used = keys + 1;
        bool after = how == StoreLookup::After;
        order = after ? asc : desc;
        where = nullAware ? nullableStep(schema, d, index, after)
                          : "(" + asc + ")" + (after ? ">" : "<") + "(" +
                                storePlaceholders(d, 1, used) + ")";
        return;
    }
    case StoreLookup::AtLeast: {
        used = keys;
        // With no key fields there is nothing to compare, so the look-up starts at the first
        // record.
        if (!keys) return;
        // Cuts the row id and its comma off the order: "A,B,row" becomes "A,B". Without the row
        // id, all records equal to the key are included.
        std::string cols = asc.substr(0, asc.size() - d.row.size() - 1);
        where = "(" + cols + ")>=(" + storePlaceholders(d, 1, keys) + ")";
        return;
    }
    case StoreLookup::ByRowId:
        used = 1;
        order.clear();
        where = d.row + "=" + placeholder(d, 1);
        return;
    }
}

// The text of one look-up in the order of `index`, without its LIMIT; the
// number of parameters it takes into `used`.
std::string lookUpText(const StoreSchema& schema, const StoreDialect& d, StoreLookup how, int index,
                       bool nullAware, size_t& used) {
    std::string where, order;
    lookUpParts(schema, d, how, index, nullAware, where, order, used);
    return d.head + (where.empty() ? "" : " WHERE " + where) +
           (order.empty() ? "" : " ORDER BY " + order);
}

} // namespace

std::string storePlaceholders(const StoreDialect& dialect, size_t from, size_t count) {
    std::string out;
    // From 2, three parameters give "$2,$3,$4" or "?,?,?"; a count of 0 gives an empty text.
    for (size_t k = 0; k < count; ++k) out += (k ? "," : "") + placeholder(dialect, from + k);
    return out;
}

// The position of a text in the list storeLookUpTexts builds for one order, so both must change
// together. A null-aware Before with limit 1 is 12+2+1=15. Positions from 12 on exist only if that
// list was built with `nullable`.
size_t storeLookUpText(StoreLookup how, int limit, bool nullAware) {
    if (nullAware && (how == StoreLookup::After || how == StoreLookup::Before))
        return 12 + (how == StoreLookup::Before ? 2 : 0) + (limit == 1 ? 1 : 0);
    return static_cast<size_t>(how) * 2 + (limit == 1 ? 1 : 0);
}

StoreLookUpTexts storeLookUpTexts(const StoreSchema& schema, const StoreDialect& dialect,
                                  const std::vector<bool>* nullable) {
    // Must follow the numeric values of StoreLookup, which storeLookUpText uses as positions.
    const StoreLookup all[] = {StoreLookup::First,  StoreLookup::Last,    StoreLookup::After,
                               StoreLookup::Before, StoreLookup::AtLeast, StoreLookup::ByRowId};
    // Entry 0 is the row id order and index i is at i+1.
    StoreLookUpTexts out(schema.indexes.size() + 1);
    for (size_t order = 0; order < out.size(); ++order) {
        int index = static_cast<int>(order) - 1;
        auto add = [&](StoreLookup how, bool nullAware) {
            size_t used = 0;
            std::string text = lookUpText(schema, dialect, how, index, nullAware, used);
            out[order].push_back(text + " LIMIT " + placeholder(dialect, used + 1));
            out[order].push_back(text + " LIMIT 1");
        };
        for (StoreLookup how : all) add(how, false);
        if (!nullable) continue;
        // An order without nullable fields gets the plain texts again, so that every order has the
        // same number of texts and positions stay valid.
        bool aware = nullableOrder(schema, nullable, index);
        add(StoreLookup::After, aware);
        add(StoreLookup::Before, aware);
    }
    return out;
}

// Fills `out` in the order the texts number their parameters: After on two fields with limit 20
// gives both key values, the row id, then 20. The entries point into `from.key`, so `from` must
// outlive their use.
void storeLookUpParams(const StoreSchema& schema, StoreLookup how, int index, const StoreMark& from,
                       int limit, std::vector<StoreParam>& out) {
    out.clear();
    bool withKey =
        how == StoreLookup::After || how == StoreLookup::Before || how == StoreLookup::AtLeast;
    if (withKey && index >= 0)
        for (size_t k = 0; k < from.key.size(); ++k)
            out.push_back({schema.indexes[index].fields[k], &from.key[k], 0});
    if (how == StoreLookup::After || how == StoreLookup::Before || how == StoreLookup::ByRowId)
        out.push_back({-1, nullptr, from.rowId});
    // The texts for limit 1 have it written in and take no parameter for it.
    if (limit != 1) out.push_back({-1, nullptr, limit});
}

std::string storeFilteredLookUpText(const StoreSchema& schema, const StoreDialect& dialect,
                                    const std::vector<bool>* nullable, StoreLookup how, int index,
                                    bool nullAware, const StoreFilter& filter,
                                    std::vector<StoreFilterParam>& constants) {
    std::string where, order;
    size_t used = 0;
    nullAware = nullAware && nullableOrder(schema, nullable, index);
    lookUpParts(schema, dialect, how, index, nullAware, where, order, used);
    constants.clear();
    // The filter's constants are numbered after the look-up's own parameters, and the limit after
    // both: with two used and two constants, the limit is 5. It can be numbered only once
    // `constants` is filled.
    std::string kept = storeFilterCondition(schema, dialect, filter, used + 1, constants);
    std::string limit =
        (dialect.numbered ? "$" : "?") + std::to_string(used + constants.size() + 1);
    std::string orderBy = order.empty() ? "" : " ORDER BY " + order;
    // The look-up's condition may be a chain of ORs; without its parentheses the AND would tie the
    // filter to the last branch only.
    return dialect.head + " WHERE " + (where.empty() ? "" : "(" + where + ") AND ") + kept +
           orderBy + " LIMIT " + limit;
}

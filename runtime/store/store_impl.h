// Record storage: what the SQLite and PostgreSQL stores share (not for use above the store).
#pragma once

#include "runtime/store/store.h"

#include <string>

// Position of a store: before the first record, on a record, between two
// records (where a deleted one was), or after the last.
enum class StorePlace { Before, On, Gap, After };

// The key of the position in the current order: the index's field values,
// then the row id that breaks ties (insertion order).
struct StoreMark {
    StorePlace place = StorePlace::Before;
    StoreRow key;
    long long rowId = 0;
};

// Type class of a field: number (i, u, d) or text (s).
bool storeIsText(const StoreField &field);

// Smallest and largest value a number field of this type and size holds.
void storeNumberRange(const StoreField &field, long long &low, long long &high);

// 0 when every value of `row` fits its field, else kStoreTooLarge with
// `error` naming the field. A row of the wrong length is kStoreError.
int storeCheckRow(const StoreSchema &schema, const StoreRow &row, std::string &error);

// The values of the current index's fields, in key order, taken from `row`.
StoreRow storeKeyOf(const StoreSchema &schema, int index, const StoreRow &row);

// True when two names are the same without regard to ASCII case.
bool storeSameName(const std::string &a, const std::string &b);

// "data file NAME: " + text, the shape of every store message.
std::string storeMessage(const StoreSchema &schema, const std::string &text);

// The SQLite store: the database `designPath`.DB beside the design.
std::unique_ptr<Store> storeOpenSqlite(const std::string &designPath, const StoreSchema &schema,
                                       std::string &error);

// The PostgreSQL store over the connection string `conninfo`; `shown` is
// the same without its password, for messages.
std::unique_ptr<Store> storeOpenPg(const std::string &conninfo, const std::string &shown,
                                   const StoreSchema &schema, std::string &error);

// A connection string or URI with any password removed, for messages.
std::string storeHidePassword(const std::string &conninfo);

// Test support: an in-memory record store behind the store interface, for the library's tests:
// the stores' own position logic over look-ups and writes in a vector.
#pragma once

#include "store/store.h"

#include <map>
#include <string>
#include <vector>

// One data file's records: row id, version (bumped by every write), values.
struct FakeRecord {
    long id;
    int version;
    StoreRow row;
};

struct FakeTable {
    StoreSchema schema;
    std::vector<FakeRecord> records;
    long nextId = 1;
    int opens = 0;
    int pages = 0;    // calls of Store::page
    long listed = 0;  // records those calls gave
    long lookUps = 0; // look-ups of records, each one query of a real store
};

// Every data file opened in this process, by design path.
std::map<std::string, FakeTable>& fakeTables();
// The next call of a store on its database (a look-up, a write or a step of
// a transaction) fails with `code` and the message `text`.
void fakeFailNext(int code, const std::string& text);
// What storeConfigure was last given (null as "(null)").
const std::string& fakeConfigured();

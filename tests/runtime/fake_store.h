// Test support: an in-memory record store behind the store interface, for the library's tests.
#pragma once

#include "runtime/store/store.h"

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
    int pages = 0;   // calls of Store::page
    long listed = 0; // records those calls gave
};

// Every data file opened in this process, by design path.
std::map<std::string, FakeTable>& fakeTables();
// The next store operation fails with `code` and the message `text`.
void fakeFailNext(int code, const std::string& text);
// What storeConfigure was last given (null as "(null)").
const std::string& fakeConfigured();

// zkdata's commands: the parsed command line and what the commands share.
#pragma once

#include "datatool/datatool.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct DataArgs {
    std::string command;
    std::vector<std::string> positional; // NAME first
    std::string format, index, output;
    bool dryRun = false, append = false, replace = false;
    // Called after each record that export, check or copy has read (tests
    // make other programs' changes there); may be empty.
    std::function<void(long long number)> afterRecord;
};

// Loads the design of args.positional[0] and opens its data file in the
// store chosen by `database` (null or empty: SQLite). 0, or -1 after the message.
int dataOpen(const DataArgs& args, const char* database, DataDesign& design,
             std::unique_ptr<Store>& store);

// The same for a command that only reads: a data file that does not exist
// yet is not made, and `store` stays null (a data file of no records).
int dataOpenToRead(const DataArgs& args, const char* database, DataDesign& design,
                   std::unique_ptr<Store>& store);

// Writes one message line on the standard error stream.
void dataTell(const std::string& text);

// Every record of a store (null: none) in the order of `index` (-1:
// insertion order), as they all were when the first was read (one read
// transaction), each given to `take` with its number from 1, then to
// args.afterRecord; 0, or -1 after the message of a failed read or of a
// `take` that returned -1.
using DataTake = std::function<int(const StoreRow& row, long long number)>;
int dataEachRecord(const DataArgs& args, Store* store, int index, const DataTake& take);

// --- The rules of a design, kept by import, copy and check (data_rules.cpp) ---

class Design;
// Takes the rules of the loaded design `d` into `design` after checking them
// as the programs do; 0, or -1 with `error` set (one line for each fault).
int dataReadRules(Design& d, DataDesign& design, std::string& error);

// A rule a record breaks: "FIELD: why", and the data file it refers to and
// that has no such record (another data file than its own), else empty.
struct DataFault {
    std::string text;
    std::string lacking;
};

// What the rules of a design look records up in: the data file itself and
// the data files it refers to, each only read (one that does not exist has
// no records), and the keys of its unique indexes taken so far.
struct DataRules {
    const DataDesign* design = nullptr;
    Store* own = nullptr;                       // the data file itself; null: none
    std::unique_ptr<Store> ownOpened;           // `own`, when opened for the rules
    std::vector<DataDesign> referred;           // of each reference: the design it names
    std::vector<std::unique_ptr<Store>> others; // its data file; null: none, or its own
    std::vector<int> referredIndex;             // the position of its index there
    std::vector<std::unordered_map<std::string, long>> seen; // of each unique index: key, line
    std::vector<std::unordered_set<std::string>> found;      // of each reference: the keys found
    bool ownEmpty = false; // `own` held no record when the run began: nothing to look up there
    std::string earlier = "line"; // what the numbers of records taken before are, for messages
    bool replace = false;         // a record of the first unique key is replaced, not refused
    bool checkStored = false;     // the records checked are in `own` already (check)
};

// Gets `rules` ready for records of `design` going into (or, checkStored,
// read from) `own`, or when `own` is null into its data file in the
// configured store, opened here to read. 0, or -1 after the message.
int dataRulesOpen(const DataDesign& design, Store* own, DataRules& rules);

// The rules `row` (its line or number `line`) breaks, appended to `faults`;
// `replaced` tells whether it would replace a stored record. The keys of the
// row's unique indexes are kept for the rows after it. 0, or -1 with
// `error` set when a store failed.
int dataRulesCheck(DataRules& rules, const StoreRow& row, long line, std::vector<DataFault>& faults,
                   bool& replaced, std::string& error);

// Writes `row` over the stored record of its first unique key (inserts it
// when that record is gone); the store's result.
int dataReplace(Store& store, const DataDesign& design, const StoreRow& row);

// True for a store's refusal of a row that is the row's fault (a bad row),
// not the store's (which stops the run).
bool dataRowRefused(int rc);

int dataImport(const DataArgs& args);
int dataCopy(const DataArgs& args);

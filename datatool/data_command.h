// zkdata's commands: the parsed command line and what the commands share.
#pragma once

#include "datatool/datatool.h"

#include <functional>
#include <string>
#include <vector>

struct DataArgs {
    std::string command;
    std::vector<std::string> positional; // NAME first
    std::string format, index, output;
    bool dryRun = false, append = false;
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

int dataImport(const DataArgs& args);
int dataCopy(const DataArgs& args);

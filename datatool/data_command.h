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
};

// Loads the design of args.positional[0] and opens its data file in the
// store chosen by `database` (null or empty: SQLite). 0, or -1 after the message.
int dataOpen(const DataArgs& args, const char* database, DataDesign& design,
             std::unique_ptr<Store>& store);

// Writes one message line on the standard error stream.
void dataTell(const std::string& text);

// Every record of a store in the order of `index` (-1: insertion order),
// each given to `take` with its number from 1; 0, or -1 after the message of
// a failed read or of a `take` that returned -1.
int dataEachRecord(Store& store, int index,
                   const std::function<int(const StoreRow& row, long long number)>& take);

int dataImport(const DataArgs& args);
int dataCopy(const DataArgs& args);

// zkdata: the command line, and the commands export and check.
#include "datatool/data_command.h"

#include "formats/design.h"
#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The bytes of text gathered before a write. The test comes after a whole record is added, so a
// batch may run past this by part of a record.
constexpr size_t kFlushAt = 1 << 16;

void writeUsage(FILE* to) {
    std::fputs("zkdata - ZKT Data Tool Version: 01.00 (Release)\n"
               "Usage: zkdata export dfile [--format csv|json] [--index INDEX] [-o FILE]\n"
               "       zkdata import dfile FILE|- [--format csv|json] [--dry-run] [--replace]\n"
               "       zkdata copy dfile sqlite|CONNECTION [--append]\n"
               "       zkdata check dfile\n\n"
               "Part of the ZKT system for C. For more details, please "
               "read the README\n"
               "that comes with the ZKT tool set.\n",
               to);
}

// Takes the option at argv[i] (and its value); false for one zkdata does not know.
bool takeOption(int argc, char** argv, int& i, DataArgs& args) {
    const char* a = argv[i];
    std::string* value = std::strcmp(a, "--format") == 0  ? &args.format
                         : std::strcmp(a, "--index") == 0 ? &args.index
                         : std::strcmp(a, "-o") == 0      ? &args.output
                                                          : nullptr;
    if (value) {
        // An empty value is refused like a missing one, so an empty string in DataArgs means that
        // the option was not given; fitsCommand relies on this. The next argument is taken as the
        // value even when it starts with a dash.
        if (i + 1 >= argc || !*argv[i + 1]) return false;
        *value = argv[++i];
        return true;
    }
    // Each of these sets the flag and returns the value assigned, which is true.
    if (std::strcmp(a, "--dry-run") == 0) return args.dryRun = true;
    if (std::strcmp(a, "--append") == 0) return args.append = true;
    if (std::strcmp(a, "--replace") == 0) return args.replace = true;
    return false;
}

// True when the options and the number of arguments fit the command.
bool fitsCommand(const DataArgs& a) {
    size_t n = a.positional.size();
    // --index and -o belong to export alone; either one makes the other commands fail below.
    bool exportOnly = !a.index.empty() || !a.output.empty();
    bool formatOk = a.format.empty() || a.format == "csv" || a.format == "json";
    if (a.command == "export") return n == 1 && formatOk && !a.dryRun && !a.append && !a.replace;
    if (exportOnly || (a.append && a.command != "copy") || (a.replace && a.command != "import"))
        return false;
    if (a.command == "import") return n == 2 && formatOk;
    // Import has returned by now, so what is left is copy, check or an unknown command. An unknown
    // one falls through to the last line and is refused there.
    if (!a.format.empty() || a.dryRun) return false;
    if (a.command == "copy") return n == 2;
    return a.command == "check" && n == 1;
}

int parseArgs(int argc, char** argv, DataArgs& args) {
    if (argc < 2) return -1;
    args.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        // A lone dash is a positional argument, as in "import dfile -". Options may stand before,
        // between or after the positional ones.
        bool option = argv[i][0] == '-' && argv[i][1] != 0;
        if (option && !takeOption(argc, argv, i, args)) return -1;
        if (!option) args.positional.push_back(argv[i]);
    }
    // fitsCommand has to come first: it accepts no command without at least one positional
    // argument, which makes positional[0] valid here.
    if (!fitsCommand(args) || !designArgumentFits(args.positional[0])) return -1;
    return 0;
}

// The index `name` of the design (without regard to case), the first
// index when none is named, or -1 for insertion order; -2 when no index is so named.
int chooseIndex(const DataDesign& design, const std::string& name) {
    const std::vector<StoreIndex>& indexes = design.schema.indexes;
    // -1 is a valid choice, the insertion order, so a name that is not found needs the separate
    // -2.
    if (name.empty()) return indexes.empty() ? -1 : 0;
    for (size_t x = 0; x < indexes.size(); ++x)
        if (plSameNoCase(indexes[x].name, name)) return static_cast<int>(x);
    return -2;
}

constexpr int kReadFailed = -2; // writeAll: a read failed, and its message is out

// Writes the export on `out`: 0, kReadFailed, or -1 for a failed write with
// errno as the write left it.
int writeAll(const DataArgs& args, const DataDesign& design, Store* store, int index,
             DataFormat format, FILE* out) {
    std::string text;
    if (format == DataFormat::Csv) dataCsvHeader(design, text);
    int writeErrno = 0;
    // Keeps errno at the moment of the failed write, before the text is cleared and the store is
    // rolled back. The text is cleared in either case.
    auto flush = [&text, &writeErrno, out]() {
        bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        if (!ok) writeErrno = errno;
        text.clear();
        return ok ? 0 : -1;
    };
    // dataEachRecord returns -1 both for a failed read and for a callback that gave up; this tells
    // the two apart, since only the first has had its message.
    bool writeFailed = false;
    int read = dataEachRecord(args, store, index, [&](const StoreRow& row, long long) {
        if (format == DataFormat::Csv)
            dataCsvRecord(design, row, text);
        else
            dataJsonRecord(design, row, text);
        if (text.size() < kFlushAt || flush() == 0) return 0;
        writeFailed = true;
        return -1;
    });
    // After a failed read the text still gathered is not written.
    if (read != 0 && !writeFailed) return kReadFailed;
    // Writes the last partial batch, then empties the stream's own buffer, so that a full disk
    // shows here and not after success was reported. When only fflush fails, writeErrno is 0 and
    // errno stays as fflush set it.
    if (!writeFailed && flush() == 0 && std::fflush(out) == 0) return 0;
    if (writeErrno) errno = writeErrno; // the store's rollback may have set it since
    return -1;
}

bool endsWithNoCase(const std::string& name, const char* ext) {
    std::string e = ext;
    // The name must be longer than the extension: "a.db" matches ".DB", a file named just ".DB"
    // does not.
    return name.size() > e.size() && plSameNoCase(name.substr(name.size() - e.size()), e);
}

// True when an export at `output` would write over a data file, or a design,
// rules or screen file: by the name given, by the name a link leads to, or
// as the very data file of the design under another name.
bool protectedOutput(const DataDesign& design, const std::string& output,
                     const std::string& target) {
    for (const std::string& name : {plLastComponent(output), plLastComponent(target)})
        for (const char* ext : {".DB", ".ZKD", ".ZKV", ".ZKR", ".SCR"})
            if (endsWithNoCase(name, ext)) return true;
    return plSameFileAt(target, plHostPath(design.path + ".DB"));
}

std::string withReason(const std::string& text, int error) {
    // An error of 0 means that no reason is known, and the text then stands alone.
    return error ? text + ": " + plErrorText(error) : text;
}

// Returns the exit code, 0 or 1. The callback may fail for two reasons, but plWriteOutput is told
// only of a failure, so `told` carries out whether the message has been given already.
int exportToFile(const DataArgs& args, const DataDesign& design,
                 const std::function<int(FILE*)>& write) {
    std::string target = plOutputPath(args.output);
    if (protectedOutput(design, args.output, target)) {
        dataTell("zkdata writes no export over " + args.output +
                 ": it is a data file, a design, rules or screen file");
        return 1;
    }
    bool told = false;
    int error = 0;
    PlSaveResult saved = plWriteOutput(
        target,
        [&](FILE* out) {
            int rc = write(out);
            told = rc == kReadFailed;
            return rc == 0 ? 0 : -1;
        },
        error);
    if (saved == PL_SAVED) return 0;
    // A failed read was reported by dataEachRecord; a second message would blame the output file
    // for it.
    if (!told)
        dataTell(withReason(
            (saved == PL_SAVE_CANT_CREATE ? "Error creating file " : "Error writing file ") +
                args.output,
            error));
    return 1;
}

int exportRecords(const DataArgs& args) {
    DataFormat format = DataFormat::Csv;
    dataFormatOf(args.format, args.output, format);
    DataDesign design;
    std::unique_ptr<Store> store;
    if (dataOpenToRead(args, std::getenv("ZKT_DATABASE"), design, store) != 0) return 1;
    int index = chooseIndex(design, args.index);
    if (index == -2) {
        dataTell("There is no index " + dataShown(args.index) + " in " + design.path);
        return 1;
    }
    // The store is null when the data file does not exist. The export then succeeds with no
    // records: a CSV header alone, or nothing for JSON.
    auto write = [&](FILE* out) { return writeAll(args, design, store.get(), index, format, out); };
    if (!args.output.empty()) return exportToFile(args, design, write);
    // Cleared so that a failed write that sets no errno is not reported with the reason of some
    // earlier call.
    errno = 0;
    int rc = write(stdout);
    // Only -1 needs a message here; for kReadFailed it is out already, and both end with exit code
    // 1.
    if (rc == -1) dataTell(withReason("Error writing the standard output", errno));
    return rc == 0 ? 0 : 1;
}

// The key of a record for check's report: the first index's fields, or its number.
std::string recordKey(const DataDesign& design, const StoreRow& row, long long number) {
    // Without an index the third record is "record 3"; with a first index on two fields it is both
    // as NAME=value, joined by a comma.
    if (design.schema.indexes.empty()) return "record " + std::to_string(number);
    std::string key;
    for (int f : design.schema.indexes[0].fields)
        key += (key.empty() ? "" : ", ") + design.schema.fields[f].name + "=" +
               dataShown(dataValueText(design, f, row[f]));
    return "record " + key;
}

// What check has found so far.
struct Findings {
    // A reference, so the design must outlive the findings. `values` counts the values that do not
    // fit, `records` the records holding at least one, `broken` those that break a rule; one
    // record can count in both of the last two. `total` is the number of the last record taken.
    const DataDesign& design;
    DataRules rules;
    long long values = 0, records = 0, broken = 0, total = 0;
    DataProgress progress{"checking"};

    // Reports each rule a record breaks; -1 after the message of a failed look-up.
    int keepsRules(const StoreRow& row, long long number) {
        std::vector<DataFault> faults;
        std::string error;
        bool replaced = false;
        if (dataRulesCheck(rules, row, number, faults, replaced, error) != 0) {
            progress.finish();
            dataTell(error);
            return -1;
        }
        // The progress display is ended before a report line is printed, here and in take.
        if (!faults.empty()) progress.finish();
        for (const DataFault& fault : faults)
            std::printf("%s %s: %s\n", design.schema.table.c_str(),
                        recordKey(design, row, number).c_str(), fault.text.c_str());
        // Adds one for the record however many faults it has.
        broken += !faults.empty();
        return 0;
    }

    // Reports each value of a record that does not fit its field.
    int take(const StoreRow& row, long long number) {
        bool bad = false;
        for (size_t k = 0; k < row.size(); ++k) {
            // An empty answer means that the value fits; the loop goes on after a bad one, so that
            // every bad value of the record is reported.
            std::string why = dataCheckValue(design, k, row[k]);
            if (why.empty()) continue;
            progress.finish();
            std::printf("%s %s: %s: %s\n", design.schema.table.c_str(),
                        recordKey(design, row, number).c_str(),
                        design.schema.fields[k].name.c_str(), why.c_str());
            ++values;
            bad = true;
        }
        records += bad;
        total = number;
        progress.tick(number);
        // The rules are checked even for a record with bad values, because the check also keeps
        // its unique keys for comparison with later records. A failed look-up returns -1 and ends
        // the run.
        return keepsRules(row, number);
    }
};

// The summary of check: the values, then the rules (of a design that has any).
void summarize(const Findings& found) {
    const char* table = found.design.schema.table.c_str();
    std::string rules;
    // A design without unique indexes and references gets no words on rules. With some, and two
    // records at fault, the line ends in ", 2 records break its rules".
    if (!found.design.uniques.empty() || !found.design.refers.empty())
        rules = found.broken == 0
                    ? ", every record keeps its rules"
                    : ", " + std::to_string(found.broken) + " records break its rules";
    if (found.values == 0)
        std::printf("checked %lld records of %s: every value fits the design%s\n", found.total,
                    table, rules.c_str());
    else
        std::printf("checked %lld records of %s: %lld values in %lld records do not fit the "
                    "design%s\n",
                    found.total, table, found.values, found.records, rules.c_str());
}

int checkRecords(const DataArgs& args) {
    DataDesign design;
    std::unique_ptr<Store> store;
    if (dataOpenToRead(args, std::getenv("ZKT_DATABASE"), design, store) != 0) return 1;
    Findings found{design, {}};
    // Has to be set before dataRulesOpen, since it tells the rules that the records to come are in
    // the store already and not on their way into it.
    found.rules.checkStored = true;
    if (dataRulesOpen(design, store.get(), found.rules) != 0) return 1;
    int read = dataEachRecord(
        args, store.get(), design.schema.indexes.empty() ? -1 : 0,
        [&found](const StoreRow& row, long long number) { return found.take(row, number); });
    found.progress.finish();
    // A run cut short prints no summary, because its counts would cover only part of the records.
    if (read != 0) return 1;
    summarize(found);
    // Findings give exit code 1 just as failures do, so a caller can test the result without
    // reading the report.
    return found.values == 0 && found.broken == 0 ? 0 : 1;
}

} // namespace

void dataTell(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

int dataOpen(const DataArgs& args, const char* database, DataDesign& design,
             std::unique_ptr<Store>& store) {
    std::string error;
    // The first step to fail stops the chain, so `error` holds its message. The store is
    // configured before it is opened, as storeOpen is not given the database.
    if (dataLoadDesign(args.positional[0], design, error) != 0 ||
        storeConfigure(database, error) != 0) {
        dataTell(error);
        return -1;
    }
    store = storeOpen(design.path, design.schema, error);
    if (!store) dataTell(error);
    return store ? 0 : -1;
}

int dataOpenToRead(const DataArgs& args, const char* database, DataDesign& design,
                   std::unique_ptr<Store>& store) {
    // There are three outcomes: a store, no store with `absent` set (no data file yet, which is
    // success), and no store without it, which is a failure with its message in `error`.
    std::string error;
    bool absent = false;
    // An export only reads the records, and takes them out also when the rules are wrong.
    if (dataLoadDesign(args.positional[0], design, error, args.command != "export") == 0 &&
        storeConfigure(database, error) == 0)
        store = storeOpenExisting(design.path, design.schema, absent, error);
    if (!store && !absent) dataTell(error);
    return store || absent ? 0 : -1;
}

int dataEachRecord(const DataArgs& args, Store* store, int index, const DataTake& take) {
    // No data file counts as no records, so the callers need no case of their own for a null
    // store.
    if (!store) return 0;
    // The index is chosen before the read transaction begins; a failure of either is told and
    // nothing has to be rolled back.
    if (store->useIndex(index) != kStoreOk || store->beginRead() != kStoreOk) {
        dataTell(store->lastError());
        return -1;
    }
    StoreRow row;
    long long number = 0;
    int rc;
    while ((rc = store->next(row)) == kStoreOk) {
        // `take` gives its own message when it fails, so only the transaction is ended here.
        if (take(row, ++number) != 0) {
            store->rollback();
            return -1;
        }
        // Runs inside the open read transaction, after the record was taken, so a change made here
        // must not show in the records still to come.
        if (args.afterRecord) args.afterRecord(number);
    }
    // Running out of records is the normal end of the loop. Any other code, or a failed commit,
    // goes on to the error path.
    if (rc == kStoreNoSuchRecord && store->commit() == kStoreOk) return 0;
    // The message is fetched before the rollback, while it is still that of the failure.
    dataTell(store->lastError());
    store->rollback();
    return -1;
}

int dataRun(int argc, char** argv, const std::function<void(long long number)>& afterRecord) {
    // Help is recognised only as the sole argument and goes to standard output with exit code 0.
    // Together with other arguments it is an unknown option or command, which gives the usage on
    // standard error and 1.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        writeUsage(stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    DataArgs args;
    if (parseArgs(argc, argv, args) != 0) {
        writeUsage(stderr);
        return 1;
    }
    args.afterRecord = afterRecord;
    plIgnoreFileSizeLimit(); // a write past the limit fails and is told
    if (args.command == "export") return exportRecords(args);
    if (args.command == "import") return dataImport(args);
    if (args.command == "copy") return dataCopy(args);
    // parseArgs lets only four commands through, so what remains here is check.
    return checkRecords(args);
}

// zkdata: the records of a data file out and in as CSV or JSON lines, copied between stores,
// checked.
#pragma once

#include "store/store.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// --- The design as the data tool sees it (data_values.cpp) -------------------

struct FieldKind;

// A reference of the design's rules: fields that hold the key of a record of
// another data file (or of this one) by its unique index.
struct DataRefer {
    std::vector<int> fields; // the referencing fields, in key order
    std::string base;        // the referenced design's path
    std::string index;       // the name of its unique index
    bool self = false;       // the design refers to itself
};

struct DataDesign {
    std::string path;        // the design path as given (a DOS name without extension)
    StoreSchema schema;      // table, fields and indexes as the run-time library opens them
    std::vector<int> places; // decimal places of each field (0 for none)
    std::vector<char> cases; // the case each field's input forces: 'u', 'l' or 0
    std::vector<const FieldKind*> kinds; // of each field; null for a type and size of none
    std::vector<int> uniques;            // the indexes its rules declare unique, in rules order
    std::vector<DataRefer> refers;       // its references, in rules order
};

// Reads the design `path` and, unless `withRules` is false, its rules
// (checked as the programs check them); 0, or -1 with `error` set (one line
// for each fault of the rules).
int dataLoadDesign(const std::string& path, DataDesign& design, std::string& error,
                   bool withRules = true);

// The text of a stored value: numbers with their decimal places written
// out, dates YYYY-MM-DD (empty for no date), texts as stored. A number the
// store could not read as one comes back as its stored text.
std::string dataValueText(const DataDesign& design, size_t field, const StoreValue& value);

// Reads the text of a value for field `field`, checked as a user's typing is
// checked: size, range, decimal places, real dates, strict UTF-8 of
// characters of code page 437 without control characters; a text in the
// case its field forces (as the input makes it). 0, or -1 with `why` set.
int dataParseValue(const DataDesign& design, size_t field, const std::string& text,
                   StoreValue& value, std::string& why);

// Empty when a stored value fits its field, else why it does not (a text not
// in its field's forced case does not).
std::string dataCheckValue(const DataDesign& design, size_t field, const StoreValue& value);

// A value or name as messages show it: control characters and bytes that
// are not UTF-8 as \xHH, cut after 40 characters with "...".
std::string dataShown(const std::string& text);

// The field of a column name (matched without regard to case), or -1.
int dataFieldOf(const DataDesign& design, const std::string& name);

// --- Formats (data_csv.cpp, data_json.cpp) -----------------------------------

enum class DataFormat { Csv, Json };

// The format of `option` ("csv" or "json"), else of the file's extension
// (.csv, .json, .jsonl), else CSV. -1 for an option of another name.
int dataFormatOf(const std::string& option, const std::string& file, DataFormat& format);

// One line of output for a record (with its line end), appended to `out`.
void dataCsvHeader(const DataDesign& design, std::string& out);
void dataCsvRecord(const DataDesign& design, const StoreRow& row, std::string& out);
void dataJsonRecord(const DataDesign& design, const StoreRow& row, std::string& out);

// One value of a record as read: its text and what kind of value it was
// written as (JSON tells numbers from texts; CSV has only texts).
enum class DataCellKind { Text, Number, Other };
struct DataCell {
    int column = 0; // position in the record's column names
    std::string text;
    DataCellKind kind = DataCellKind::Text;
};

// A record as read: the line it starts on, the names of its columns (CSV:
// the header's, the same for every record) and its values.
struct DataRecord {
    long line = 0;
    std::vector<std::string> names;
    std::vector<DataCell> cells;
};

// Reads records from a buffer that is filled from a stream as it goes.
class DataReader {
public:
    virtual ~DataReader() = default;
    // 1 with a record, 0 at the end, -1 with `why` set for a record that
    // cannot be read (its line in `record.line`); after a -1 that `fatal`
    // marks, nothing more can be read.
    virtual int next(DataRecord& record, std::string& why, bool& fatal) = 0;
    // Bytes taken from the stream so far.
    virtual long long consumed() const = 0;
    // The column names a header row gave (CSV), also when no record follows.
    virtual std::vector<std::string> columns() const { return {}; }
};
std::unique_ptr<DataReader> dataCsvReader(FILE* in);
std::unique_ptr<DataReader> dataJsonReader(FILE* in);

// --- Progress on a terminal (data_progress.cpp) ------------------------------

// One line on the standard error stream while a long run goes on, only when
// that stream is a terminal and only after about a second; redrawn a few
// times a second, cleared by finish.
class DataProgress {
public:
    explicit DataProgress(const char* what);
    ~DataProgress() { finish(); }
    // `done` records so far; `part` of `whole` (bytes, say) when the total is
    // known, else whole 0.
    void tick(long long done, long long part = 0, long long whole = 0);
    void finish();

private:
    void draw(long long done, long long part, long long whole, double seconds);
    const char* what_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_, last_;
    size_t shown_ = 0; // characters of the line on the screen
};

// --- The program (data_commands.cpp) -----------------------------------------

// Runs zkdata with its arguments; the exit status. `afterRecord`, when set,
// is called after each record that export, check or copy has read.
int dataRun(int argc, char** argv, const std::function<void(long long number)>& afterRecord = {});

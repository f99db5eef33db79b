// Reports: a report file (NAME.RPT) read and checked, its records streamed in index order
// through the range and the filter, grouped and totalled, written as text, CSV or a web page,
// or shown in a viewer.
#pragma once

#include "formats/design.h"
#include "store/store.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// --- The design a report reads (report_design.cpp) --------------------------

struct ReportField {
    std::string name;
    std::string title; // UTF-8; the name when the design gives none
    const FieldKind* kind = nullptr;
    int size = 0;
    int places = 0;
    char caseMode = 0; // 'u' or 'l': the field's texts are typed in that case
};

struct ReportDesign {
    std::string path;   // the design path (a DOS name without extension)
    std::string name;   // its last component, upper case, for messages
    StoreSchema schema; // as the run-time library opens it
    std::vector<ReportField> fields;
};

// Reads the design `path`; 0, or -1 with `error` set.
int reportLoadDesign(const std::string& path, ReportDesign& design, std::string& error);
// The field called `name` (without regard to case), or -1.
int reportFieldOf(const ReportDesign& design, const std::string& name);
bool reportIsText(const ReportField& field);
bool reportIsDate(const ReportField& field);
// A value as written out: numbers with their decimal places, dates YYYY-MM-DD
// (empty for no date), texts as stored (UTF-8); a value stored as none is empty.
std::string reportValueText(const ReportField& field, const StoreValue& value);
// Reads a constant typed for a field as it would be typed on a screen: a
// number, a date, a text (in upper or lower case when the field forces one);
// 0, or -1 with `why` set.
int reportParseValue(const ReportField& field, const std::string& text, StoreValue& value,
                     std::string& why);
// Below 0, 0 or above 0 as a is before, equal to or after b in the stores' order.
int reportCompare(const ReportField& field, const StoreValue& a, const StoreValue& b);

// --- The report file (report_file.cpp, report_where.cpp) --------------------

using ReportOp = StoreCompare; // = <> < <= > >= starts

// The filter: a comparison of a field with a constant, or `and` / `or` of
// parts; the store's filter itself, so that the database can apply it.
using ReportCondition = StoreFilter;

struct ReportColumn {
    int field = -1;      // in the row as the writers see it (see ReportDefinition::referred)
    std::string heading; // UTF-8
    int width = 0;       // in characters
    bool right = false;  // numbers are right-aligned
};

enum class ReportTotalKind { Count, Sum, Min, Max, Avg };
struct ReportTotal {
    ReportTotalKind kind = ReportTotalKind::Count;
    int field = -1; // -1 for count
};

constexpr int kReportMaxGroups = 3;

// A design the report's design refers to by one of its refer rules, read by
// the key of its unique index.
struct ReportRefer {
    int link = -1; // the reference: a position in the report design's schema.refers
    ReportDesign design;
    int index = -1; // the index of design whose key the reference holds
};
// A field of a referred design in a column (DESIGN.FIELD): its value is put in
// the row after the design's own fields, in the order of `referred`.
struct ReportReferred {
    int refer = -1;    // a position in ReportDefinition::refers
    int field = -1;    // the field of that design
    ReportField shown; // the field as the columns show it, named DESIGN.FIELD
};

struct ReportDefinition {
    std::string file;  // the report file as named in messages (NAME.RPT)
    std::string title; // UTF-8
    ReportDesign design;
    int index = -1; // -1: insertion order
    bool hasLow = false, hasHigh = false;
    StoreValue low, high; // of the index's first field
    bool hasWhere = false;
    ReportCondition where;
    std::vector<ReportColumn> columns;
    std::vector<ReportRefer> refers;
    std::vector<ReportReferred> referred;
    std::vector<int> groups; // fields, outermost first
    std::vector<ReportTotal> totals;
    int pageLines = 0; // 0: no pages
};

// The path of the report file of a name given on the command line: NAME.RPT
// (an extension given is replaced).
std::string reportFilePath(const std::string& name);
// Reads and checks the report file `path`; 0, or -1 with `errors` holding
// one message line for each mistake ("NAME.RPT:5: AUTHR: BOOKS has no such field").
int reportRead(const std::string& path, ReportDefinition& report, std::vector<std::string>& errors);
// The same for a report file's text already read.
int reportParse(const std::string& file, const std::string& text, ReportDefinition& report,
                std::vector<std::string>& errors);
// True when a record passes the filter.
bool reportMatches(const ReportDefinition& report, const ReportCondition& condition,
                   const StoreRow& row);
// The field of a column: one of the design's, or one of `referred` past them.
const ReportField& reportColumnField(const ReportDefinition& report, int field);
// The heading of a field in totals and group headings: its column's heading
// when it is a column, else its title.
std::string reportFieldHeading(const ReportDefinition& report, int field);

// --- Running a report (report_run.cpp) --------------------------------------

// The running totals of a group or of the whole report.
struct ReportTotals {
    long long count = 0;
    struct Item {
        long long sum = 0, min = 0, max = 0, values = 0;
    };
    std::vector<Item> items; // one for each of the report's totals
};
// The texts of a group's totals: "count 3, sum Price 45.00, max Year 1999".
std::string reportTotalsText(const ReportDefinition& report, const ReportTotals& totals);

// Where the records of a report go, in index order. Each returns 0, or -1
// when writing failed.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual int begin() = 0;
    // A group of level `level` (0 outermost) begins with `row`.
    virtual int groupStart(int level, const StoreRow& row) = 0;
    virtual int record(const StoreRow& row) = 0;
    // The group of level `level` ends; `first` is its first record.
    virtual int groupEnd(int level, const StoreRow& first, const ReportTotals& totals) = 0;
    virtual int end(const ReportTotals& grand) = 0;
};

// Told the number of records read so far, every few records.
using ReportProgress = std::function<void(long long read)>;

// Streams the records of the report from `store` (opened on its design; null
// for a data file never made, which has none) to `writer` (each row with the
// values of the referred fields after its own: a referred record is looked up
// in its data file, opened for the run if it was ever made; an empty or
// dangling reference gives empty values), in pages of the report's index from
// the start of its range to its end, so that memory does not grow with the
// records. 0; a kStore code with `error` set when reading failed; -1 with
// `error` empty when the writer failed.
int reportRun(const ReportDefinition& report, Store* store, ReportWriter& writer,
              std::string& error, const ReportProgress& progress = nullptr);

// --- Writers (report_text.cpp, report_csv.cpp, report_html.cpp) -------------

// The date of the page headings, YYYY-MM-DD: ZKT_REPORT_DATE when set, else today.
std::string reportToday();
// The paginated text (pageLines of the report; `pageLines` -1 for no pages
// whatever it says), in UTF-8. Writes to `out` as it goes.
std::unique_ptr<ReportWriter> reportTextWriter(const ReportDefinition& report, FILE* out,
                                               const std::string& date, int pageLines);
// One row per record with a header of the column names, RFC 4180.
std::unique_ptr<ReportWriter> reportCsvWriter(const ReportDefinition& report, FILE* out);
// One self-contained web page: a table per group with its totals, the grand
// total, print styles with page breaks.
std::unique_ptr<ReportWriter> reportHtmlWriter(const ReportDefinition& report, FILE* out,
                                               const std::string& date);

// --- The viewer and the programs (report_view.cpp, report_program.cpp) ------

// A text shown in the viewer: a scratch file and where each line begins.
struct ReportText {
    FILE* file = nullptr;
    std::vector<long> starts; // offsets of the lines in the file
    ~ReportText();
};
// Collects the lines of `file` (rewound first). 0, or -1 when reading failed.
int reportIndexLines(FILE* file, ReportText& text);
// Line `line` of the text, without its line end.
std::string reportLine(const ReportText& text, size_t line);
// Shows the text over the whole screen until Esc or q: arrows, PgUp, PgDn,
// Home, End, / to search and n to search again. The cursor is hidden but
// while a search is typed, and its shape put back at the end; the screen is
// left as the viewer drew it.
void reportView(const std::string& title, const ReportText& text);

// Seconds on a steady clock, for the progress line.
using ReportClock = std::function<double()>;
// The progress line while a report's records are read: nothing for a second
// from when it is made, then " Reading WHAT: N records " in reverse on the
// middle row, drawn again at most four times a second. `clock` null: the
// steady clock.
ReportProgress reportProgressLine(const std::string& what, ReportClock clock = nullptr);

// Reads, runs and shows the report NAME in the viewer, with a progress line
// (by `clock`, as above) while the records are read for more than a second.
// The store must be configured. 0, or a kStore code (kStoreError for a bad
// report file) with `error` set.
int reportShow(const std::string& name, std::string& error, const ReportClock& clock = nullptr);

// zkreport with its arguments; the exit status.
int reportMain(int argc, char** argv);

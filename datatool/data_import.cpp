// zkdata import: records read, checked and inserted in one transaction, or none at all.
#include "datatool/data_command.h"

#include "platform/files.h"

#include <cstdlib>

namespace {

constexpr long kReportedRows = 100;
constexpr size_t kMessagesPerRow = 5;

// The messages of one row or header: the first few, and how many more.
struct RowMessages {
    std::vector<std::string> first;
    long long more = 0;
    void add(std::string text) {
        if (first.size() < kMessagesPerRow)
            first.push_back(std::move(text));
        else
            ++more;
    }
    bool empty() const { return first.empty(); }
};

struct Import {
    Import(const DataDesign& d, const std::string& f, DataFormat fm, Store* s)
        : design(d), file(f), format(fm), store(s), missing(d.schema.fields.size(), false) {}
    const DataDesign& design;
    std::string file; // as shown in messages
    DataFormat format;
    Store* store; // null for a dry run
    DataRules* rules = nullptr;
    bool replacing = false; // --replace: rows of a stored key replace that record
    long long good = 0, bad = 0, replaced = 0;
    std::vector<bool> missing;      // fields some record had no value for
    std::vector<std::string> names; // the columns of the records now being read
    std::vector<int> fieldOfColumn; // their fields (-1: none, or one taken already)
    RowMessages faults;             // of these names
    std::string storeFailure;       // why the store refused to go on; the import stops
    StoreRow row;
    DataProgress progress{"importing"};

    // Reports one bad row (its messages, the first few of them); counts it.
    void badRow(const RowMessages& messages, long line) {
        if (bad++ >= kReportedRows) return;
        progress.finish();
        for (const std::string& m : messages.first) dataTell(m);
        if (messages.more > 0)
            dataTell(at(line) + "... and " + std::to_string(messages.more) +
                     " more faults in this row");
    }
    void badRow(const std::string& message, long line) {
        RowMessages one;
        one.add(message);
        badRow(one, line);
    }
    std::string at(long line) const { return file + ":" + std::to_string(line) + ": "; }
};

// The fields of the record's columns, worked out again only when the names
// change: the field of each column, the faults of the names (told for each
// JSON record, and for a CSV header once as a bad row of its own) and the
// fields without a column.
void mapColumns(Import& im, const DataRecord& record, RowMessages& messages) {
    bool csv = im.format == DataFormat::Csv;
    if (record.names != im.names || im.fieldOfColumn.size() != record.names.size()) {
        im.names = record.names;
        im.fieldOfColumn.assign(im.names.size(), -1);
        im.faults = RowMessages();
        std::vector<bool> taken(im.design.schema.fields.size(), false);
        for (size_t c = 0; c < im.names.size(); ++c) {
            int f = dataFieldOf(im.design, im.names[c]);
            if (f < 0)
                im.faults.add(dataShown(im.names[c]) + ": there is no such field in " +
                              im.design.schema.table);
            else if (taken[f])
                im.faults.add(dataShown(im.names[c]) + ": a second column for " +
                              im.design.schema.fields[f].name);
            else
                im.fieldOfColumn[c] = f;
            if (f >= 0) taken[f] = true;
        }
        for (size_t f = 0; f < taken.size(); ++f)
            if (!taken[f]) im.missing[f] = true;
        if (csv && !im.faults.empty()) {
            RowMessages header = im.faults;
            for (std::string& fault : header.first) fault = im.at(1) + fault;
            im.badRow(header, 1);
        }
    }
    if (!csv) {
        for (const std::string& fault : im.faults.first) messages.add(im.at(record.line) + fault);
        messages.more += im.faults.more;
    }
}

// Why a JSON value of this kind cannot be the field's, or empty.
std::string kindProblem(const Import& im, const DataCell& cell, size_t field) {
    if (im.format != DataFormat::Json) return "";
    bool number =
        im.design.schema.fields[field].type != 's' && im.design.schema.fields[field].type != 'd';
    if (cell.kind == DataCellKind::Other)
        return dataShown(cell.text) + " is not a value of this field";
    if (number && cell.kind != DataCellKind::Number) return "a JSON number is expected";
    if (!number && cell.kind != DataCellKind::Text) return "a JSON string is expected";
    return "";
}

// The rules the row read breaks, as its messages; `replacing` when it would
// replace a stored record. A failed look-up stops the import.
void keepRules(Import& im, long line, RowMessages& messages, bool& replacing) {
    std::vector<DataFault> faults;
    std::string error;
    if (dataRulesCheck(*im.rules, im.row, line, faults, replacing, error) != 0)
        im.storeFailure = im.at(line) + error;
    for (const DataFault& fault : faults) messages.add(im.at(line) + fault.text);
}

// What a failed insert (or the end of a bulk) leaves: a refusal that is the
// fault of the row it names (a value the store finds too large, a rule that
// another program made it break meanwhile) makes that row a bad row; any
// other (a full disk, a lock held too long, the server gone) is the store's
// and stops the import, told at the row the store names when it names one.
void insertFailed(Import& im, int rc, long long refused, long line, RowMessages& messages) {
    std::string at = refused > 0 ? im.at(static_cast<long>(refused)) : "";
    if (dataRowRefused(rc) && refused == line)
        messages.add(at + im.store->lastError());
    else if (dataRowRefused(rc) && refused > 0)
        im.badRow(at + im.store->lastError(), static_cast<long>(refused));
    else
        im.storeFailure = at + im.store->lastError();
}

// Inserts the row read (the store may hold it to send with the next ones),
// or, with --replace, writes it at once, over the record it replaces when
// there is one.
void insertRow(Import& im, long line, RowMessages& messages, bool replacing) {
    long long refused = line;
    int rc = !im.replacing ? im.store->bulkInsert(im.row, line, refused)
             : replacing   ? dataReplace(*im.store, im.design, im.row)
                           : im.store->insert(im.row);
    if (rc != kStoreOk) insertFailed(im, rc, refused, line, messages);
}

void importRecord(Import& im, const DataRecord& record) {
    RowMessages messages;
    mapColumns(im, record, messages);
    StoreRow& row = im.row;
    row.resize(im.design.schema.fields.size());
    for (StoreValue& v : row) {
        v.number = 0;
        v.text.clear();
    }
    for (const DataCell& cell : record.cells) {
        int f = cell.column < static_cast<int>(im.fieldOfColumn.size())
                    ? im.fieldOfColumn[cell.column]
                    : -1;
        if (f < 0) continue;
        std::string why = kindProblem(im, cell, f);
        if (why.empty()) dataParseValue(im.design, f, cell.text, row[f], why);
        if (!why.empty())
            messages.add(im.at(record.line) + im.design.schema.fields[f].name + ": " + why);
    }
    bool replacing = false;
    if (messages.empty()) keepRules(im, record.line, messages, replacing);
    if (messages.empty() && im.bad == 0 && im.store && im.storeFailure.empty())
        insertRow(im, record.line, messages, replacing);
    if (!im.storeFailure.empty()) return;
    if (messages.empty()) {
        ++im.good;
        im.replaced += replacing;
    } else
        im.badRow(messages, record.line);
}

// Reads every record; 0 when the input could be read to its end.
int readAll(Import& im, DataReader& reader, long long size) {
    DataRecord record;
    std::string why;
    bool fatal = false;
    for (int got; (got = reader.next(record, why, fatal)) != 0;) {
        if (got == 1) importRecord(im, record);
        if (got == -1) im.badRow(im.at(record.line) + why, record.line);
        if (fatal || !im.storeFailure.empty()) break;
        im.progress.tick(im.good + im.bad, reader.consumed(), size);
    }
    im.progress.finish();
    // A header with no record after it is checked all the same.
    if (im.format == DataFormat::Csv && im.good + im.bad == 0 && !reader.columns().empty()) {
        record.names = reader.columns();
        RowMessages none;
        mapColumns(im, record, none);
    }
    return 0;
}

void noteMissing(const Import& im) {
    std::string names;
    for (size_t f = 0; f < im.missing.size(); ++f)
        if (im.missing[f]) names += (names.empty() ? "" : ", ") + im.design.schema.fields[f].name;
    if (!names.empty())
        dataTell("note: " + im.file + ": no value for " + names +
                 " in some records; they get 0 or the empty text");
}

// The size of a file opened for reading, or 0 when it cannot be told.
long long sizeOf(FILE* in) {
    if (std::fseek(in, 0, SEEK_END) != 0) return 0;
    long size = std::ftell(in);
    return std::fseek(in, 0, SEEK_SET) == 0 && size > 0 ? size : 0;
}

int finish(Import& im, bool dryRun) {
    const std::string& table = im.design.schema.table;
    long long refused = 0;
    RowMessages none;
    int rc = im.store && im.bad == 0 && im.storeFailure.empty() ? im.store->bulkEnd(refused) : 0;
    if (rc != kStoreOk) insertFailed(im, rc, refused, 0, none);
    if (!im.storeFailure.empty()) {
        if (im.store) im.store->rollback();
        dataTell(im.storeFailure);
        dataTell(im.file + ": the import stopped; nothing was imported into " + table);
        return 1;
    }
    if (im.bad > kReportedRows)
        dataTell("... and " + std::to_string(im.bad - kReportedRows) + " more bad rows");
    noteMissing(im);
    if (im.bad > 0) {
        if (im.store) im.store->rollback();
        dataTell(im.file + ": " + std::to_string(im.bad) + " bad rows; nothing was imported into " +
                 table);
        return 1;
    }
    std::string counts = im.replacing
                             ? ": " + std::to_string(im.good - im.replaced) + " inserted, " +
                                   std::to_string(im.replaced) + " replaced"
                             : "";
    if (dryRun) {
        std::printf("checked %lld records: all would be imported into %s%s\n", im.good,
                    table.c_str(), counts.c_str());
        return 0;
    }
    if (im.store->commit() != kStoreOk) {
        dataTell(im.store->lastError());
        return 1;
    }
    std::printf("imported %lld records into %s%s\n", im.good, table.c_str(), counts.c_str());
    return 0;
}

// The design and the data files its rules look records up in, and (unless
// a dry run) its data file opened to write. 0, or -1 after the message.
int openImport(const DataArgs& args, DataDesign& design, std::unique_ptr<Store>& store,
               DataRules& rules) {
    std::string error;
    if (dataLoadDesign(args.positional[0], design, error) != 0 ||
        storeConfigure(std::getenv("ZKT_DATABASE"), error) != 0) {
        dataTell(error);
        return -1;
    }
    if (args.replace && design.uniques.empty()) {
        dataTell("import --replace replaces records by a unique key, and the rules of " +
                 design.schema.table + " declare no unique index");
        return -1;
    }
    if (!args.dryRun && !(store = storeOpen(design.path, design.schema, error))) {
        dataTell(error);
        return -1;
    }
    rules.replace = args.replace;
    return dataRulesOpen(design, nullptr, rules);
}

} // namespace

int dataImport(const DataArgs& args) {
    const std::string& file = args.positional[1];
    DataFormat format = DataFormat::Csv;
    dataFormatOf(args.format, file, format);
    DataDesign design;
    std::unique_ptr<Store> store;
    DataRules rules;
    if (openImport(args, design, store, rules) != 0) return 1;
    PlFile opened(file == "-" ? nullptr : plOpenReadStream(file));
    FILE* in = file == "-" ? stdin : opened.get();
    if (!in) {
        dataTell("Can't open " + file);
        return 1;
    }
    if (store && store->begin() != kStoreOk) {
        dataTell(store->lastError());
        return 1;
    }
    Import im(design, file == "-" ? "stdin" : file, format, store.get());
    im.rules = &rules;
    im.replacing = args.replace;
    auto reader = format == DataFormat::Csv ? dataCsvReader(in) : dataJsonReader(in);
    readAll(im, *reader, file == "-" ? 0 : sizeOf(in));
    if (std::ferror(in)) im.badRow(im.file + ": cannot be read to its end", 0);
    return finish(im, args.dryRun);
}

// zkdata import: records read, checked and inserted in one transaction, or none at all.
#include "datatool/data_command.h"

#include "platform/files.h"

#include <cstdlib>

namespace {

constexpr long kReportedRows = 100;

struct Import {
    Import(const DataDesign& d, const std::string& f, DataFormat fm, Store* s)
        : design(d), file(f), format(fm), store(s), missing(d.schema.fields.size(), false) {}
    const DataDesign& design;
    std::string file; // as shown in messages
    DataFormat format;
    Store* store; // null for a dry run
    long long good = 0, bad = 0;
    std::vector<bool> missing;       // fields some record had no value for
    std::vector<std::string> names;  // the columns of the records now being read
    std::vector<int> fieldOfColumn;  // their fields (-1: none, or one taken already)
    std::vector<std::string> faults; // of these names
    StoreRow row;
    DataProgress progress{"importing"};

    // Reports one bad row (its messages); counts it.
    void badRow(const std::vector<std::string>& messages) {
        if (bad++ >= kReportedRows) return;
        progress.finish();
        for (const std::string& m : messages) dataTell(m);
    }
    std::string at(long line) const { return file + ":" + std::to_string(line) + ": "; }
};

// The fields of the record's columns, worked out again only when the names
// change: the field of each column, the faults of the names (told for each
// JSON record, and for a CSV header once as a bad row of its own) and the
// fields without a column.
void mapColumns(Import& im, const DataRecord& record, std::vector<std::string>& messages) {
    bool csv = im.format == DataFormat::Csv;
    if (record.names != im.names || im.fieldOfColumn.size() != record.names.size()) {
        im.names = record.names;
        im.fieldOfColumn.assign(im.names.size(), -1);
        im.faults.clear();
        std::vector<bool> taken(im.design.schema.fields.size(), false);
        for (size_t c = 0; c < im.names.size(); ++c) {
            int f = dataFieldOf(im.design, im.names[c]);
            if (f < 0)
                im.faults.push_back(im.names[c] + ": there is no such field in " +
                                    im.design.schema.table);
            else if (taken[f])
                im.faults.push_back(im.names[c] + ": a second column for " +
                                    im.design.schema.fields[f].name);
            else
                im.fieldOfColumn[c] = f;
            if (f >= 0) taken[f] = true;
        }
        for (size_t f = 0; f < taken.size(); ++f)
            if (!taken[f]) im.missing[f] = true;
        if (csv && !im.faults.empty()) {
            std::vector<std::string> header;
            for (const std::string& fault : im.faults) header.push_back(im.at(1) + fault);
            im.badRow(header);
        }
    }
    if (!csv)
        for (const std::string& fault : im.faults) messages.push_back(im.at(record.line) + fault);
}

// Why a JSON value of this kind cannot be the field's, or empty.
std::string kindProblem(const Import& im, const DataCell& cell, size_t field) {
    if (im.format != DataFormat::Json) return "";
    bool number =
        im.design.schema.fields[field].type != 's' && im.design.schema.fields[field].type != 'd';
    if (cell.kind == DataCellKind::Other) return cell.text + " is not a value of this field";
    if (number && cell.kind != DataCellKind::Number) return "a JSON number is expected";
    if (!number && cell.kind != DataCellKind::Text) return "a JSON string is expected";
    return "";
}

void importRecord(Import& im, const DataRecord& record) {
    std::vector<std::string> messages;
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
            messages.push_back(im.at(record.line) + im.design.schema.fields[f].name + ": " + why);
    }
    if (messages.empty() && im.bad == 0 && im.store && im.store->insert(row) != kStoreOk)
        messages.push_back(im.at(record.line) + im.store->lastError());
    if (messages.empty())
        ++im.good;
    else
        im.badRow(messages);
}

// Reads every record; 0 when the input could be read to its end.
int readAll(Import& im, DataReader& reader, long long size) {
    DataRecord record;
    std::string why;
    bool fatal = false;
    for (int got; (got = reader.next(record, why, fatal)) != 0;) {
        if (got == 1) importRecord(im, record);
        if (got == -1) im.badRow({im.at(record.line) + why});
        if (fatal) break;
        im.progress.tick(im.good + im.bad, reader.consumed(), size);
    }
    im.progress.finish();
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
    if (im.bad > kReportedRows)
        dataTell("... and " + std::to_string(im.bad - kReportedRows) + " more bad rows");
    noteMissing(im);
    const std::string& table = im.design.schema.table;
    if (im.bad > 0) {
        if (im.store) im.store->rollback();
        dataTell(im.file + ": " + std::to_string(im.bad) + " bad rows; nothing was imported into " +
                 table);
        return 1;
    }
    if (dryRun) {
        std::printf("checked %lld records: all would be imported into %s\n", im.good,
                    table.c_str());
        return 0;
    }
    if (im.store->commit() != kStoreOk) {
        dataTell(im.store->lastError());
        return 1;
    }
    std::printf("imported %lld records into %s\n", im.good, table.c_str());
    return 0;
}

} // namespace

int dataImport(const DataArgs& args) {
    const std::string& file = args.positional[1];
    DataFormat format = DataFormat::Csv;
    dataFormatOf(args.format, file, format);
    DataDesign design;
    std::unique_ptr<Store> store;
    std::string error;
    if (args.dryRun ? dataLoadDesign(args.positional[0], design, error) != 0
                    : dataOpen(args, std::getenv("ZKT_DATABASE"), design, store) != 0) {
        if (!error.empty()) dataTell(error);
        return 1;
    }
    PlFile opened(file == "-" ? nullptr : plOpenRead(file));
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
    auto reader = format == DataFormat::Csv ? dataCsvReader(in) : dataJsonReader(in);
    readAll(im, *reader, file == "-" ? 0 : sizeOf(in));
    if (std::ferror(in)) im.badRow({im.file + ": cannot be read to its end"});
    return finish(im, args.dryRun);
}

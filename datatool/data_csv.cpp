// zkdata: CSV (RFC 4180) records, written with quotes only where needed and read strictly.
#include "datatool/data_input.h"
#include "datatool/datatool.h"

#include "platform/files.h"

namespace {

// Turns rows into CSV text and reads CSV text back as records. Writing appends to the caller's
// string, cell by cell. Reading goes through DataBytes with one byte of look-ahead: the first
// next() takes the header, and later calls match cells to its columns by position. A bad row gives
// -1 and the reader carries on at a later line, while `fatal` tells the caller to stop. The line
// counter moves with each LF taken, so messages can name the line a record starts on.
bool needsQuotes(const std::string& text) {
    for (char c : text)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

void appendCell(const std::string& text, std::string& out) {
    if (!needsQuotes(text)) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        // A quote is doubled: a"b is written as "a""b", which readQuoted turns back into a"b.
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// A reader of RFC 4180 records: the first record holds the column names;
// LF or CR LF end a line; empty lines are skipped.
class CsvReader : public DataReader {
public:
    explicit CsvReader(FILE* in) : bytes_(in) {}
    int next(DataRecord& record, std::string& why, bool& fatal) override;
    long long consumed() const override { return bytes_.consumed(); }
    std::vector<std::string> columns() const override { return names_; }

private:
    int readRecord(std::vector<std::string>& cells, std::string& why, bool& fatal);
    int readQuoted(std::string& cell, std::string& why, bool& fatal);
    int readPlain(std::string& cell, std::string& why);
    bool atLineEnd();
    void skipLine();
    int header(std::string& why, bool& fatal);

    DataBytes bytes_;
    long line_ = 1;
    long start_ = 1;   // the line the record being read starts on
    // May be less than cells_.size(): after a record of three cells, one of two leaves a stale
    // third string behind, so loops must stop at count_.
    size_t count_ = 0; // cells of the record (the vector's strings are kept for the next)
    bool started_ = false;
    std::vector<std::string> names_;
    std::vector<std::string> cells_;
};

// Takes the line end at the position (LF, or CR LF); false when there is none.
bool CsvReader::atLineEnd() {
    int c = bytes_.peek();
    if (c == '\r') {
        bytes_.get();
        // The carriage return is already taken here and can't be put back, so readRecord treats a
        // false result as a fault of the record.
        if (bytes_.peek() != '\n') return false;
    }
    if (bytes_.peek() != '\n') return false;
    bytes_.get();
    ++line_;
    return true;
}

void CsvReader::skipLine() {
    for (int c = bytes_.get(); c != EOF; c = bytes_.get())
        if (c == '\n') {
            ++line_;
            return;
        }
}

int CsvReader::readQuoted(std::string& cell, std::string& why, bool& fatal) {
    // The opening quote is already taken. Commas and line ends inside the quotes belong to the
    // value, so line_ may move on; `from` keeps the line for the message.
    long from = line_;
    for (int c = bytes_.get();; c = bytes_.get()) {
        if (c == EOF) {
            why = "a quoted value that starts on line " + std::to_string(from) + " is not closed";
            fatal = true;
            return -1;
        }
        if (c == '\n') ++line_;
        if (c == '"') {
            // A quote followed by another is one quote of the text; any other quote closes the
            // value, and what follows it is left for readRecord to judge.
            if (bytes_.peek() != '"') return 0;
            bytes_.get();
        }
        cell += static_cast<char>(c);
    }
}

int CsvReader::readPlain(std::string& cell, std::string& why) {
    for (int c = bytes_.peek(); c != EOF && c != ',' && c != '\n'; c = bytes_.peek()) {
        // Left in place, since only readRecord checks whether an LF follows it.
        if (c == '\r') return 0;
        if (c == '"') {
            why = "a quote inside a value that does not start with one";
            return -1;
        }
        cell += static_cast<char>(bytes_.get());
    }
    return 0;
}

// One record's cells; 1, 0 at the end, -1 with `why`.
int CsvReader::readRecord(std::vector<std::string>& cells, std::string& why, bool& fatal) {
    while (bytes_.peek() == '\n' || bytes_.peek() == '\r') {
        start_ = line_;
        // A blank line is taken whole; start_ was set first so that a lone carriage return is
        // reported on its own line.
        if (!atLineEnd()) {
            why = "a carriage return alone";
            return -1;
        }
    }
    start_ = line_;
    if (bytes_.peek() == EOF) return 0;
    count_ = 0;
    for (;;) {
        // The vector grows but never shrinks here, which lets later records reuse its strings.
        if (cells.size() == count_) cells.emplace_back();
        std::string& cell = cells[count_++];
        cell.clear();
        bool quoted = bytes_.peek() == '"';
        if (quoted) bytes_.get();
        int read = quoted ? readQuoted(cell, why, fatal) : readPlain(cell, why);
        if (read != 0) return -1;
        int c = bytes_.peek();
        // A comma promises another cell, even at the end of a line: "a," gives "a" and an empty
        // cell.
        if (c == ',') {
            bytes_.get();
            continue;
        }
        if (c == EOF || atLineEnd()) return 1;
        why = quoted ? "a quoted value is followed by more text" : "a carriage return alone";
        return -1;
    }
}

int CsvReader::header(std::string& why, bool& fatal) {
    started_ = true;
    if (bytes_.peek() == 0xEF) { // a UTF-8 byte order mark, whole or not at all
        for (unsigned char b : {0xEF, 0xBB, 0xBF})
            if (bytes_.get() != b) {
                why = "the file begins with a broken byte order mark";
                fatal = true;
                return -1;
            }
    }
    int read = readRecord(names_, why, fatal);
    names_.resize(count_);
    if (read == 0) why = "no header row of field names";
    // Set on success too; next() clears it once header() has returned 1. Without a header no row
    // can be matched to columns, so each failure here is final.
    fatal = true;
    return read == 1 ? 1 : -1;
}

int CsvReader::next(DataRecord& record, std::string& why, bool& fatal) {
    fatal = false;
    record.line = 1;
    if (!started_ && header(why, fatal) != 1) return -1;
    fatal = false;
    int read = readRecord(cells_, why, fatal);
    record.line = start_;
    // Drops the rest of the faulty line so that the next call starts on a fresh one. A wrong
    // number of cells, found below, needs no skip: its line end is already taken.
    if (read == -1 && !fatal) skipLine();
    if (read != 1) return read;
    // The names are copied only when their number differs, so pass the same record on each call,
    // or one without names.
    if (record.names.size() != names_.size()) record.names = names_;
    if (count_ != names_.size()) {
        why = std::to_string(count_) + " values for " + std::to_string(names_.size()) + " columns";
        return -1;
    }
    record.cells.resize(count_);
    for (size_t k = 0; k < count_; ++k) {
        record.cells[k].column = static_cast<int>(k);
        // Swapping hands over the text without a copy and gives cells_ the record's old string,
        // which readRecord clears before use.
        record.cells[k].text.swap(cells_[k]);
        record.cells[k].kind = DataCellKind::Text;
    }
    return 1;
}

bool hasExtension(const std::string& file, const char* ext) {
    std::string name = plLastComponent(file), e = ext;
    // The name must be longer than the extension, which also keeps the subtraction from wrapping;
    // a file called just ".json" doesn't match.
    return name.size() > e.size() && plSameNoCase(name.substr(name.size() - e.size()), e);
}

} // namespace

// A given option wins over the file name and must match exactly; an unknown one returns -1 and
// leaves `format` as it was. Without an option, any name not ending in .json or .jsonl means CSV.
int dataFormatOf(const std::string& option, const std::string& file, DataFormat& format) {
    if (!option.empty()) {
        if (option != "csv" && option != "json") return -1;
        format = option == "csv" ? DataFormat::Csv : DataFormat::Json;
        return 0;
    }
    bool json = hasExtension(file, ".json") || hasExtension(file, ".jsonl");
    format = json ? DataFormat::Json : DataFormat::Csv;
    return 0;
}

void dataCsvHeader(const DataDesign& design, std::string& out) {
    const std::vector<StoreField>& fields = design.schema.fields;
    for (size_t k = 0; k < fields.size(); ++k) {
        if (k) out += ',';
        appendCell(fields[k].name, out);
    }
    out += "\r\n";
}

void dataCsvRecord(const DataDesign& design, const StoreRow& row, std::string& out) {
    for (size_t k = 0; k < row.size(); ++k) {
        if (k) out += ',';
        if (!row[k].text.empty()) // a text, as stored: no copy
            appendCell(row[k].text, out);
        else
            appendCell(dataValueText(design, k, row[k]), out);
    }
    // A record of one empty value is written as "" so that it is no empty line.
    if (row.size() == 1 && dataValueText(design, 0, row[0]).empty()) out += "\"\"";
    out += "\r\n";
}

// The stream is neither owned nor closed by the reader, so it must stay open while the reader is
// used.
std::unique_ptr<DataReader> dataCsvReader(FILE* in) {
    return std::make_unique<CsvReader>(in);
}

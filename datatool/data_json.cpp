// zkdata: JSON lines, one flat object per record, written by hand and read with nlohmann's parser.
#include "datatool/data_input.h"
#include "datatool/datatool.h"

#include <nlohmann/json.hpp>

#include <unordered_set>

namespace {

using Json = nlohmann::json;

// Writes a row as one line of JSON and reads such lines back as records. JsonReader takes one line
// at a time and has the parser send its events to a Flat, which fills the caller's record
// directly, with no JSON tree in between. A handler that returns false ends the parse of that
// line, and the reason is kept in `why`. As lines are parsed separately, a bad one costs only
// itself, and next() leaves `fatal` false.
void appendString(const std::string& text, std::string& out) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, don't count as negative and fall
        // under the control character test; they are copied unchanged.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// The events of one line's parse, gathered as one record; any value that is
// not a flat object's member stops the parse.
class Flat : public nlohmann::json_sax<Json> {
public:
    explicit Flat(DataRecord& record) : record_(record) {}
    std::string why;

    // Null, true and false are kept as cells of kind Other, so the import can refuse them by field
    // name instead of failing the whole line here.
    bool null() override { return add("null", DataCellKind::Other); }
    bool boolean(bool b) override { return add(b ? "true" : "false", DataCellKind::Other); }
    bool number_integer(number_integer_t n) override {
        return add(std::to_string(n), DataCellKind::Number);
    }
    bool number_unsigned(number_unsigned_t n) override {
        return add(std::to_string(n), DataCellKind::Number);
    }
    bool number_float(number_float_t, const string_t& text) override {
        // The number's own text is passed on, not the converted double, so 1.10 stays 1.10.
        return add(text, DataCellKind::Number);
    }
    bool string(string_t& text) override { return add(text, DataCellKind::Text); }
    bool binary(binary_t&) override { return nested(); }
    // The depth is raised before nested() looks at it, so an inner object is reported as not flat,
    // not as a missing object.
    bool start_object(std::size_t) override { return depth_++ == 0 ? true : nested(); }
    bool key(string_t& name) override {
        if (!seen_.insert(name).second)
            return stop("the key " + dataShown(name) + " is given twice");
        record_.names.push_back(name);
        return true;
    }
    bool end_object() override { return --depth_ >= 0; }
    bool start_array(std::size_t) override { return nested(); }
    bool end_array() override { return nested(); }
    bool parse_error(std::size_t at, const std::string&,
                     const nlohmann::detail::exception&) override {
        return stop("not JSON (at column " + std::to_string(at) + ")");
    }

private:
    bool add(const std::string& text, DataCellKind kind) {
        // Only members of the outer object are at depth 1; a line holding a bare 5 arrives here at
        // depth 0 and is refused.
        if (depth_ != 1) return stop("not a JSON object");
        DataCell cell;
        // key() has just pushed this value's name, so its column is the last one: in {"a":1,"b":2}
        // the 2 gets column 1.
        cell.column = static_cast<int>(record_.names.size()) - 1;
        cell.text = text;
        cell.kind = kind;
        record_.cells.push_back(std::move(cell));
        return true;
    }
    bool nested() { return stop(depth_ == 0 ? "not a JSON object" : "a value that is not flat"); }
    bool stop(const std::string& text) {
        // The first reason is the one reported.
        if (why.empty()) why = text;
        return false;
    }
    DataRecord& record_;
    std::unordered_set<std::string> seen_; // the keys so far
    int depth_ = 0;
};

bool blank(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

class JsonReader : public DataReader {
public:
    explicit JsonReader(FILE* in) : bytes_(in) {}
    int next(DataRecord& record, std::string& why, bool& fatal) override;
    long long consumed() const override { return bytes_.consumed(); }

private:
    // The next line without its line end; false at the end.
    bool readLine() {
        line_.clear();
        int c = bytes_.get();
        if (c == EOF) return false;
        // A last line without an LF still counts as a line; an empty one leaves line_ empty and
        // returns true.
        for (; c != EOF && c != '\n'; c = bytes_.get()) line_ += static_cast<char>(c);
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        // Blank lines are counted too, so record.line matches the line in the file.
        ++number_;
        return true;
    }
    DataBytes bytes_;
    std::string line_;
    long number_ = 0;
};

int JsonReader::next(DataRecord& record, std::string& why, bool& fatal) {
    fatal = false;
    do {
        if (!readLine()) return 0;
    } while (blank(line_));
    record.line = number_;
    // Flat appends to the record and derives columns from the number of names, so both lists must
    // start empty.
    record.names.clear();
    record.cells.clear();
    Flat flat(record);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(line_.begin(), line_.end(), &flat);
    } catch (const std::exception&) {
        flat.why = flat.why.empty() ? "not JSON" : flat.why;
    }
    if (parsed && flat.why.empty()) return 1;
    // After a failure the record may hold the members read before the fault; only its line is
    // meant for use.
    why = flat.why.empty() ? "not a JSON object" : flat.why;
    return -1;
}

} // namespace

void dataJsonRecord(const DataDesign& design, const StoreRow& row, std::string& out) {
    const std::vector<StoreField>& fields = design.schema.fields;
    out += '{';
    for (size_t k = 0; k < row.size() && k < fields.size(); ++k) {
        if (k) out += ',';
        appendString(fields[k].name, out);
        out += ':';
        std::string text = dataValueText(design, k, row[k]);
        // Only a plain numeric value is written bare; types 's' and 'd', and any value with a text
        // or another stored kind, become strings. kindProblem in the import expects the same split
        // by type.
        bool number = fields[k].type != 's' && fields[k].type != 'd' && row[k].text.empty() &&
                      row[k].stored == StoreKind::Field;
        if (number)
            out += text;
        else
            appendString(text, out);
    }
    // Line ends inside texts are escaped, so this LF is the only one and a record stays on one
    // line.
    out += "}\n";
}

std::unique_ptr<DataReader> dataJsonReader(FILE* in) {
    return std::make_unique<JsonReader>(in);
}

// Reports: one CSV row (RFC 4180) per record, with a header of the column names.
#include "report/report_internal.h"

namespace {

// Writes a header row, then one row for each record as it arrives, every line built whole and
// ended with CR LF. Header names and values share the same quoting. Groups and totals leave no
// trace in the output, and the end of the report only flushes.
void appendCell(const std::string& text, std::string& out) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    // Inner quotes are doubled: 5" disk becomes "5"" disk".
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    out += '"';
}

class CsvWriter : public ReportWriter {
public:
    CsvWriter(const ReportDefinition& report, FILE* out) : report_(report), out_(out) {}
    int begin() override {
        std::string line;
        for (const ReportColumn& c : report_.columns) {
            if (!line.empty()) line += ',';
            appendCell(reportColumnField(report_, c.field).name, line);
        }
        return out_.put(line + "\r\n");
    }
    int groupStart(int, const StoreRow&) override { return 0; }
    int record(const StoreRow& row) override {
        std::string line;
        for (size_t k = 0; k < report_.columns.size(); ++k) {
            int field = report_.columns[k].field;
            // The test is on the position, not on an empty line, so an empty first value keeps its
            // column: empty and 7 give ,7.
            if (k) line += ',';
            appendCell(reportValueText(reportColumnField(report_, field), row[field]), line);
        }
        // A row of one empty value is written as "" so that it is no empty line.
        if (line.empty()) line = "\"\"";
        return out_.put(line + "\r\n");
    }
    int groupEnd(int, const StoreRow&, const ReportTotals&) override { return 0; }
    int end(const ReportTotals&) override { return out_.flush(); }

private:
    // Held by reference, so the report must outlive the writer.
    const ReportDefinition& report_;
    ReportOut out_;
};

} // namespace

std::unique_ptr<ReportWriter> reportCsvWriter(const ReportDefinition& report, FILE* out) {
    return std::make_unique<CsvWriter>(report, out);
}

// Reports: the paginated text, each page headed by the title, the date, the page number and
// the column headings; group headings repeated on the pages their groups go on to.
#include "report/report_internal.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

constexpr size_t kFlushAt = 1 << 16;
constexpr int kHeadingLines = 4;

class TextWriter : public ReportWriter {
public:
    TextWriter(const ReportDefinition& report, FILE* out, const std::string& date, int pageLines)
        : report_(report), out_(out), date_(date), pageLines_(pageLines) {}
    int begin() override { return heading(); }
    int groupStart(int level, const StoreRow& row) override;
    int record(const StoreRow& row) override;
    int groupEnd(int level, const StoreRow& first, const ReportTotals& totals) override;
    int end(const ReportTotals& grand) override;

private:
    int line(const std::string& text);
    int gap();
    int heading();
    int width() const;
    std::string indent(int level) const { return std::string(2 * level, ' '); }

    const ReportDefinition& report_;
    ReportOut out_;
    std::string date_;
    int pageLines_;
    int page_ = 0, onPage_ = 0;
    std::vector<std::string> open_; // the headings of the open groups
};

int TextWriter::width() const {
    int width = -1;
    for (const ReportColumn& c : report_.columns) width += c.width + 1;
    return width;
}

// The heading block of a page: title and date (and page number), a blank
// line, the column headings and their rules; then the open groups again.
int TextWriter::heading() {
    std::string right = date_;
    if (pageLines_ > 0) right += "  Page " + std::to_string(++page_);
    int gap = width() - reportCharacters(report_.title) - static_cast<int>(right.size());
    std::string first = report_.title + std::string(std::max(gap, 2), ' ') + right;
    std::string headings, rules;
    for (const ReportColumn& c : report_.columns) {
        headings += (headings.empty() ? "" : " ") + reportFit(c.heading, c.width, c.right);
        rules += (rules.empty() ? "" : " ") + std::string(c.width, '-');
    }
    if (page_ > 1 && out_.put("\f") != 0) return -1;
    onPage_ = 0;
    for (const std::string& text : {first, std::string(), headings, rules})
        if (line(text) != 0) return -1;
    for (const std::string& text : open_)
        if (line(text + " (continued)") != 0) return -1;
    return 0;
}

// One line, trailing blanks dropped; a new page first when this one is full.
int TextWriter::line(const std::string& text) {
    if (pageLines_ > 0 && onPage_ >= pageLines_ && heading() != 0) return -1;
    size_t end = text.find_last_not_of(' ');
    ++onPage_;
    return out_.put((end == std::string::npos ? "" : text.substr(0, end + 1)) + "\n");
}

// A blank line, but none at the top of a page or where a new page begins.
int TextWriter::gap() {
    bool full = pageLines_ > 0 && onPage_ >= pageLines_;
    return onPage_ <= kHeadingLines + static_cast<int>(open_.size()) || full ? 0 : line("");
}

int TextWriter::groupStart(int level, const StoreRow& row) {
    open_.resize(level);
    if (level == 0 && gap() != 0) return -1;
    // A heading goes on with at least one record below it.
    if (pageLines_ > 0 && pageLines_ - onPage_ < 2) onPage_ = pageLines_;
    std::string text = indent(level) + reportGroupHeading(report_, level, row);
    if (line(text) != 0) return -1;
    open_.push_back(text);
    return 0;
}

int TextWriter::record(const StoreRow& row) {
    std::string text;
    for (const ReportColumn& c : report_.columns)
        text += (text.empty() ? "" : " ") + reportCell(report_, c, row);
    return line(text);
}

int TextWriter::groupEnd(int level, const StoreRow& first, const ReportTotals& totals) {
    // The group is still open while its footer is written: a footer at the
    // top of a page comes under its group's heading again.
    const ReportField& f = report_.design.fields[report_.groups[level]];
    int rc = report_.totals.empty() ? 0
                                    : line(indent(level) + "Total " +
                                           reportValueText(f, first[report_.groups[level]]) + ": " +
                                           reportTotalsText(report_, totals));
    open_.resize(level);
    return rc;
}

int TextWriter::end(const ReportTotals& grand) {
    if (grand.count == 0 && line("No records.") != 0) return -1;
    if (!report_.totals.empty() &&
        (gap() != 0 || line("Total: " + reportTotalsText(report_, grand)) != 0))
        return -1;
    return out_.flush();
}

} // namespace

int ReportOut::put(const std::string& text) {
    buffer_ += text;
    return buffer_.size() < kFlushAt ? 0 : flush();
}

int ReportOut::flush() {
    bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
    return ok && std::fflush(file_) == 0 ? 0 : -1;
}

int reportCharacters(const std::string& text) {
    int count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

std::string reportFit(const std::string& text, int width, bool right) {
    std::string cut;
    int count = 0;
    for (unsigned char c : text) {
        bool starts = (c & 0xC0) != 0x80;
        if (starts && count == width) break;
        count += starts;
        cut += static_cast<char>(c);
    }
    std::string pad(static_cast<size_t>(width - count), ' ');
    return right ? pad + cut : cut + pad;
}

std::string reportCell(const ReportDefinition& report, const ReportColumn& column,
                       const StoreRow& row) {
    const ReportField& f = reportColumnField(report, column.field);
    return reportFit(reportValueText(f, row[column.field]), column.width, column.right);
}

std::string reportGroupHeading(const ReportDefinition& report, int level, const StoreRow& row) {
    int field = report.groups[level];
    return reportFieldHeading(report, field) + ": " +
           reportValueText(report.design.fields[field], row[field]);
}

std::string reportToday() {
    const char* fixed = std::getenv("ZKT_REPORT_DATE");
    if (fixed && *fixed) return fixed;
    std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
    return text;
}

std::unique_ptr<ReportWriter> reportTextWriter(const ReportDefinition& report, FILE* out,
                                               const std::string& date, int pageLines) {
    return std::make_unique<TextWriter>(report, out, date, pageLines < 0 ? 0 : pageLines);
}

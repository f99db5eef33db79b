// Reports: one self-contained web page, a table per group with its totals and the grand
// total, styled for the screen and for paper (each first-level group kept on one page
// when it fits, the column headings repeated on every page).
#include "report/report_internal.h"

namespace {

// Writes a report as a single HTML page, driven by calls that begin the page, open and close
// nested groups, hand over records and end the page. A table is opened only when a record arrives,
// and closed by the end of its group or of the page. That open or closed state decides whether a
// group's totals become the table's footer or a paragraph of their own. Texts from the report and
// its data are escaped before they are put into the page, and the output is gathered in ReportOut
// until the final flush.
const char* const kStyle = R"(<style>
body { font: 10pt/1.4 sans-serif; color: #000; margin: 1.5em; }
h1 { font-size: 16pt; margin: 0; }
p.date { margin: 0 0 1em 0; color: #444; }
h2 { font-size: 12pt; margin: 1em 0 0.3em 0; }
h3, h4 { font-size: 10pt; margin: 0.8em 0 0.2em 0; }
table { border-collapse: collapse; margin: 0 0 0.5em 0; }
th, td { padding: 0.1em 0.6em; text-align: left; vertical-align: top; }
th { border-bottom: 1px solid #000; }
td { border-bottom: 1px solid #ddd; }
.number { text-align: right; }
tfoot td, p.totals { font-weight: bold; border: none; }
p.totals { margin: 0.2em 0 0.8em 0; }
p.grand { border-top: 2px solid #000; padding-top: 0.3em; }
@page { size: A4; margin: 15mm; }
@media print {
  body { margin: 0; }
  thead { display: table-header-group; }
  tr, h2, h3, h4, p.totals { break-inside: avoid; }
  h2, h3, h4 { break-after: avoid; }
  section.level0 { break-inside: avoid-page; }
}
</style>
)";

// One pass over the input, so the & of an entity just written is not escaped again: a<b becomes
// a&lt;b. Going byte by byte leaves UTF-8 intact, since the bytes of a multibyte character never
// equal these ASCII signs.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Holds the report by reference and writes to a stream it does not close, so both must outlive the
// writer. Its methods return 0, or -1 when writing failed.
class HtmlWriter : public ReportWriter {
public:
    HtmlWriter(const ReportDefinition& report, FILE* out, const std::string& date)
        : report_(report), out_(out), date_(date) {}
    int begin() override;
    int groupStart(int level, const StoreRow& row) override;
    int record(const StoreRow& row) override;
    int groupEnd(int level, const StoreRow& first, const ReportTotals& totals) override;
    int end(const ReportTotals& grand) override;

private:
    int closeTable(const std::string& footer);
    // Used for headings and values alike, so that a number column's heading is aligned to the
    // right with its figures.
    std::string cellTag(const ReportColumn& c, const char* tag) const {
        return std::string("<") + tag + (c.right ? " class=\"number\">" : ">");
    }

    const ReportDefinition& report_;
    ReportOut out_;
    std::string date_;
    bool inTable_ = false;
    // Counts the records of the whole report, not of a group; end() uses it to tell an empty
    // report.
    long long rows_ = 0;
};

int HtmlWriter::begin() {
    std::string title = escaped(report_.title);
    return out_.put("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
                    "</title>\n" + kStyle + "</head>\n<body>\n<h1>" + title +
                    "</h1>\n<p class=\"date\">" + escaped(date_) + "</p>\n");
}

// Ends the open table, with the totals of its group in its footer.
int HtmlWriter::closeTable(const std::string& footer) {
    // With no table open the footer is not written at all; groupEnd handles that case itself.
    if (!inTable_) return 0;
    inTable_ = false;
    std::string text = "</tbody>\n";
    if (!footer.empty())
        text += "<tfoot><tr><td colspan=\"" + std::to_string(report_.columns.size()) + "\">" +
                footer + "</td></tr></tfoot>\n";
    return out_.put(text + "</table>\n");
}

int HtmlWriter::groupStart(int level, const StoreRow& row) {
    if (closeTable("") != 0) return -1;
    // Level 0 gives h2, level 1 h3 and level 2 h4, the headings the style sheet knows; h1 is the
    // report's title.
    std::string tag = "h" + std::to_string(level + 2);
    return out_.put("<section class=\"level" + std::to_string(level) + "\">\n<" + tag + ">" +
                    escaped(reportGroupHeading(report_, level, row)) + "</" + tag + ">\n");
}

int HtmlWriter::record(const StoreRow& row) {
    std::string text;
    // The first record after a group heading opens the table with its column headings; the
    // following ones only add rows.
    if (!inTable_) {
        text = "<table>\n<thead><tr>";
        for (const ReportColumn& c : report_.columns)
            text += cellTag(c, "th") + escaped(c.heading) + "</th>";
        text += "</tr></thead>\n<tbody>\n";
        inTable_ = true;
    }
    ++rows_;
    text += "<tr>";
    for (const ReportColumn& c : report_.columns) {
        const ReportField& f = reportColumnField(report_, c.field);
        // The row is indexed by column position, so it must hold the referred fields' values after
        // the design's own.
        text += cellTag(c, "td") + escaped(reportValueText(f, row[c.field])) + "</td>";
    }
    return out_.put(text + "</tr>\n");
}

// Called with the group's first record, whose value names the group in its totals. The innermost
// group still has its table open and gets a footer; an outer group, whose inner groups have closed
// theirs, gets a paragraph.
int HtmlWriter::groupEnd(int level, const StoreRow& first, const ReportTotals& totals) {
    std::string footer;
    if (!report_.totals.empty()) {
        const ReportField& f = report_.design.fields[report_.groups[level]];
        footer = "Total " + escaped(reportValueText(f, first[report_.groups[level]])) + ": " +
                 escaped(reportTotalsText(report_, totals));
    }
    // Has to be noted before closeTable, which clears the flag; read afterwards, the totals would
    // be written twice.
    bool inner = inTable_;
    if (closeTable(footer) != 0) return -1;
    std::string text = !inner && !footer.empty() ? "<p class=\"totals\">" + footer + "</p>\n" : "";
    return out_.put(text + "</section>\n");
}

// Closes the table of a report without groups, which no groupEnd has done. The flush comes last,
// and its result counts, because gathered text may fail to be written only then.
int HtmlWriter::end(const ReportTotals& grand) {
    if (closeTable("") != 0) return -1;
    std::string text = rows_ == 0 ? "<p>No records.</p>\n" : "";
    if (!report_.totals.empty())
        text += "<p class=\"totals grand\">Total: " + escaped(reportTotalsText(report_, grand)) +
                "</p>\n";
    if (out_.put(text + "</body>\n</html>\n") != 0) return -1;
    return out_.flush();
}

} // namespace

std::unique_ptr<ReportWriter> reportHtmlWriter(const ReportDefinition& report, FILE* out,
                                               const std::string& date) {
    return std::make_unique<HtmlWriter>(report, out, date);
}

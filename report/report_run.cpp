// Reports: the records streamed from the store in index order, from the start of the range
// to its end, through the filter, into groups with their totals.
#include "report/report.h"

#include "formats/values.h"

#include <algorithm>

namespace {

constexpr long long kProgressEvery = 256;

// The state of one run: the open groups, their first records and totals.
struct Run {
    const ReportDefinition& report;
    ReportWriter& writer;
    std::vector<StoreRow> firsts;     // the first record of each open group
    std::vector<ReportTotals> totals; // of each open group
    ReportTotals grand;

    void add(ReportTotals& t, const StoreRow& row) const {
        ++t.count;
        for (size_t k = 0; k < report.totals.size(); ++k) {
            int field = report.totals[k].field;
            if (field < 0 || !row[field].text.empty()) continue;
            long long v = row[field].number;
            ReportTotals::Item& item = t.items[k];
            item.min = item.values == 0 || v < item.min ? v : item.min;
            item.max = item.values == 0 || v > item.max ? v : item.max;
            item.sum += v;
            ++item.values;
        }
    }
    ReportTotals empty() const {
        ReportTotals t;
        t.items.resize(report.totals.size());
        return t;
    }
    // The outermost level whose field differs from the open group's.
    size_t breakLevel(const StoreRow& row) const {
        for (size_t level = 0; level < firsts.size(); ++level) {
            int field = report.groups[level];
            const ReportField& f = report.design.fields[field];
            if (reportCompare(f, row[field], firsts[level][field]) != 0) return level;
        }
        return firsts.size();
    }
    int closeTo(size_t level) {
        while (firsts.size() > level) {
            size_t last = firsts.size() - 1;
            if (writer.groupEnd(static_cast<int>(last), firsts[last], totals[last]) != 0) return -1;
            firsts.pop_back();
            totals.pop_back();
        }
        return 0;
    }
    int take(const StoreRow& row) {
        if (closeTo(breakLevel(row)) != 0) return -1;
        while (firsts.size() < report.groups.size()) {
            if (writer.groupStart(static_cast<int>(firsts.size()), row) != 0) return -1;
            firsts.push_back(row);
            totals.push_back(empty());
        }
        for (ReportTotals& t : totals) add(t, row);
        add(grand, row);
        return writer.record(row);
    }
};

// True when a record lies past the range's end: its first key field is
// greater than the end; a text is compared on the end's length, so that
// `to "M"` takes every key that begins with M.
bool pastEnd(const ReportDefinition& report, const StoreRow& row) {
    if (!report.hasHigh) return false;
    int field = report.design.schema.indexes[report.index].fields[0];
    const ReportField& f = report.design.fields[field];
    if (!reportIsText(f)) return reportCompare(f, row[field], report.high) > 0;
    const std::string& text = row[field].text;
    return text.compare(0, report.high.text.size(), report.high.text) > 0;
}

// What the store is asked for: the order from the range's start on, the
// records the filter keeps, and the range's end, which a store may use to
// read no further (the run still stops at the first record past it).
struct Asked {
    StoreScan scan;
    StoreFilter end;

    explicit Asked(const ReportDefinition& report) {
        scan.index = report.index;
        scan.start.from = report.hasLow ? StorePageFrom::AtLeast : StorePageFrom::First;
        if (report.hasLow) scan.start.key = {report.low};
        if (report.hasWhere) {
            scan.start.filter = &report.where;
        }
        if (!report.hasHigh) return;
        end = rangeEnd(report);
        scan.end = &end;
    }
    Asked(const Asked&) = delete;
    Asked& operator=(const Asked&) = delete;

    // The records not past the end, as pastEnd tells it: a number up to the
    // end; a text up to it, or beginning with it.
    static StoreFilter rangeEnd(const ReportDefinition& report) {
        StoreFilter upTo;
        upTo.kind = StoreFilter::Compare;
        upTo.field = report.design.schema.indexes[report.index].fields[0];
        upTo.op = StoreCompare::LessEqual;
        upTo.value = report.high;
        if (!reportIsText(report.design.fields[upTo.field])) return upTo;
        StoreFilter begins = upTo;
        begins.op = StoreCompare::Starts;
        StoreFilter either;
        either.kind = StoreFilter::Or;
        either.parts = {upTo, begins};
        return either;
    }
};

// The records of the referred designs, each data file opened once for the
// run and only read, by its key index (one never made has no records, and
// is not made); the last record read of each is kept, as records in index
// order often refer to the same one in a row.
class Referred {
public:
    explicit Referred(const ReportDefinition& report) : report_(report) {}
    // Opens the data files; 0, or a kStore code with `error` set.
    int open(std::string& error) {
        for (const ReportRefer& refer : report_.refers) {
            Source source;
            bool absent = false;
            source.store = storeOpenExisting(refer.design.path, refer.design.schema, absent, error);
            if (!source.store && !absent) return kStoreError;
            if (source.store && source.store->useIndex(refer.index) != kStoreOk) {
                error = source.store->lastError();
                return kStoreError;
            }
            sources_.push_back(std::move(source));
        }
        return kStoreOk;
    }
    // `row` with the referred fields' values after its own; 0 or a kStore code.
    int extend(const StoreRow& row, StoreRow& out, std::string& error) {
        out = row;
        for (Source& source : sources_) source.read = false;
        for (const ReportReferred& referred : report_.referred) {
            const StoreRow* record = nullptr;
            if (int rc = look(referred.refer, row, record)) {
                error = sources_[referred.refer].store->lastError();
                return rc;
            }
            StoreValue none;
            none.stored = StoreKind::Null;
            out.push_back(record ? (*record)[referred.field] : none);
        }
        return kStoreOk;
    }

private:
    struct Source {
        std::unique_ptr<Store> store;
        bool read = false; // looked up for the current record
        StoreRow key, record;
        bool found = false;
    };
    static bool empty(const StoreRow& key) {
        for (const StoreValue& v : key)
            if (v.stored != StoreKind::Field || v.number != 0 ||
                v.text.find_first_not_of(' ') != std::string::npos)
                return false;
        return true;
    }
    // The record `row` refers to through refers[refer], null for none.
    int look(int refer, const StoreRow& row, const StoreRow*& record) {
        Source& source = sources_[refer];
        if (!source.read) {
            const StoreLink& link = report_.design.schema.refers[report_.refers[refer].link];
            StoreRow key;
            for (int f : link.fields) key.push_back(row[f]);
            bool again = source.found && key == source.key;
            if (!again) source.found = false;
            if (!again && source.store && !empty(key)) {
                int rc = source.store->find(key, source.record);
                if (rc != kStoreOk && rc != kStoreNoSuchRecord) return rc;
                source.found = rc == kStoreOk;
            }
            source.key = std::move(key);
            source.read = true;
        }
        record = source.found ? &source.record : nullptr;
        return kStoreOk;
    }
    const ReportDefinition& report_;
    std::vector<Source> sources_;
};

// The value of a total other than count; an average is rounded to the field's places.
StoreValue totalValue(const ReportTotal& total, const ReportTotals::Item& item) {
    StoreValue value;
    switch (total.kind) {
    case ReportTotalKind::Sum: value.number = item.sum; break;
    case ReportTotalKind::Min: value.number = item.min; break;
    case ReportTotalKind::Max: value.number = item.max; break;
    default: {
        long long half = item.values / 2, values = item.values > 0 ? item.values : 1;
        value.number = (item.sum >= 0 ? item.sum + half : item.sum - half) / values;
    }
    }
    return value;
}

} // namespace

std::string reportTotalsText(const ReportDefinition& report, const ReportTotals& totals) {
    static const char* const names[] = {"count", "sum", "min", "max", "avg"};
    std::string text;
    for (size_t k = 0; k < report.totals.size(); ++k) {
        const ReportTotal& total = report.totals[k];
        if (!text.empty()) text += ", ";
        text += names[static_cast<int>(total.kind)];
        if (total.kind == ReportTotalKind::Count) {
            text += " " + std::to_string(totals.count);
            continue;
        }
        const ReportTotals::Item& item = totals.items[k];
        bool none = item.values == 0 && total.kind != ReportTotalKind::Sum;
        text +=
            " " + reportFieldHeading(report, total.field) + " " +
            (none ? "-"
                  : reportValueText(report.design.fields[total.field], totalValue(total, item)));
    }
    return text;
}

int reportRun(const ReportDefinition& report, Store* store, ReportWriter& writer,
              std::string& error, const ReportProgress& progress) {
    error.clear();
    Run run{report, writer, {}, {}, {}};
    run.grand = run.empty();
    Referred referred(report);
    if (int rc = referred.open(error)) return rc;
    if (writer.begin() != 0) return -1;
    Asked asked(report);
    StoreRow extended;
    long long read = 0;
    int failed = 0;
    auto take = [&](const StoreListed& record) {
        const StoreRow& row = record.row;
        if (progress && ++read % kProgressEvery == 0) progress(read);
        if (pastEnd(report, row)) return false;
        if (report.hasWhere && !reportMatches(report, report.where, row)) return true;
        if (report.referred.empty()) {
            failed = run.take(row);
        } else if ((failed = referred.extend(row, extended, error)) == 0) {
            failed = run.take(extended);
        }
        return failed == 0;
    };
    int rc = store ? store->scan(asked.scan, take) : kStoreOk; // none: a data file never made
    if (failed) return failed;
    if (rc != kStoreOk && rc != kStoreNoSuchRecord) {
        error = store->lastError();
        return rc;
    }
    if (run.closeTo(0) != 0 || writer.end(run.grand) != 0) return -1;
    return 0;
}

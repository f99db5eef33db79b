// Reports: the program zkreport, and a report shown in the viewer from a program.
#include "report/report.h"

#include "fs/fs.h"
#include "platform/files.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Runs the report program and shows reports in the viewer for other programs. Both ways read the
// report file, open the store and have reportRun feed a writer. For the viewer the text goes to a
// temporary file whose lines are indexed before it is shown; otherwise it goes to standard output
// or, through plSaveFile, to a named file. Messages are printed to standard error by the program,
// while reportShow hands back a single line to its caller.
constexpr double kProgressAfter = 1.0, kProgressEvery = 0.25; // seconds

// An empty string means the option was not given, which is why parseArgs refuses empty values.
struct ReportArgs {
    std::string name, output, html;
    bool csv = false;
};

// The usage text: on standard error after a wrong use, on standard output
// when it was asked for (--help).
void writeUsage(FILE* to = stderr) {
    std::fputs("zkreport - ZKT Report Writer Version: 01.00 (Release)\n"
               "Usage: zkreport rptfile [-o FILE] [--csv] [--html FILE]\n\n"
               "Part of the ZKT system for C. For more details, please read the README\n"
               "that comes with the ZKT tool set.\n",
               to);
}

int parseArgs(int argc, char** argv, ReportArgs& args) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Points to the string the option fills, or is null for any other argument. The same
        // pointer shows whether the option was given before.
        std::string* value = std::strcmp(a, "-o") == 0       ? &args.output
                             : std::strcmp(a, "--html") == 0 ? &args.html
                                                             : nullptr;
        // Refuses an option without a value, with an empty one, or given twice. What follows is
        // taken as the value even if it starts with a dash.
        if (value && (i + 1 >= argc || !*argv[i + 1] || !value->empty())) return -1;
        if (value)
            *value = argv[++i];
        else if (std::strcmp(a, "--csv") == 0)
            args.csv = true;
        else if (a[0] == '-' || !args.name.empty())
            return -1;
        else
            args.name = a;
    }
    bool html = !args.html.empty();
    // --html names its own output file, so it cannot be combined with -o or --csv.
    if (args.name.empty() || (html && (args.csv || !args.output.empty()))) return -1;
    return 0;
}

void tell(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

// The first message and how many more there are, for one line.
std::string firstOf(const std::vector<std::string>& errors) {
    // Three messages give the first one followed by " (and 2 more)".
    std::string text = errors.empty() ? "" : errors.front();
    if (errors.size() > 1) text += " (and " + std::to_string(errors.size() - 1) + " more)";
    return text;
}

// Opens the report's data file for reading; null, without a failure (0), for
// one never made, which is not made now. -1 with `error` set.
int openStore(const ReportDefinition& report, std::unique_ptr<Store>& store, std::string& error) {
    bool absent = false;
    store = storeOpenExisting(report.design.path, report.design.schema, absent, error);
    // A null store with result 0 is a normal outcome, and callers pass it on to reportRun as it
    // is; only a result of -1 means that `error` is set.
    return store || absent ? 0 : -1;
}

// The progress line on the screen while the records are read.
struct ScreenProgress {
    std::string what;
    ReportClock clock;
    // Relies on the order of the members: `clock` has to be declared first, as it is called here
    // to initialise these two.
    double start = clock(), last = start;

    void operator()(long long read) {
        double now = clock();
        // Quick reports show no progress at all. After the first second the line is redrawn at
        // most four times a second, however often this is called.
        if (now - start < kProgressAfter || now - last < kProgressEvery) return;
        last = now;
        std::string line = " Reading " + what + ": " + std::to_string(read) + " records ";
        // Centred on 80 columns: a line of 40 characters starts at column 20.
        FSprint(line.c_str(), 0x70, 12, static_cast<int16_t>((80 - line.size()) / 2));
        FSkeyready(); // puts the line on the screen
    }
};

// A steady clock does not jump when the time of day is set. Its zero point is arbitrary, so only
// differences between two calls mean anything.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Returns 0 or a non-zero code, with -1 turned into kStoreError and other codes of reportRun
// passed on. The screen must be ready before the call, as progress and viewer both draw on it.
int showReport(const ReportDefinition& report, std::string& error, const ReportClock& clock) {
    std::unique_ptr<Store> store;
    if (openStore(report, store, error) != 0) return kStoreError;
    ReportText text;
    text.file = std::tmpfile();
    if (!text.file) {
        error = "no room for the report's text";
        return kStoreError;
    }
    FSscroll(0, 0, 24, 79, 0);
    auto writer = reportTextWriter(report, text.file, reportToday(), -1);
    int rc = reportRun(report, store.get(), *writer, error,
                       reportProgressLine(report.design.name, clock));
    if (rc == 0 && reportIndexLines(text.file, text) != 0) rc = -1;
    // A result of -1 without a message comes from the text rather than the store, so it gets its
    // message here.
    if (rc == -1 && error.empty()) error = "no room for the report's text";
    if (rc != 0) return rc == -1 ? kStoreError : rc;
    reportView(report.title, text);
    return 0;
}

// Writes the report to `out` with `writer`; 0, or -1 after the message of a failed read.
int writeReport(const ReportDefinition& report, Store* store, ReportWriter& writer) {
    std::string error;
    int rc = reportRun(report, store, writer, error);
    // A failed write leaves `error` empty and is not reported here; for a named file writeTo does
    // that.
    if (rc != 0 && !error.empty()) tell(error);
    return rc == 0 ? 0 : -1;
}

std::unique_ptr<ReportWriter> writerFor(const ReportDefinition& report, const ReportArgs& args,
                                        FILE* out) {
    if (!args.html.empty()) return reportHtmlWriter(report, out, reportToday());
    if (args.csv) return reportCsvWriter(report, out);
    return reportTextWriter(report, out, reportToday(), report.pageLines);
}

int writeTo(const ReportDefinition& report, const ReportArgs& args) {
    std::string error;
    std::unique_ptr<Store> store;
    if (openStore(report, store, error) != 0) {
        tell(error);
        return 1;
    }
    std::string file = !args.html.empty() ? args.html : args.output;
    auto write = [&](FILE* out) {
        // The writer is a temporary that lives until writeReport returns, so each call of `write`
        // starts with a fresh one.
        return writeReport(report, store.get(), *writerFor(report, args, out));
    };
    if (file.empty()) return write(stdout) == 0 ? 0 : 1;
    bool failedRead = false;
    PlSaveResult saved = plSaveFile(file, [&](FILE* out) {
        int rc = write(out);
        // A failure with no error on the stream came from reading, and writeReport has already
        // told it. The flag keeps a misleading message about the file from following.
        failedRead = rc != 0 && std::ferror(out) == 0;
        return rc;
    });
    if (saved == PL_SAVED) return 0;
    if (!failedRead)
        tell((saved == PL_SAVE_CANT_CREATE ? "Error creating file " : "Error writing file ") +
             file);
    return 1;
}

} // namespace

ReportProgress reportProgressLine(const std::string& what, ReportClock clock) {
    // An empty clock is replaced by steadySeconds; a caller can pass its own to control when the
    // line appears.
    return ScreenProgress{what, clock ? std::move(clock) : steadySeconds};
}

// Neither prepares the screen nor configures the store, as reportMain does for itself, so the
// calling program must have done both. On failure `error` holds one line, even when the report
// file has several mistakes.
int reportShow(const std::string& name, std::string& error, const ReportClock& clock) {
    ReportDefinition report;
    std::vector<std::string> errors;
    if (reportRead(reportFilePath(name), report, errors) != 0) {
        error = firstOf(errors);
        return kStoreError;
    }
    return showReport(report, error, clock);
}

int reportMain(int argc, char** argv) {
    // Help is given only when --help stands alone; among other arguments parseArgs refuses it as
    // unknown.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        writeUsage(stdout);
        return 0;
    }
    ReportArgs args;
    if (parseArgs(argc, argv, args) != 0) {
        writeUsage();
        return 1;
    }
    ReportDefinition report;
    std::vector<std::string> errors;
    std::string error;
    if (reportRead(reportFilePath(args.name), report, errors) != 0) {
        for (const std::string& e : errors) tell(e);
        return 1;
    }
    if (storeConfigure(std::getenv("ZKT_DATABASE"), error) != 0) {
        tell(error);
        return 1;
    }
    // The viewer is used only when no output was asked for and standard output is a terminal.
    // Redirected or piped, the same command writes the plain text instead.
    bool view = args.html.empty() && !args.csv && args.output.empty() && plIsTerminal(stdout);
    if (!view) return writeTo(report, args);
    FSdetect();
    int rc = showReport(report, error, nullptr);
    // The screen is given back before the message is printed, so that the message is not lost with
    // the full-screen display.
    FSend();
    if (rc != 0) tell(error);
    return rc == 0 ? 0 : 1;
}

// Program entry: the screen initialisers, ZKopenall and the generated main that calls ZKin.
#include "compiler/compiler.h"

namespace zkcomp {

namespace {

// The parameters of the generated main and the arguments it hands to ZKin, by mainArgs.
struct MainForm {
    const char* parameters;
    const char* arguments;
};

// Indexed by run.mainArgs, so the row order is fixed: row n belongs to a main with n parameters.
// "(int argc, char *argv[])" holds one comma, classifyMainParams returns 2, and row 2 calls
// ZKin(argc, argv).
const MainForm kMainForms[] = {
    {"void", ""},
    {"int argc", "argc"},
    {"int argc, char *argv[]", "argc, argv"},
    {"int argc, char *argv[], char *env[]", "argc, argv, env"},
};

// The generated text around what varies, laid out as it is written: each
// screen's initialiser, ZKopenall, and main (its parameters, then the
// initialiser calls and data-file entries, then ZKin's arguments).
const char* const kScreenHead = R"(
void ZKinit_%s(void)
	{
)";
const char* const kScreenTail = R"(	}

)";
const char* const kOpenAllHead = R"(
void ZKopenall(void)
	{
)";
const char* const kOpenAllEntry = R"(	ZKopen(%s);
)";
const char* const kMainHead = R"(
int main(%s)
	{
	FSinit();
	ZKinit();
)";
const char* const kScreenCall = R"(	ZKinit_%s();
)";
const char* const kFileEntry = R"(	%s.fileno = %d;
	ZKfile[%d].path = "%s";
	ZKfile[%d].mainidx = "%s";
)";
const char* const kMainTail = R"(	ZKopenall();
	ZKexit(ZKin(%s));
	return 0;
	}
)";

// Must run before kMainForms is indexed: it rejects -1, and 3 is the table's last row. A new row
// needs a higher limit here.
void checkMainArgs(int mainArgs) {
    if (mainArgs == -1) {
        fputs("Error: No main function\n", stderr);
        fatalExit();
    }
    if (mainArgs > 3) {
        fputs("Error: Too many arguments in main()\n", stderr);
        fatalExit();
    }
}

// The position in run.screens is the screen's number. declareScreen emitted the same number as the
// screen's constant, so the order must not change in between.
void writeScreenInitialisers(OutputFile& out, const RunState& run) {
    for (size_t n = 0; n < run.screens.size(); ++n) {
        const ScreenEntry& entry = run.screens[n];
        emitf(out, kScreenHead, entry.screen->label.c_str());
        writeScreenTable(out, entry, "\t", static_cast<int>(n));
        emit(out, kScreenTail);
    }
}

void writeOpenAll(OutputFile& out, const RunState& run) {
    emit(out, kOpenAllHead);
    for (const DataFileEntry& entry : run.dataFiles)
        if (entry.openAtStart) emitf(out, kOpenAllEntry, entry.design->dataName.c_str());
    emit(out, kScreenTail);
}

// The vector position serves both as the fileno and as the ZKfile slot, which keeps the two in
// step.
void registerDataFiles(OutputFile& out, const RunState& run) {
    for (size_t n = 0; n < run.dataFiles.size(); ++n) {
        const Design& design = *run.dataFiles[n].design;
        int number = static_cast<int>(n);
        // A design without indexes gets an empty name, and indexes[0] is not read.
        std::string mainIndex = design.indexCount > 0 ? design.indexes[0].name : "";
        emitf(out, kFileEntry, design.dataName.c_str(), number, number,
              quotePath(design.fileName).c_str(), number, cStringText(mainIndex).c_str());
    }
}

} // namespace

// Doubles only a backslash with no backslash beside it, so a path already written with pairs stays
// as it is: a\b becomes a\\b, and a\\b is unchanged. The length limit applies to the path before
// doubling.
std::string quotePath(const std::string& path) {
    if (path.size() > kMaxQuotedPath) {
        fputs("cpath error\n", stderr);
        fatalExit();
    }
    std::string doubled;
    for (size_t i = 0; i < path.size(); ++i) {
        bool lone = path[i] == '\\' && (i == 0 || path[i - 1] != '\\') &&
                    (i + 1 == path.size() || path[i + 1] != '\\');
        if (lone) doubled += '\\';
        doubled += path[i];
    }
    return cStringText(doubled, false);
}

void writeProgramEntry(RunState& run) {
    checkMainArgs(run.mainArgs);
    OutputFile& out = run.output;
    const MainForm& form = kMainForms[run.mainArgs];
    // The initialisers and ZKopenall are defined ahead of main, which calls them.
    writeScreenInitialisers(out, run);
    writeOpenAll(out, run);
    emitf(out, kMainHead, form.parameters);
    for (const ScreenEntry& entry : run.screens)
        emitf(out, kScreenCall, entry.screen->label.c_str());
    // These lines land inside main's body, before the ZKopenall call in kMainTail, so paths and
    // indexes are set when the files are opened.
    registerDataFiles(out, run);
    emitf(out, kMainTail, form.arguments);
}

} // namespace zkcomp

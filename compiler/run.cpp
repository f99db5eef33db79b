// zkcomp's run: arguments, the temporary output, the passes in order, and every stop.
#include "compiler/compiler.h"

#include "platform/files.h"

#include <cstring>
#include <new>

namespace zkcomp {

const char* const kTempOutputName = "ZKCTMP.TMP";

namespace {

// How a stop ends the run; thrown by fatalExit and internalStop, caught only
// by zkcompMain, so it never leaves the compiler.
struct RunStop {
    bool keepTemp;
};

void writeUsage(FILE* to) {
    fputs("zkcomp - Quorvane Compiler", to);
    fputs(" Version: ", to);
    fputs("01.00 (Release)\n", to);
    fputs("Usage: ", to);
    fputs("zkcomp sourcefile [...]", to);
    fputs("\n\n", to);
    fputs("Part of the ZKT system for C. For more details, please ", to);
    fputs("read the README\nthat comes with the ZKT tool set.\n", to);
}

// The first argument that does not begin with '-', or null.
const char* sourceArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') return argv[i];
    return nullptr;
}

void openTempOutput(RunState& run) {
    if (openOutput(run.output, plCreate(kTempOutputName)) != 0) {
        fputs("Can't open temporary file\n", stderr);
        fatalExit();
    }
}

// Source pass, generated routines and program entry, into ZKCTMP.TMP, which is to
// become `outputName`.
void translate(RunState& run, const std::string& sourceName, const std::string& outputName) {
    openTempOutput(run);
    if (lineMarksWanted()) startLineMarks(run, outputName);
    emit(run.output, "#include <zkt.h>\n\n");
    processSource(run, sourceName);
    markGeneratedText(run);
    writeConversionRoutines(run.output, run);
    writeProgramEntry(run);
    if (closeOutput(run.output) != 0) { // every write, the flush and the close
        fputs("File write error\n", stderr);
        fatalExit();
    }
}

// After a stop: the inputs are closed already (they unwound with their
// passes); the temporary output is deleted, or kept with what was written.
int endStoppedRun(RunState& run, bool keepTemp) {
    run.inputs.clear();
    if (keepTemp) {
        closeOutput(run.output);
        return 1;
    }
    abandonOutput(run.output);
    plRemove(kTempOutputName);
    return 1;
}

// Translates, catching every stop of the run; 0 when ZKCTMP.TMP is complete.
int translateGuarded(RunState& run, const std::string& sourceName, const std::string& outputName) {
    try {
        translate(run, sourceName, outputName);
    } catch (const RunStop& stop) {
        return endStoppedRun(run, stop.keepTemp);
    } catch (const std::bad_alloc&) {
        fputs("Out of memory - Terminating\n", stderr);
        return endStoppedRun(run, false);
    }
    return 0;
}

} // namespace

void fatalExit() {
    throw RunStop{false};
}

void internalStop() {
    throw RunStop{true};
}

} // namespace zkcomp

int zkcompMain(int argc, char** argv) {
    using namespace zkcomp;
    if (argc == 2 && strcmp(argv[1], "--help") == 0) { // asked for: no failure
        writeUsage(stdout);
        return 0;
    }
    const char* argument = sourceArgument(argc, argv);
    if (!argument) {
        writeUsage(stderr);
        return 1;
    }
    PlDirectoryLock turn; // runs in one directory share ZKCTMP.TMP: they take turns
    plLockDirectory(".", turn);
    RunState run;
    std::string stem = stripExtension(argument);
    if (translateGuarded(run, plUpper(stem + ".ZKT"), stem + ".C") != 0) return 1;
    // One rename replaces the previous output, which stays whole when it fails.
    return plReplaceFile(kTempOutputName, stem + ".C") == 0 ? 0 : 255;
}

// zkcomp's run: arguments, the temporary output, the passes in order, fatalExit.
#include "compiler/compiler.h"

#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <new>

const char* const kTempOutputName = "ZKCTMP.TMP";

namespace {

RunState* gRun = nullptr; // the run that fatalExit and the exit handlers close down

void writeUsage() {
    fputs("zkcomp - Quorvane Compiler", stderr);
    fputs(" Version: ", stderr);
    fputs("01.00 (Release)\n", stderr);
    fputs("Usage: ", stderr);
    fputs("zkcomp sourcefile [...]", stderr);
    fputs("\n\n", stderr);
    fputs("Part of the ZKT system for C. For more details, please ", stderr);
    fputs("read the README\nthat comes with the ZKT tool set.\n", stderr);
}

// The first argument that does not begin with '-', or null.
const char* sourceArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') return argv[i];
    return nullptr;
}

// The stops that end the run with exit() (OOGA OOGA, Ouch!!, ...) leave the
// temporary output holding what was written so far.
void writePendingOutput() {
    if (gRun) closeOutput(gRun->output);
}

void outOfMemory() {
    std::set_new_handler(nullptr); // a second failure inside fatalExit must not loop
    fputs("Out of memory - Terminating\n", stderr);
    fatalExit();
}

void openTempOutput(RunState& run) {
    if (openOutput(run.output, plCreate(kTempOutputName)) != 0) {
        fputs("Can't open temporary file\n", stderr);
        fatalExit();
    }
}

// Source pass, generated routines and program entry, into ZKCTMP.TMP.
void translate(RunState& run, const std::string& sourceName) {
    openTempOutput(run);
    emit(run.output, "#include <zkt.h>\n\n");
    processSource(run, sourceName);
    writeConversionRoutines(run.output, run);
    writeProgramEntry(run);
    closeOutput(run.output);
}

} // namespace

void fatalExit() {
    if (gRun) {
        for (InputFile* input : gRun->inputs) closeInput(*input);
        gRun->inputs.clear();
        abandonOutput(gRun->output);
    }
    plRemove(kTempOutputName);
    std::exit(1);
}

int zkcompMain(int argc, char** argv) {
    const char* argument = sourceArgument(argc, argv);
    if (!argument) {
        writeUsage();
        return 1;
    }
    RunState run; // automatic: still alive when a stop calls exit() and writePendingOutput runs
    gRun = &run;
    std::atexit(writePendingOutput);
    std::set_new_handler(outOfMemory);
    std::string stem = stripExtension(argument);
    translate(run, plUpper(stem + ".ZKT"));
    std::string outputName = stem + ".C";
    plRemove(outputName);
    int status = plRename(kTempOutputName, outputName) == 0 ? 0 : 255;
    gRun = nullptr;
    return status;
}

// zkcomp's run: arguments, the temporary output, the passes in order, fatalExit.
#include "compiler/compiler.h"

#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <new>

const char* const kTempOutputName = "ZKCTMP.TMP";

namespace {

RunState* gRun = nullptr; // the run fatalExit and the out-of-memory handler wind up

void writeUsage() {
    fputs("zkcomp - Quorvane Compiler", stderr);
    fputs(" Version: ", stderr);
    fputs("01.00 (Release)\n", stderr);
    fputs("Usage: ", stderr);
    fputs("zkcomp sourcefile [...]", stderr);
    fputs("\n\n", stderr);
    fputs("Part of the ZKT system for C. For more details, please ", stderr);
    fputs("see the README that comes with the tool set.\n", stderr);
}

// The first argument that does not begin with '-', or null.
const char* sourceArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') return argv[i];
    return nullptr;
}

void outOfMemory() {
    std::set_new_handler(nullptr); // a second failure inside fatalExit must not loop
    fputs("Out of memory - Terminating\n", stderr);
    fatalExit();
}

void openTempOutput(RunState& run) {
    if (attachBuffer(run.output, plCreate(kTempOutputName)) != 0) {
        fputs("Can't open temporary file\n", stderr);
        fatalExit();
    }
}

// Source pass, generated routines and program entry, into ZKCTMP.TMP.
void translate(RunState& run, const std::string& sourceName) {
    openTempOutput(run);
    fputs("#include <zkt.h>\n\n", run.output.file);
    processSource(run, sourceName);
    writeConversionRoutines(run.output.file, run);
    writeProgramEntry(run);
    closeBuffered(run.output);
}

} // namespace

BufferedFile::~BufferedFile() { closeBuffered(*this); }

int attachBuffer(BufferedFile& stream, FILE* opened) {
    if (!opened) return -1;
    stream.buffer.reset(new char[kStreamBuffer]);
    setvbuf(opened, stream.buffer.get(), _IOFBF, kStreamBuffer);
    stream.file = opened;
    return 0;
}

int closeBuffered(BufferedFile& stream) {
    int result = 0;
    if (stream.file) result = fclose(stream.file) == 0 ? 0 : -1;
    stream.file = nullptr;
    stream.buffer.reset();
    return result;
}

void fatalExit() {
    if (gRun) {
        for (BufferedFile* input : gRun->inputs) closeBuffered(*input);
        gRun->inputs.clear();
        closeBuffered(gRun->output);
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
    RunState run; // automatic: its buffers outlive the streams even when exit() ends the run
    gRun = &run;
    std::set_new_handler(outOfMemory);
    std::string stem = stripExtension(argument);
    translate(run, plUpper(stem + ".ZKT"));
    std::string outputName = stem + ".C";
    plRemove(outputName);
    int status = plRename(kTempOutputName, outputName) == 0 ? 0 : 255;
    gRun = nullptr;
    return status;
}

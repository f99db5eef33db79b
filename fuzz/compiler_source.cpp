// Fuzz target: zkcomp's source pass and its directives, then the generated
// routines, on the input as the source PROG.ZKT, in a private folder holding
// the designs and screens of two of the compiler's test cases and two include
// files.
//
// The compiler ends a failed run with exit(). This target is linked with
// --wrap=exit: during a run, exit() closes what the run still has open and
// jumps back here, where the run's state is freed. Only temporaries of the
// frames left that way leak; leak checks are off for this target.
#include "compiler/compiler.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "tests/compiler/harness.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::jmp_buf gBack;
RunState* gFuzzRun = nullptr; // the run in progress

void makeFixtures() {
    std::string recipe;
    for (const char* name : {"cust", "screens"})
        recipe +=
            readFile(std::string(ZKT_SOURCE_DIR "/tests/compiler/golden/") + name + "/fixtures") +
            "\n";
    std::string problem = buildFixtures(".", recipe);
    if (!problem.empty()) {
        std::fprintf(stderr, "zkt fuzz: fixtures: %s\n", problem.c_str());
        std::abort();
    }
    writeFile("INC.H", "int shared;\n!file STOCK DATA\\STOCK\n");
    writeFile("LOOP.H", "int again;\n!include loop.h\n");
}

// zkcomp's run on PROG.ZKT, as zkcompMain does it.
void translate(RunState& run) {
    if (openOutput(run.output, plCreate(kTempOutputName)) != 0) return;
    emit(run.output, "#include <zkt.h>\n\n");
    processSource(run, "PROG.ZKT");
    writeConversionRoutines(run.output, run);
    writeProgramEntry(run);
    closeOutput(run.output);
    plRename(kTempOutputName, "PROG.C");
}

} // namespace

extern "C" [[noreturn]] void __real_exit(int status);

// While the run's frames are still there, their open files are closed.
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (!gFuzzRun) __real_exit(status);
    for (InputFile* input : gFuzzRun->inputs) closeInput(*input);
    gFuzzRun->inputs.clear();
    abandonOutput(gFuzzRun->output);
    std::longjmp(gBack, 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        fuzzEnterPrivateFolder();
        makeFixtures();
        ready = true;
    }
    fuzzWriteInput("PROG.ZKT", data, size);
    std::unique_ptr<RunState> run(new RunState);
    gFuzzRun = run.get();
    if (setjmp(gBack) == 0) translate(*run);
    gFuzzRun = nullptr;
    run.reset();
    std::remove("PROG.C");
    std::remove(kTempOutputName);
    return 0;
}

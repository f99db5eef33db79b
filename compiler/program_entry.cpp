// Program entry: the screen initialisers, ZKopenall and the generated main that calls ZKin.
#include "compiler/compiler.h"

namespace zkcomp {

namespace {

// The parameters of the generated main and the arguments it hands to ZKin, by mainArgs.
struct MainForm {
    const char* parameters;
    const char* arguments;
};

const MainForm kMainForms[] = {
    {"void", "));\n"},
    {"int argc", "argc));\n"},
    {"int argc, char *argv[]", "argc, argv));\n"},
    {"int argc, char *argv[], char *env[]", "argc, argv, env));\n"},
};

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

void writeScreenInitialisers(OutputFile& out, const RunState& run) {
    for (size_t n = 0; n < run.screens.size(); ++n) {
        const ScreenEntry& entry = run.screens[n];
        emitf(out, "\nvoid ZKinit_%s(void)\n\t{\n", entry.screen->label.c_str());
        writeScreenTable(out, entry, "\t", static_cast<int>(n));
        emit(out, "\t}\n\n");
    }
}

void writeOpenAll(OutputFile& out, const RunState& run) {
    emit(out, "\nvoid ZKopenall(void)\n\t{\n");
    for (const DataFileEntry& entry : run.dataFiles)
        if (entry.openAtStart) emitf(out, "\tZKopen(%s);\n", entry.design->dataName.c_str());
    emit(out, "\t}\n\n");
}

void registerDataFiles(OutputFile& out, const RunState& run) {
    for (size_t n = 0; n < run.dataFiles.size(); ++n) {
        const Design& design = *run.dataFiles[n].design;
        int number = static_cast<int>(n);
        std::string mainIndex = design.indexCount > 0 ? design.indexes[0].name : "";
        emitf(out, "\t%s.fileno = %d;\n", design.dataName.c_str(), number);
        emitf(out, "\tZKfile[%d].path = \"%s\";\n\tZKfile[%d].mainidx = \"%s\";\n", number,
              quotePath(design.fileName).c_str(), number, cStringText(mainIndex).c_str());
    }
}

} // namespace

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
    writeScreenInitialisers(out, run);
    writeOpenAll(out, run);
    emitf(out, "\nint main(%s)\n\t{\n", form.parameters);
    emit(out, "\tFSinit();\n\tZKinit();\n");
    for (const ScreenEntry& entry : run.screens)
        emitf(out, "\tZKinit_%s();\n", entry.screen->label.c_str());
    registerDataFiles(out, run);
    emit(out, "\tZKopenall();\n");
    emitf(out, "\tZKexit(ZKin(%s", form.arguments);
    emit(out, "\treturn 0;\n\t}\n");
}

} // namespace zkcomp

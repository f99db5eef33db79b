// Directives: the keyword table, the words of a directive chunk, dispatch and "Bad line: ".
#include "compiler/compiler.h"

#include "platform/files.h"

#include <cstring>

namespace zkcomp {

namespace {

int fileDirective(RunState& run) {
    return declareDataFile(run, directiveWord(run.chunk, 1), plUpper(directiveWord(run.chunk, 2)),
                           true);
}

int cfileDirective(RunState& run) {
    return declareDataFile(run, directiveWord(run.chunk, 1), plUpper(directiveWord(run.chunk, 2)),
                           false);
}

int screenDirective(RunState& run) {
    return declareScreen(run, directiveWord(run.chunk, 1), plUpper(directiveWord(run.chunk, 2)));
}

constexpr size_t kMaxIncludeDepth = 64; // included files open at once, below the source

// 0 when the file can be included, else -1 after saying why not: a file that is
// being read already, or the run's own output, would be read without end, and so
// would includes nested without limit.
int checkInclude(const RunState& run, const std::string& name) {
    if (run.inputs.size() > kMaxIncludeDepth) {
        fprintf(stderr, "Error: Includes nested deeper than 64 levels at %s\n", name.c_str());
        return -1;
    }
    if (plIsSameFile(run.output.file, name)) {
        fprintf(stderr, "Error: Can't include %s, the compiler's own output\n", name.c_str());
        return -1;
    }
    for (const InputFile* input : run.inputs) {
        if (!plIsSameFile(input->file, name)) continue;
        fprintf(stderr, "Error: Include loop: %s is already being read\n", name.c_str());
        return -1;
    }
    return 0;
}

int includeDirective(RunState& run) {
    std::string name = directiveWord(run.chunk, 1);
    if (checkInclude(run, name) != 0) return -1;
    processSource(run, name); // reuses the chunk buffer
    return 0;
}

struct Directive {
    const char* keyword; // matches as a prefix of the chunk
    int (*run)(RunState&);
    bool generates; // writes declarations in its place
};

// In the order they are tried: "!file" before "!filexyz" could mean anything else.
const Directive kDirectives[] = {
    {"!file", fileDirective, true},
    {"!cfile", cfileDirective, true},
    {"!screen", screenDirective, true},
    {"!include", includeDirective, false},
};

} // namespace

std::string directiveWord(const char* chunk, int n) {
    const char* p = chunk;
    for (int i = 0; i < n; ++i) {
        while (*p && !isBlank(*p)) ++p;
        while (*p && isBlank(*p)) ++p;
    }
    const char* end = p;
    while (*end && !isBlank(*end)) ++end;
    return std::string(p, end);
}

void dispatchDirective(RunState& run) {
    for (const Directive& directive : kDirectives) {
        // A cheap test first: most dropped directives differ in their first letter.
        if (run.chunk[1] != directive.keyword[1]) continue;
        if (strncmp(run.chunk, directive.keyword, strlen(directive.keyword)) != 0) continue;
        if (directive.generates) markGeneratedText(run);
        if (directive.run(run) != 0) {
            fputs("Bad line: ", stderr);
            fwrite(run.chunk, 1, run.chunkLength, stderr);
            fatalExit();
        }
        if (directive.generates) endGeneratedText(run);
        return;
    }
    // Any other directive chunk is dropped, with a warning: a mistyped
    // directive would otherwise only show as C that does not compile.
    std::string where = "line " + std::to_string(run.marks.chunkLine);
    if (run.inputs.size() > 1) where += " of " + run.inputs.back()->name;
    fprintf(stderr, "Warning: unknown directive %s (%s)\n", directiveWord(run.chunk, 0).c_str(),
            where.c_str());
}

} // namespace zkcomp

// Line marks: `#line` directives that send the C compiler's messages to the source's own lines.
#include "compiler/compiler.h"

#include "platform/files.h"

#include <cstdlib>
#include <cstring>

namespace zkcomp {

namespace {

// The C text state at the end of the output, as far as a mark cares: a mark can stand only
// at the start of a line of code, not in a comment and not after a line spliced by `\`.
enum Lexical {
    kCode,
    kCodeSlash,   // a `/` that may begin a comment
    kLineComment, // `//` up to the end of the line
    kBlockComment,
    kBlockStar, // a `*` that may end the comment
    kString,
    kChar,
    kEscape = 0x100, // in a string or character: the next byte is taken as it is
    kSplice = 0x200, // elsewhere: a `\` that joins the next line when a newline follows
};

int codeStep(char c) {
    switch (c) {
    case '/': return kCodeSlash;
    case '"': return kString;
    case '\'': return kChar;
    default: return kCode;
    }
}

// The state after one byte, leaving the flags aside.
int step(int state, char c) {
    switch (state) {
    case kCodeSlash:
        if (c == '*') return kBlockComment;
        if (c == '/') return kLineComment;
        return codeStep(c);
    case kLineComment: return c == '\n' ? kCode : kLineComment;
    case kBlockComment: return c == '*' ? kBlockStar : kBlockComment;
    case kBlockStar: return c == '/' ? kCode : c == '*' ? kBlockStar : kBlockComment;
    case kString: return c == '"' || c == '\n' ? kCode : kString;
    case kChar: return c == '\'' || c == '\n' ? kCode : kChar;
    default: return codeStep(c);
    }
}

// Takes one byte of source text into the state of the output's end.
void take(LineMarks& m, char c) {
    if (m.lexical & kEscape) {
        m.lexical &= ~kEscape;
        m.lineStart = false;
        return;
    }
    bool spliced = (m.lexical & kSplice) != 0;
    m.lexical &= ~kSplice;
    if (spliced && c == '\n') {
        m.lineStart = false; // the line goes on
        return;
    }
    bool quoted = m.lexical == kString || m.lexical == kChar;
    if (c == '\\') {
        m.lexical |= quoted ? kEscape : kSplice;
        m.lineStart = false;
        return;
    }
    m.lexical = step(m.lexical, c);
    m.lineStart = c == '\n';
}

bool canMark(const LineMarks& m) {
    return m.lineStart && m.lexical == kCode;
}

// The line the C compiler gives output line `line`, and the file, by the last mark.
bool believes(const LineMarks& m, long line, const std::string& file, long wanted) {
    return m.file == file && m.line + (line - m.at) == wanted;
}

// Writes a mark that makes the next line line `line` of `file`.
void writeMark(RunState& run, const std::string& file, long line) {
    LineMarks& m = run.marks;
    long here = outputLine(run.output);
    emitf(run.output, "#line %ld \"%s\"\n", line, cStringText(file).c_str());
    m.file = file;
    m.line = line;
    m.at = here + 1;
}

// A mark that makes the text written next line `line` of `file`, unless it is so already.
void markFor(RunState& run, const std::string& file, long line) {
    if (believes(run.marks, outputLine(run.output), file, line)) return;
    writeMark(run, file, line);
}

} // namespace

bool lineMarksWanted() {
    const char* setting = std::getenv("ZKT_LINES");
    return setting && std::strcmp(setting, "1") == 0;
}

void startLineMarks(RunState& run, const std::string& outputDos) {
    LineMarks& m = run.marks;
    m.on = true;
    m.outputName = plNewHostPath(outputDos);
    m.file = m.outputName;
    m.line = m.at = 1;
    run.output.countLines = true;
}

int writeMarkedText(RunState& run, const char* text, int length) {
    LineMarks& m = run.marks;
    const std::string& file = run.inputs.back()->markName;
    long line = m.chunkLine;
    bool wanted = !believes(m, outputLine(run.output), file, line);
    int from = 0;
    for (int i = 0; i < length; ++i) {
        if (wanted && canMark(m)) {
            if (writeOutput(run.output, text + from, i - from) != 0) return -1;
            from = i;
            markFor(run, file, line);
            wanted = false;
        }
        take(m, text[i]);
        if (text[i] == '\n') ++line;
    }
    return writeOutput(run.output, text + from, length - from);
}

void markGeneratedText(RunState& run) {
    if (!run.marks.on || !canMark(run.marks)) return;
    long here = outputLine(run.output);
    if (!believes(run.marks, here, run.marks.outputName, here))
        writeMark(run, run.marks.outputName, here + 1);
}

void endGeneratedText(RunState& run) {
    LineMarks& m = run.marks;
    if (!m.on) return;
    m.lexical &= ~(kEscape | kSplice);
    if (m.lexical == kLineComment || m.lexical == kCodeSlash) m.lexical = kCode; // the newline
    m.lineStart = true;
}

} // namespace zkcomp

// The source pass: chunks read from the source and its includes, `main` renamed, text copied.
#include "compiler/compiler.h"

#include "platform/files.h"

#include <algorithm>
#include <cstring>

namespace zkcomp {

namespace {

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool startsWith(const char* text, int length, const char* word) {
    int n = static_cast<int>(strlen(word));
    return length >= n && memcmp(text, word, n) == 0;
}

// A chunk of C text: renames an accepted `main` to ZKin and copies the chunk out.
void copyTextChunk(RunState& run) {
    char* chunk = run.chunk;
    int length = run.chunkLength;
    int at = findMainWord(chunk, length);
    if (at >= 0) {
        run.mainArgs = classifyMainParams(chunk + at + 4, length - at - 4);
        chunk[at] = 'Z';
        chunk[at + 1] = 'K';
    }
    int written =
        run.marks.on ? writeMarkedText(run, chunk, length) : writeOutput(run.output, chunk, length);
    if (written != 0) {
        fputs("File write error\n", stderr);
        fatalExit();
    }
}

// The chunk's line in its file, and the line of the next chunk.
void countChunkLines(RunState& run, InputFile& input) {
    run.marks.chunkLine = input.line;
    input.line += std::count(run.chunk, run.chunk + run.chunkLength, '\n');
}

// Bytes that end a run of ordinary text: a `;` ends the chunk after it, a CR may
// begin a CR LF pair, a `!` ends the chunk before it when it follows a newline, and a
// newline ends a directive chunk (it is looked for only there).
enum BreakKind { kSemicolon, kCarriageReturn, kBang, kNewline };
const char kBreaks[4] = {';', '\r', '!', '\n'};

// Refills the buffer when it is used up; false at the end of the file.
bool fillBuffer(InputFile& input) {
    if (input.position < input.filled) return true;
    input.filled = static_cast<int>(fread(input.buffer.get(), 1, kStreamBuffer, input.file));
    input.position = 0;
    for (int& next : input.nextBreak) next = -1;
    return input.filled > 0;
}

// Where the next break byte of a kind is, at or after the read position (the end of
// the buffer when there is none). Each is looked up once per occurrence, not per chunk.
int nextOfKind(InputFile& input, BreakKind kind) {
    int& next = input.nextBreak[kind];
    if (next < input.position) {
        const char* from = input.buffer.get() + input.position;
        const void* found = memchr(from, kBreaks[kind], input.filled - input.position);
        next = found ? static_cast<int>(static_cast<const char*>(found) - input.buffer.get())
                     : input.filled;
    }
    return next;
}

// Where the ordinary text at the read position ends at the latest, for a chunk that
// holds n characters: the next CR, `!` or (in a directive) newline, the end of the
// buffer or the chunk limit.
int runLimit(InputFile& input, const char* chunk, int n) {
    int limit = std::min(input.filled, input.position + (kChunkSize - 1 - n));
    limit = std::min(limit, nextOfKind(input, kCarriageReturn));
    limit = std::min(limit, nextOfKind(input, kBang));
    if (n > 0 && chunk[0] == '!') limit = std::min(limit, nextOfKind(input, kNewline));
    return limit;
}

// Appends the text up to the limit, or up to and with a `;` before it. True when a
// `;` ended the chunk.
bool copyRun(InputFile& input, char* chunk, int& n, int limit) {
    int semicolon = nextOfKind(input, kSemicolon);
    int end = semicolon < limit ? semicolon + 1 : limit;
    memcpy(chunk + n, input.buffer.get() + input.position, end - input.position);
    n += end - input.position;
    input.position = end;
    return semicolon < limit;
}

// Handles the CR, `!` or newline at the read position; true when it ends the chunk.
bool takeBreak(InputFile& input, char* chunk, int& n) {
    char c = input.buffer[input.position];
    if (c == '!' && n > 0 && chunk[n - 1] == '\n') return true; // it begins the next chunk
    ++input.position;
    if (c == '\r' && fillBuffer(input) && input.buffer[input.position] == '\n') {
        ++input.position;
        c = '\n';
    }
    chunk[n++] = c;
    return c == '\n' && chunk[0] == '!';
}

} // namespace

void processSource(RunState& run, const std::string& name) {
    InputFile input;
    if (openInput(input, plOpenRead(name)) != 0) {
        fprintf(stderr, "Can't open %s\n", name.c_str());
        fatalExit();
    }
    if (run.marks.on) input.markName = plHostPath(name);
    input.name = name;
    run.inputs.push_back(&input);
    while ((run.chunkLength = readChunk(input, run.chunk)) >= 0) {
        countChunkLines(run, input); // for line marks, and for the warnings
        if (run.chunk[0] == '!')
            dispatchDirective(run);
        else
            copyTextChunk(run);
    }
    run.inputs.pop_back();
    closeInput(input);
}

int readChunk(InputFile& input, char* chunk) {
    int n = 0;
    while (n < kChunkSize - 1 && fillBuffer(input)) {
        if (copyRun(input, chunk, n, runLimit(input, chunk, n))) break;
        bool atBreak = n < kChunkSize - 1 && input.position < input.filled;
        if (atBreak && takeBreak(input, chunk, n)) break;
    }
    chunk[n] = 0;
    return n > 0 ? n : -1;
}

int findMainWord(const char* chunk, int length) {
    const char* end = chunk + length;
    for (const char* m = chunk; (m = static_cast<const char*>(memchr(m, 'm', end - m))); ++m) {
        if (end - m < 4) break;
        if (memcmp(m, "main", 4) != 0) continue;
        int at = static_cast<int>(m - chunk);
        bool freeBefore = at == 0 || !isWordChar(chunk[at - 1]);
        bool freeAfter = at + 4 == length || !isWordChar(chunk[at + 4]);
        return freeBefore && freeAfter ? at : -1; // only the first occurrence counts
    }
    return -1;
}

int classifyMainParams(const char* text, int length) {
    int args = 1, sinceParen = 1;
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (c == ')') return sinceParen == 0 ? 0 : args;
        if (isBlank(c)) continue;
        sinceParen = c == '(' ? 0 : sinceParen + 1;
        if (startsWith(text + i, length - i, "void")) return 0;
        if (c == ',') ++args;
    }
    return args;
}

} // namespace zkcomp

// The source pass: chunks read from the source and its includes, `main` renamed, text copied.
#include "compiler/compiler.h"

#include "platform/platform.h"

#include <cstring>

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
    if (fwrite(chunk, 1, length, run.output.file) != static_cast<size_t>(length)) {
        fputs("File write error\n", stderr);
        fatalExit();
    }
}

} // namespace

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void processSource(RunState& run, const std::string& name) {
    BufferedFile input;
    if (attachBuffer(input, plOpenRead(name)) != 0) {
        fprintf(stderr, "Can't open %s\n", name.c_str());
        fatalExit();
    }
    run.inputs.push_back(&input);
    while ((run.chunkLength = readChunk(input.file, run.chunk)) >= 0) {
        if (run.chunk[0] == '!')
            dispatchDirective(run);
        else
            copyTextChunk(run);
    }
    run.inputs.pop_back();
    closeBuffered(input);
}

int readChunk(FILE* input, char* buffer) {
    int n = 0;
    while (n < kChunkSize - 1) {
        int c = plGetTextChar(input);
        if (c == EOF) break;
        if (c == '!' && n > 0 && buffer[n - 1] == '\n') {
            ungetc(c, input); // the '!' begins the next chunk, a directive
            break;
        }
        buffer[n++] = static_cast<char>(c);
        if (c == ';' || (c == '\n' && buffer[0] == '!')) break;
    }
    buffer[n] = 0;
    return n > 0 ? n : -1;
}

int findMainWord(const char* chunk, int length) {
    for (int at = 0; at + 4 <= length; ++at) {
        if (memcmp(chunk + at, "main", 4) != 0) continue;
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

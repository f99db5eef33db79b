// The compiler's streams: inputs read in 16384-byte blocks, the output gathered and written so.
#include "compiler/compiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

namespace zkcomp {

namespace {

// Writes what is waiting; 0, or -1 when the file took less.
int flushOutput(OutputFile& output) {
    // Newlines must be counted before the buffer is reused, or the line numbers for marks would
    // fall behind.
    if (output.countLines) outputLine(output);
    output.counted = 0;
    size_t waiting = static_cast<size_t>(output.filled);
    output.filled = 0;
    if (fwrite(output.buffer.get(), 1, waiting, output.file) == waiting) return 0;
    // Stays set until the next openOutput. emit and emitf drop write results, so closeOutput
    // reports the failure from this flag.
    output.failed = true;
    return -1;
}

} // namespace

// Gives the line the next byte will stand on: after two newlines it is 3. Only bytes added since
// the last call are scanned, from counted to filled.
long outputLine(OutputFile& output) {
    const char* buffer = output.buffer.get();
    output.lines += std::count(buffer + output.counted, buffer + output.filled, '\n');
    output.counted = output.filled;
    return output.lines + 1;
}

// Closes the file when a stop unwinds through processSource; after a normal closeInput it finds
// nothing left to close.
InputFile::~InputFile() {
    closeInput(*this);
}

OutputFile::~OutputFile() {
    closeOutput(*this);
}

int openInput(InputFile& input, FILE* opened) {
    if (!opened) return -1;
    input.buffer.reset(new char[kStreamBuffer]);
    setvbuf(opened, nullptr, _IONBF, 0); // blocks go straight into input.buffer
    input.file = opened;
    // Equal positions make the first fillBuffer call read a block.
    input.filled = input.position = 0;
    return 0;
}

int openOutput(OutputFile& output, FILE* opened) {
    if (!opened) return -1;
    output.buffer.reset(new char[kStreamBuffer]);
    setvbuf(opened, nullptr, _IONBF, 0); // blocks come whole from output.buffer
    output.file = opened;
    output.filled = 0;
    output.failed = false;
    output.lines = output.counted = 0;
    return 0;
}

void closeInput(InputFile& input) {
    if (input.file) fclose(input.file);
    input.file = nullptr;
    input.buffer.reset();
}

// Closes the file even when the flush failed, and returns -1 if any write since opening fell
// short. A second call returns 0 and does nothing.
int closeOutput(OutputFile& output) {
    if (!output.file) return 0;
    int result = flushOutput(output);
    if (fflush(output.file) != 0 || output.failed) result = -1;
    if (fclose(output.file) != 0) result = -1;
    output.file = nullptr;
    output.buffer.reset();
    return result;
}

void abandonOutput(OutputFile& output) {
    // Emptying the buffer first leaves closeOutput nothing to write.
    output.filled = output.counted = 0;
    closeOutput(output);
}

// Flushes only when the buffer is full and text remains. With 16000 of 16384 bytes used, 1000 more
// are split into 384 and 616.
int writeOutputInParts(OutputFile& output, const char* text, size_t length) {
    int result = 0;
    while (length > 0) {
        if (output.filled == kStreamBuffer && flushOutput(output) != 0) result = -1;
        size_t part = std::min(length, static_cast<size_t>(kStreamBuffer - output.filled));
        memcpy(output.buffer.get() + output.filled, text, part);
        output.filled += static_cast<int>(part);
        text += part;
        length -= part;
    }
    return result;
}

void emit(OutputFile& output, const char* text) {
    writeOutput(output, text, strlen(text));
}

void emitf(OutputFile& output, const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    int room = kStreamBuffer - output.filled;
    int length = vsnprintf(output.buffer.get() + output.filled, room, format, args);
    // The terminating null needs a byte too: a room of 10 takes 9 characters. When the text
    // doesn't fit, filled is unchanged, so the cut-off piece isn't counted as output.
    if (length >= 0 && length < room) {
        output.filled += length; // it fitted
    } else if (length >= 0) {
        std::string text(static_cast<size_t>(length) + 1, '\0');
        vsnprintf(&text[0], text.size(), format, again);
        writeOutput(output, text.data(), static_cast<size_t>(length));
    }
    va_end(again);
    va_end(args);
}

} // namespace zkcomp

// zkcomp: the source compiler's run state and its passes, from source text to generated C.
#pragma once

#include "formats/design.h"
#include "formats/screen.h"
#include "platform/files.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Everything of the layer but its entry point lives in this namespace.
namespace zkcomp {

constexpr int kChunkSize = 1024;     // a chunk and its terminating NUL
constexpr int kStreamBuffer = 16384; // buffer of every file the compiler opens
constexpr int kMaxDataFileEntries = 32;
constexpr int kMaxScreenEntries = 16;
constexpr int kMaxQuotedPath = 70;
constexpr int kMaxDataFileFields = 255;   // ptrarray's 256 entries end with a null pointer
extern const char* const kTempOutputName; // "ZKCTMP.TMP", in the current directory

// An input file, read in blocks into its own 16384-byte buffer (stdio is left
// unbuffered), so that chunks are cut out of memory, not read byte by byte.
struct InputFile {
    FILE* file = nullptr;
    std::unique_ptr<char[]> buffer;
    int filled = 0;                      // bytes in the buffer
    int position = 0;                    // the next byte to read
    int nextBreak[4] = {-1, -1, -1, -1}; // where the next `;`, CR, `!`, LF are, once looked up
    long line = 1;                       // line of the next chunk, counted with line marks on
    std::string markName;                // the file as line marks name it
    std::string name;                    // the file as the source or its !include names it
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();
};

// The temporary output: text gathered in a 16384-byte buffer and written in blocks.
struct OutputFile {
    FILE* file = nullptr;
    std::unique_ptr<char[]> buffer;
    int filled = 0;          // bytes waiting to be written
    bool failed = false;     // a write of a full buffer came up short
    bool countLines = false; // with line marks on: the newlines written are counted
    long lines = 0;          // newlines written up to `counted` in the buffer
    int counted = 0;
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
};

#if defined(__GNUC__)
#define ZKC_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define ZKC_PRINTF(f, a)
#endif

// --- Streams (streams.cpp) ---------------------------------------------------
// Take over an opened stream (may be null); 0, or -1 when there is none.
int openInput(InputFile& input, FILE* opened);
int openOutput(OutputFile& output, FILE* opened);
void closeInput(InputFile& input);
// Writes what is waiting and closes; 0, or -1 when this or any earlier write,
// or the close, failed.
int closeOutput(OutputFile& output);
// Closes without writing what is still waiting (the file is about to be deleted).
void abandonOutput(OutputFile& output);
// Appends text that does not fit in what is left of the buffer, writing each full buffer.
int writeOutputInParts(OutputFile& output, const char* text, size_t length);
// Appends text; 0, or -1 when writing a full buffer to the file failed. Inline: every
// chunk of the source comes through here.
inline int writeOutput(OutputFile& output, const char* text, size_t length) {
    if (length > static_cast<size_t>(kStreamBuffer - output.filled))
        return writeOutputInParts(output, text, length);
    memcpy(output.buffer.get() + output.filled, text, length);
    output.filled += static_cast<int>(length);
    return 0;
}
// Generated text, which is written without checks.
void emit(OutputFile& output, const char* text);
void emitf(OutputFile& output, const char* format, ...) ZKC_PRINTF(2, 3);

// The lines of the output: the line the next byte goes to (1 for the first).
long outputLine(OutputFile& output);

// Where the C compiler takes the lines of the output to come from, and what the text at the
// end of the output is, so that a `#line` mark is placed only where it can stand.
struct LineMarks {
    bool on = false;
    std::string outputName; // the .C as the C compiler is given it
    std::string file;       // the file of the output line `at`, as the last mark said
    long line = 1;          // its line there
    long at = 1;            // an output line
    int lexical = 0;        // C text state at the end of the output (line_marks.cpp)
    bool lineStart = true;  // the output ends with a newline that ends a line
    long chunkLine = 1;     // the line of the current chunk in its file
};

// One `!file` or `!cfile`: its design and whether the program opens it at start.
struct DataFileEntry {
    std::unique_ptr<Design> design;
    bool openAtStart = false;
};

// What binding gives a screen field besides the defaults kept in ScreenField.
struct FieldBinding {
    int typeCode = 0;
    bool isString = false;    // a string's array is its own address
    bool hasDataName = false; // false for a temporary field
    std::string dataName;     // the record variable the field lives in
};

// One `!screen`: the loaded screen (its label is the screen name) and its bindings.
struct ScreenEntry {
    std::unique_ptr<Screen> screen;
    std::vector<FieldBinding> bindings; // one per screen field
};

// Everything one run keeps; nothing is reset between included files.
struct RunState {
    char chunk[kChunkSize] = {};
    int chunkLength = 0;
    std::vector<DataFileEntry> dataFiles; // file number = position
    std::vector<ScreenEntry> screens;     // screen number = position
    int mainArgs = -1;                    // -1 until a `main` is seen
    OutputFile output;                    // ZKCTMP.TMP
    std::vector<InputFile*> inputs;       // the source and open includes, innermost last
    LineMarks marks;
};

// Ends the run after its message: the stop unwinds to zkcompMain, which closes
// every stream of the run, deletes ZKCTMP.TMP and returns status 1.
[[noreturn]] void fatalExit();
// The internal-consistency stops (OOGA OOGA, ByeBye, Ouch!!, Ouch Too!!): like
// fatalExit, but ZKCTMP.TMP stays, holding what was written up to the stop.
[[noreturn]] void internalStop();

// --- Source text (source_pass.cpp) -------------------------------------------
// Translates one source or included file into the output.
void processSource(RunState& run, const std::string& name);
// Reads the next chunk into `chunk` (NUL-terminated): its length, or -1 at the end of the
// file. A CR LF pair reads as one newline.
int readChunk(InputFile& input, char* chunk);
// Position of an accepted `main` in the chunk, or -1.
int findMainWord(const char* chunk, int length);
// Parameter form of the `main` whose parameter text starts at `text`.
int classifyMainParams(const char* text, int length);
// The blanks of source text (plIsBlank of the port layer).
inline bool isBlank(char c) {
    return plIsBlank(c);
}

// --- Line marks (line_marks.cpp) -------------------------------------------
// Asked for with ZKT_LINES=1 (the driver zkt does so): `#line` marks make the C compiler
// name the source's own files and lines for their text, and the .C for generated text.
// Without them the output is as documented, byte for byte.
bool lineMarksWanted();
// Turns the marks on for an output that is to become `outputDos`.
void startLineMarks(RunState& run, const std::string& outputDos);
// Copies a chunk of source text (from the innermost input, at run.marks.chunkLine) with a
// mark where its lines and the output's part. 0, or -1 when a write failed.
int writeMarkedText(RunState& run, const char* text, int length);
// Before generated text: a mark that points into the output itself, where one can stand.
void markGeneratedText(RunState& run);
// After generated text, which ends with a newline.
void endGeneratedText(RunState& run);

// --- Directives (directives.cpp) -------------------------------------------
// Runs the directive in run.chunk; a failed declaration ends the run with "Bad line: ".
void dispatchDirective(RunState& run);
// Word n of a chunk (word 0 holds the keyword); empty when the chunk has fewer words.
std::string directiveWord(const char* chunk, int n);

// --- Data files (data_files.cpp) -------------------------------------------
// `!file` / `!cfile`: appends a data file and writes its record structure. 0 or -1.
int declareDataFile(RunState& run, const std::string& dataName, const std::string& designPath,
                    bool openAtStart);
// Writes the declaration of one field ("signed int AGE;\n"). 0, or -1 for a type it cannot declare.
int declareField(OutputFile& output, const FieldDef& field);

// --- Conversion routines (conversion.cpp) ------------------------------------
void writeConversionRoutines(OutputFile& output, const RunState& run);
// The suffix of a field's conversion routines (formats' field-kind table),
// also for sizes the table does not hold ("u" or nothing).
const char* conversionSuffix(const FieldDef& field);

// --- Program entry (program_entry.cpp) ---------------------------------------
void writeProgramEntry(RunState& run);
// A design path as the text of a C string literal; over 70 characters ends the run.
std::string quotePath(const std::string& path);

// --- C string literals (c_text.cpp) ------------------------------------------
// Text for the inside of a C string literal: `"` (and `\` unless the caller has
// its own rule for them) escaped, bytes below 32 in octal; other bytes as they are.
std::string cStringText(const std::string& text, bool escapeBackslashes = true);

// --- Screens (screen_tables.cpp) ---------------------------------------------
// `!screen`: appends a screen, binds its fields, writes its constant and temporary fields.
int declareScreen(RunState& run, const std::string& screenName, const std::string& screenPath);
// Binds the fields of data file k (255: temporary fields) to the design's fields.
void bindScreenFields(ScreenEntry& entry, int k, const Design& design);
// 0 when every field is bound, else -1 after naming the first one that is not.
int checkScreenFields(const Screen& screen);
void writeScreenTable(OutputFile& output, const ScreenEntry& entry, const char* prefix, int number);

} // namespace zkcomp

// --- Run (run.cpp) ---------------------------------------------------------
// The whole command: arguments, translation, replacement of the output. Exit status.
// Every stop of the run comes back here, never ending the process itself.
int zkcompMain(int argc, char** argv);

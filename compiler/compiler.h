// zkcomp: the source compiler's run state and its passes, from source text to generated C.
#pragma once

#include "formats/design.h"
#include "formats/screen.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

constexpr int kChunkSize = 1024;      // a chunk and its terminating NUL
constexpr int kStreamBuffer = 16384;  // stdio buffer of every file the compiler opens
constexpr int kMaxDataFileEntries = 32;
constexpr int kMaxScreenEntries = 16;
constexpr int kMaxQuotedPath = 70;
extern const char* const kTempOutputName; // "ZKCTMP.TMP", in the current directory

// A stream the compiler opened, with the buffer stdio uses for it.
struct BufferedFile {
    FILE* file = nullptr;
    std::unique_ptr<char[]> buffer;
    BufferedFile() = default;
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;
    ~BufferedFile();
};

// Gives an opened stream (may be null) its 16384-byte buffer; 0, or -1 when there is no stream.
int attachBuffer(BufferedFile& stream, FILE* opened);
// Closes the stream; 0, or -1 when the close failed.
int closeBuffered(BufferedFile& stream);

// One `!file` or `!cfile`: its design and whether the program opens it at start.
struct DataFileEntry {
    std::unique_ptr<Design> design;
    bool openAtStart = false;
};

// What binding gives a screen field besides the defaults kept in ScreenField.
struct FieldBinding {
    int typeCode = 0;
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
    BufferedFile output;                  // ZKCTMP.TMP
    std::vector<BufferedFile*> inputs;    // the source and open includes, innermost last
};

// --- Run (run.cpp) ---------------------------------------------------------
// The whole command: arguments, translation, replacement of the output. Exit status.
int zkcompMain(int argc, char** argv);
// Closes every stream of the run, deletes ZKCTMP.TMP and ends the run with status 1.
[[noreturn]] void fatalExit();

// --- Source text (source_pass.cpp) -------------------------------------------
// Translates one source or included file into the output.
void processSource(RunState& run, const std::string& name);
// Reads the next chunk into `buffer` (NUL-terminated): its length, or -1 at the end of the file.
int readChunk(FILE* input, char* buffer);
// Position of an accepted `main` in the chunk, or -1.
int findMainWord(const char* chunk, int length);
// Parameter form of the `main` whose parameter text starts at `text`.
int classifyMainParams(const char* text, int length);
bool isBlank(char c);

// --- Directives (directives.cpp) -------------------------------------------
// Runs the directive in run.chunk; a failed declaration ends the run with "Bad line: ".
void dispatchDirective(RunState& run);
// Word n of a chunk (word 0 holds the keyword); empty when the chunk has fewer words.
std::string directiveWord(const char* chunk, int n);

// --- Field types (field_kinds.cpp) -------------------------------------------
// One row of the type table: what a field of this type and size becomes in C.
struct FieldKind {
    char type;
    int size;                // 0: any size
    const char* declaration; // C type and a blank; null when it cannot be declared
    bool isString;           // declared as a character array of size + 1
    const char* suffix;      // of the run-time conversion routines
    int typeCode;            // display table code
};
// The row for a field, or null when its type and size fit no row.
const FieldKind* findFieldKind(const FieldDef& field);
// Conversion suffix, also for sizes the table does not hold ("u" or nothing).
const char* conversionSuffix(const FieldDef& field);
bool isStringField(const FieldDef& field);

// --- Data files (data_files.cpp) -------------------------------------------
// `!file` / `!cfile`: appends a data file and writes its record structure. 0 or -1.
int declareDataFile(RunState& run, const std::string& dataName, const std::string& designPath,
                    bool openAtStart);
// Writes the declaration of one field ("signed int AGE;\n"). 0, or -1 for a type it cannot declare.
int declareField(FILE* output, const FieldDef& field);

// --- Conversion routines (conversion.cpp) ------------------------------------
void writeConversionRoutines(FILE* output, const RunState& run);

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
// Position in the screen's data-file list of the file with this design path, or -1.
int findDataFile(const Screen& screen, const std::string& designPath);
// Binds the fields of data file k (255: temporary fields) to the design's fields.
void bindScreenFields(ScreenEntry& entry, int k, const Design& design);
// 0 when every field is bound, else -1 after naming the first one that is not.
int checkScreenFields(const Screen& screen);
void writeScreenTable(FILE* output, const ScreenEntry& entry, const char* prefix, int number);

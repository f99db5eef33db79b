// Design files (.ZKD, .ZKV): the field and index model, its reader and writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/rules.h"

constexpr int kMaxFields = 256;
constexpr int kMaxIndexes = 5;
constexpr int kIndexFields = 10;

// One field of a design. Texts are NUL-terminated in fixed buffers.
struct FieldDef {
    char name[25];
    char title[25];
    char type;    // 'i', 'u', 'd', 's', or 0 while not set
    int16_t size; // bytes for i/u, 4 for d, characters for s
    char special; // 0 or ' ' none, 'u', 'l', '1'..'9'
    int16_t boxLength;
    char allowed[6];
};

struct IndexDef {
    char name[23];
    int16_t fields[kIndexFields]; // 1-based field numbers, ended by the first 0
};

void clearField(FieldDef& field);
void clearIndex(IndexDef& index);
bool fieldRowInUse(const FieldDef& field);
bool indexRowInUse(const IndexDef& index);

// The extension the reader and writer append: ".ZKD", or ".ZKV" while a tool
// handles a temporary-field design file. Set it only through a
// ScopedDesignExtension, so that it is always put back.
extern char designExtension[5];
constexpr const char* kDesignExtension = ".ZKD";
constexpr const char* kTempDesignExtension = ".ZKV";

// Sets designExtension while it lives; the one before it comes back at its end.
class ScopedDesignExtension {
public:
    explicit ScopedDesignExtension(const char* extension);
    ~ScopedDesignExtension();
    ScopedDesignExtension(const ScopedDesignExtension&) = delete;
    ScopedDesignExtension& operator=(const ScopedDesignExtension&) = delete;

private:
    char previous_[sizeof designExtension];
};

class Design {
public:
    Design();
    virtual ~Design() = default;
    // Copies the names and reads the design (allocating exactly fieldCount rows).
    virtual int load(const std::string& fileBase, const std::string& dataName);

    std::string dataName; // at most 32 characters
    std::string fileName; // base path without extension, as loaded
    int16_t fieldCount = 0;
    std::vector<FieldDef> fields;
    int16_t indexCount = 0;
    IndexDef indexes[kMaxIndexes];
    // Its rules (NAME.ZKR), for the tools that load them (loadRules); empty otherwise.
    DesignRules rules;
};

// The editors' design: always 256 cleared field rows.
class EditableDesign : public Design {
public:
    EditableDesign();
    int load(const std::string& fileBase, const std::string& dataName) override;
};

// Empties a design: no fields, no indexes, no rules, every row of its tables
// cleared (an editable design keeps its 256 rows).
void clearDesign(Design& design);

// Reads base + designExtension. With `allocate` the field table is made
// exactly fieldCount rows long; without, the rows are read into the table
// the design already has. 0, or -1 after the message of the failure.
int readDesign(Design& design, bool allocate, const std::string& base);
// Writes base + designExtension, keeping the previous file as base.BAK.
// A design with no fields writes nothing and returns 0. The new design is
// written whole to a temporary file first; only then does the previous file
// become base.BAK and the new one take its place. On any failure the design
// file and its .BAK stay as they were and -1 comes back after "Can't create
// file: " (no temporary file, or a directory in the place of either name) or
// "Error writing to file: " (a write, the close or a rename failed) with the
// design's fileName. The painter's temporary-field designs (.ZKV) save the same way.
// A design (.ZKD) whose rules are not empty saves them after it, as base.ZKR
// through a temporary file (writeRules); a failure there is -1 with its message.
// With `message`, the text of a failure's message (without its newline) is also put there.
int writeDesign(const Design& design, const std::string& base, std::string* message = nullptr);
// Width of the input box of field row `row`. A type and size that fit
// together always give a width; any other field writes "Ouch!!" (an integer
// of another size) or "Ouch Too!!" (another type) and a newline to the
// standard error stream and gives -1: an internal-consistency stop, after
// which the program ends with status 1 (a validated design never gets there).
int fieldInputWidth(const Design& design, int row);
// The same rule for one field.
int fieldInputWidth(const FieldDef& field);

// --- Field kinds (field_kinds.cpp) ------------------------------------------
// What a field's type and size make of it, in one table for every tool: the
// default input width, the C declaration, the run-time conversion suffix, the
// display type code and the range of values.
struct FieldKind {
    char type;
    int size;                // 0: any size
    int width;               // default input width; 0: the field's size (strings)
    int layoutWidth;         // the painter's layout width; 0: the field's size (strings)
    const char* declaration; // C type and a blank; null when it cannot be declared
    bool isString;           // declared as a character array of size + 1
    const char* suffix;      // of the run-time conversion routines
    int typeCode;            // display table code
    long long lowest;        // range of a number kind (both 0 for strings)
    long long highest;
};
// The row for a type and size, or null when they fit no row. A date of a size
// other than 1, 2 or 4 has a row of its own with no declaration.
const FieldKind* findFieldKind(char type, int size);
const FieldKind* findFieldKind(const FieldDef& field);
// Default input width of a field of this kind: its width, or for strings the size.
int fieldKindWidth(const FieldKind& kind, int size);
// The width the painter lays a field of this kind out with (its box length
// not consulted): the layout width, or for strings the size.
int fieldKindLayoutWidth(const FieldKind& kind, int size);
// The first row of a display type code, or null: for dates (3) the long one.
const FieldKind* findFieldKindByCode(int typeCode);
bool isStringField(const FieldDef& field);
// The input format codes of a field: decimal places 1 to 9, upper and lower
// case, and the blank that means none ("123456789ul ").
extern const char kSpecialCodes[];
// True for 0 or one of kSpecialCodes.
bool validSpecialCode(char special);

// --- Index checks -----------------------------------------------------------
// The first field number of index `x` that names no field of the design
// (below 1, above fieldCount or beyond the rows held), or 0 when every number
// up to the list's first 0 names a field.
int badIndexField(const Design& design, int x);
// The 0-based field numbers of an index, in key order, up to its list's first 0.
std::vector<int> indexFieldNumbers(const IndexDef& index);

// --- Design marks (design_mark.cpp) -----------------------------------------
// Sixteen hex digits that change with any change of what a built program
// relies on: the fields' names, order, types, sizes and decimal places, and
// the indexes' names and fields. Titles, input formats other than decimal
// places and box lengths do not count.
std::string designMark(const Design& design);

// True when a design named on a command line fits a design's names: the
// argument at most 65 characters (fileName's room) and its last component at
// most 32 (dataName's).
bool designArgumentFits(const std::string& argument);

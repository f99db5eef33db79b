// Design files (.ZKD, .ZKV): the field and index model, its reader and writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// handles a temporary-field design file. Constructing a Design resets it.
extern char designExtension[5];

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
};

// The editors' design: always 256 cleared field rows.
class EditableDesign : public Design {
public:
    EditableDesign();
    int load(const std::string& fileBase, const std::string& dataName) override;
};

// Reads base + designExtension. With `allocate` the field table is made
// exactly fieldCount rows long; without, the rows are read into the table
// the design already has. 0, or -1 after the message of the failure.
int readDesign(Design& design, bool allocate, const std::string& base);
// Writes base + designExtension, keeping the previous file as base.BAK.
// A design with no fields writes nothing and returns 0.
int writeDesign(const Design& design, const std::string& base);
// Width of the input box of field row `row`.
int fieldInputWidth(const Design& design, int row);
// The same rule for one field.
int fieldInputWidth(const FieldDef& field);

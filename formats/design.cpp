// Design files: the field and index model, the little-endian reader and writer.
#include "formats/design.h"

#include "platform/files.h"

#include <cstdio>
#include <cstring>

// Converts designs between memory and their little-endian files and reports failures on standard
// error. A file is a 4-byte header with the two counts, then the field records, then the index
// records, both of fixed length. Reading checks the counts before it fills the tables; writing
// checks them again, encodes the whole file in memory, hands it to the save routine and then saves
// the rules. Both take the extension from the shared designExtension, so a scope for another
// extension must be open before the load or save begins.
char designExtension[5] = ".ZKD";

ScopedDesignExtension::ScopedDesignExtension(const char* extension) {
    // Nested scopes work because each object keeps the extension it found and destructors run in
    // reverse order.
    std::memcpy(previous_, designExtension, sizeof previous_);
    std::snprintf(designExtension, sizeof designExtension, "%s", extension);
}

ScopedDesignExtension::~ScopedDesignExtension() {
    std::memcpy(designExtension, previous_, sizeof designExtension);
}

namespace {

// The sum of the parts that encodeField places: 25 + 25 + 1 + 2 + 1 + 2 + 6 = 62. An index record
// is 23 + 10 * 2 = 43. Changing a buffer size in FieldDef or IndexDef changes the file format, and
// the offsets below must follow.
constexpr size_t kFieldRecord = 62;
constexpr size_t kIndexRecord = 43;
constexpr size_t kHeader = 4;

void report(const char* message, const std::string& name, std::string* copy = nullptr) {
    fprintf(stderr, "%s%s\n", message, name.c_str());
    if (copy) *copy = message + name;
}

// --- Encoding -------------------------------------------------------------

void putInt16(unsigned char* out, int16_t value) {
    // Going through the unsigned type makes the shift well defined for negative values: -1 becomes
    // FF FF, and 300 becomes 2C 01.
    uint16_t bits = static_cast<uint16_t>(value);
    out[0] = static_cast<unsigned char>(bits & 0xFF);
    out[1] = static_cast<unsigned char>(bits >> 8);
}

int16_t getInt16(const unsigned char* in) {
    return static_cast<int16_t>(static_cast<uint16_t>(in[0] | (in[1] << 8)));
}

// Copies a text into a buffer of `size` bytes: at most size - 1 characters,
// every byte after the terminator zero.
void putText(unsigned char* out, const char* text, size_t size) {
    // Clearing first means no stale memory reaches the file, so equal designs give equal bytes.
    memset(out, 0, size);
    memcpy(out, text, strnlen(text, size - 1));
}

// Takes a text from a buffer of `size` bytes, cut to size - 1 characters.
void getText(char* text, const unsigned char* in, size_t size) {
    size_t length = strnlen(reinterpret_cast<const char*>(in), size - 1);
    memcpy(text, in, length);
    memset(text + length, 0, size - length);
}

// Members are stored one by one, not as a copy of the struct, because the file has no padding: the
// size lies at the odd offset 51. decodeField must use the same offsets.
void encodeField(unsigned char* out, const FieldDef& field) {
    putText(out, field.name, sizeof field.name);
    putText(out + 25, field.title, sizeof field.title);
    out[50] = static_cast<unsigned char>(field.type);
    putInt16(out + 51, field.size);
    out[53] = static_cast<unsigned char>(field.special);
    putInt16(out + 54, field.boxLength);
    putText(out + 56, field.allowed, sizeof field.allowed);
}

void decodeField(FieldDef& field, const unsigned char* in) {
    getText(field.name, in, sizeof field.name);
    getText(field.title, in + 25, sizeof field.title);
    field.type = static_cast<char>(in[50]);
    field.size = getInt16(in + 51);
    field.special = static_cast<char>(in[53]);
    field.boxLength = getInt16(in + 54);
    getText(field.allowed, in + 56, sizeof field.allowed);
}

void encodeIndex(unsigned char* out, const IndexDef& index) {
    putText(out, index.name, sizeof index.name);
    for (int i = 0; i < kIndexFields; ++i) putInt16(out + 23 + 2 * i, index.fields[i]);
}

void decodeIndex(IndexDef& index, const unsigned char* in) {
    getText(index.name, in, sizeof index.name);
    for (int i = 0; i < kIndexFields; ++i) index.fields[i] = getInt16(in + 23 + 2 * i);
}

// Guards the fixed index array and the field table. Counts are signed, so a header starting with
// FF FF decodes to -1 and is refused here.
bool countsValid(int fieldCount, int indexCount) {
    return fieldCount >= 0 && fieldCount <= kMaxFields && indexCount >= 0 &&
           indexCount <= kMaxIndexes;
}

// --- Reading --------------------------------------------------------------

// Reads the two counts. On a short header the field count is kept when its
// two bytes were read; hostile counts leave both untouched.
bool readCounts(Design& design, FILE* file) {
    // Zeroed so that bytes missing from a short file decode as 0 instead of leftover memory.
    unsigned char header[kHeader] = {};
    size_t got = fread(header, 1, kHeader, file);
    int16_t fieldCount = getInt16(header), indexCount = getInt16(header + 2);
    if (got < kHeader) {
        // The index count was not read whole, so 0 stands in for it in the check. The result is
        // still false.
        if (got >= 2 && countsValid(fieldCount, 0)) design.fieldCount = fieldCount;
        return false;
    }
    if (!countsValid(fieldCount, indexCount)) return false;
    design.fieldCount = fieldCount;
    design.indexCount = indexCount;
    return true;
}

bool readRecords(Design& design, FILE* file) {
    // One buffer serves both loops, since an index record (43 bytes) is shorter than a field
    // record (62). The caller must already have made fieldCount rows. Rows decoded before a short
    // read stay in the design.
    unsigned char record[kFieldRecord];
    for (int row = 0; row < design.fieldCount; ++row) {
        if (fread(record, 1, kFieldRecord, file) != kFieldRecord) return false;
        decodeField(design.fields[row], record);
    }
    for (int row = 0; row < design.indexCount; ++row) {
        if (fread(record, 1, kIndexRecord, file) != kIndexRecord) return false;
        decodeIndex(design.indexes[row], record);
    }
    return true;
}

// --- Writing --------------------------------------------------------------

std::vector<unsigned char> encodeDesign(const Design& design) {
    // For 9 fields and 2 indexes this is 4 + 62 * 9 + 43 * 2 = 648 bytes. writeDesign turns away a
    // design without fields first, so there is an element after the header to point at.
    std::vector<unsigned char> bytes(kHeader + kFieldRecord * design.fieldCount +
                                     kIndexRecord * design.indexCount);
    putInt16(&bytes[0], design.fieldCount);
    putInt16(&bytes[2], design.indexCount);
    unsigned char* out = &bytes[kHeader];
    for (int row = 0; row < design.fieldCount; ++row, out += kFieldRecord)
        encodeField(out, design.fields[row]);
    for (int row = 0; row < design.indexCount; ++row, out += kIndexRecord)
        encodeIndex(out, design.indexes[row]);
    return bytes;
}

// The rules of a data design go beside it; temporary-field designs have none.
int saveRulesBeside(const Design& design, const std::string& base, std::string* message) {
    // The comparison looks at the extension in force, not at the design, so saving inside a .ZKV
    // scope skips the rules.
    if (rulesEmpty(design.rules) || std::strcmp(designExtension, kDesignExtension) != 0) return 0;
    std::string why;
    if (writeRules(design.rules, base, why) == 0) return 0;
    if (message) *message = why;
    return -1;
}

} // namespace

void clearField(FieldDef& field) {
    // Works because FieldDef holds plain data only; a member with a constructor, such as
    // std::string, would be corrupted by this.
    memset(&field, 0, sizeof field);
}

void clearIndex(IndexDef& index) {
    memset(&index, 0, sizeof index);
}

void clearDesign(Design& design) {
    design.fieldCount = 0;
    design.indexCount = 0;
    // Clears the rows in place and leaves the table's length alone, which is how an editable
    // design keeps its rows.
    for (FieldDef& f : design.fields) clearField(f);
    for (IndexDef& x : design.indexes) clearIndex(x);
    design.rules = DesignRules();
}

bool fieldRowInUse(const FieldDef& field) {
    // A row holding just a special code, a box length or allowed text counts as free.
    return field.name[0] != 0 || field.title[0] != 0 || field.type != 0 || field.size != 0;
}

bool indexRowInUse(const IndexDef& index) {
    if (index.name[0] != 0) return true;
    // Looks at all ten slots, so a number standing after the first 0 still marks the row as used.
    for (int16_t number : index.fields)
        if (number != 0) return true;
    return false;
}

Design::Design() {
    for (IndexDef& index : indexes) clearIndex(index);
}

int Design::load(const std::string& fileBase, const std::string& name) {
    // The names are set before the read and stay set when it fails. loadRules later finds the
    // rules file through fileName.
    dataName = name;
    fileName = fileBase;
    return readDesign(*this, true, fileName);
}

EditableDesign::EditableDesign() {
    fields.resize(kMaxFields);
    for (FieldDef& field : fields) clearField(field);
}

int EditableDesign::load(const std::string& fileBase, const std::string&) {
    fileName = fileBase;
    // With allocate false the table keeps its length, and rows beyond the loaded fieldCount keep
    // what they held before. dataName is not changed.
    return readDesign(*this, false, fileBase);
}

int readDesign(Design& design, bool allocate, const std::string& base) {
    // The base is cut before the extension is added, so a long base cannot push the extension off.
    std::string path = base.substr(0, 120) + designExtension;
    PlFile file(plOpenRead(path));
    if (!file) return -1;
    if (!readCounts(design, file.get())) {
        report("Not a dbdesign file: ", path);
        return -1;
    }
    FieldDef cleared;
    clearField(cleared);
    if (allocate) design.fields.assign(design.fieldCount, cleared);
    // Without allocate a table that is too short still grows, because readRecords indexes it up to
    // fieldCount.
    if (design.fields.size() < static_cast<size_t>(design.fieldCount))
        design.fields.resize(design.fieldCount, cleared);
    if (!readRecords(design, file.get())) {
        report("Error reading file: ", path);
        return -1;
    }
    return 0;
}

int writeDesign(const Design& design, const std::string& base, std::string* message) {
    if (design.fieldCount == 0) return 0;
    // The second test keeps encodeDesign from reading past the rows the design really holds.
    if (!countsValid(design.fieldCount, design.indexCount) ||
        design.fields.size() < static_cast<size_t>(design.fieldCount)) {
        report("Error writing to file: ", design.fileName, message);
        return -1;
    }
    // Encoding comes before any file is touched, so the callback has a single write to do and a
    // short write is its one way to fail.
    std::vector<unsigned char> bytes = encodeDesign(design);
    auto write = [&bytes](FILE* out) {
        return fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() ? 0 : -1;
    };
    PlSaveResult saved = plSaveFileWithBackup(base + designExtension, base + ".BAK", write);
    if (saved == PL_SAVE_CANT_CREATE) report("Can't create file: ", design.fileName, message);
    if (saved == PL_SAVE_FAILED) report("Error writing to file: ", design.fileName, message);
    if (saved != PL_SAVED) return -1;
    // Reached once the new design is in place. A failure here returns -1 although the design
    // itself has been saved.
    return saveRulesBeside(design, base, message);
}

int fieldInputWidth(const Design& design, int row) {
    return fieldInputWidth(design.fields[row]);
}

int fieldInputWidth(const FieldDef& field) {
    // An explicit box length wins over the type: a 30-character string with box length 12 gives
    // 12, with 0 it gives 30.
    if (field.boxLength != 0) return field.boxLength;
    if (const FieldKind* kind = findFieldKind(field)) return fieldKindWidth(*kind, field.size);
    fputs(field.type == 'i' || field.type == 'u' ? "Ouch!!\n" : "Ouch Too!!\n", stderr);
    return -1;
}

bool designArgumentFits(const std::string& argument) {
    // Both limits are inclusive: a 32-character folder, a separator and a 32-character name make
    // 65 and fit.
    return argument.size() <= 65 && plLastComponent(argument).size() <= 32;
}

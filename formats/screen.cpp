// Screen files: field placements and the data-file list, read and written as CR LF text.
#include "formats/screen.h"

#include "platform/files.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kValueLimit = 200;
constexpr int kNameRoom = 98; // characters of one piece of a data-file line

// Decimal conversion of a value: blanks skipped, optional sign, digits up to
// the first non-digit, no digits give 0; kept to 16 bits like the file's numbers.
int16_t toNumber(const char* text) {
    while (plIsBlank(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*text - '0'));
    if (negative) value = static_cast<uint16_t>(0u - value);
    return static_cast<int16_t>(value);
}

// A value without its last character (the comma).
std::string withoutLast(const char* value) {
    return std::string(value, strlen(value) - 1);
}

// Reads one line piece of at most `room` characters, its line end included.
// False at the end of the file before any character.
bool readLine(FILE* file, int room, std::string& line) {
    line.clear();
    int c = 0;
    while (static_cast<int>(line.size()) < room && (c = plGetTextChar(file)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !line.empty();
}

// Reads and drops the rest of the current line, its line end included.
void skipLine(FILE* file) {
    int c = 0;
    while ((c = plGetTextChar(file)) != EOF && c != '\n') {
    }
}

// Fills a placement from the ten values of its record, each still ending in
// its comma (the last in its line end).
void setFieldValues(ScreenField& field, const char (&values)[10][kValueLimit]) {
    field.name = withoutLast(values[0]);
    field.title = withoutLast(values[1]);
    field.row = toNumber(values[2]);
    field.column = toNumber(values[3]);
    field.special = values[4][0] == ',' ? 0 : values[4][0];
    field.boxLength = toNumber(values[5]);
    field.allowed = withoutLast(values[6]);
    field.scrollCount = toNumber(values[7]);
    std::string box = withoutLast(values[8]).substr(0, 2);
    box.resize(2, 0);
    memcpy(field.boxChars, box.data(), 2);
    field.boxChars[2] = 0;
    field.dataFile = toNumber(values[9]);
}

void writeLineEnd(FILE* file) {
    fputs("\r\n", file);
}

} // namespace

const std::string& effectiveTitle(const ScreenField& field) {
    return field.title.empty() ? field.defaultTitle : field.title;
}

char effectiveSpecial(const ScreenField& field) {
    return field.special != 0 ? field.special : field.defaultSpecial;
}

int effectiveLength(const ScreenField& field) {
    return field.boxLength != 0 ? field.boxLength : field.defaultLength;
}

const std::string& effectiveAllowed(const ScreenField& field) {
    return field.allowed.empty() ? field.defaultAllowed : field.allowed;
}

bool titleIsNone(const std::string& title) {
    return title == " ";
}

Screen::Screen() : fields(kMaxScreenFields + 1) {
    memset(dataFiles, 0, sizeof dataFiles);
}

void Screen::writeDataFiles(FILE*) {
    fputs("Not to be used from this program\n", stderr);
    writeRefused = true;
}

void PaintedScreen::writeDataFiles(FILE* file) {
    for (int i = 0; i < dataFileCount; ++i) {
        fputs(dataFiles[i], file);
        writeLineEnd(file);
    }
}

char* readValue(FILE* file, int limit, char* buffer) {
    int stored = 0, c = 0;
    while (stored < limit - 1 && (c = plGetTextChar(file)) != EOF) {
        buffer[stored++] = static_cast<char>(c);
        if (c == ',' || c == '\n') break;
    }
    buffer[stored] = 0;
    if (stored == 0 && c == EOF) return nullptr;
    if (ferror(file)) return nullptr;
    return buffer;
}

int readScreenField(ScreenField& field, FILE* file) {
    char values[10][kValueLimit];
    for (int i = 0; i < 9; ++i) {
        if (!readValue(file, kValueLimit, values[i])) return -1;
        size_t length = strlen(values[i]);
        if (length == 0 || values[i][length - 1] == '\n') return -1;
    }
    if (!readValue(file, kValueLimit, values[9])) return -1;
    setFieldValues(field, values);
    return 0;
}

void writeScreenField(const ScreenField& field, FILE* file) {
    std::string special = field.special ? std::string(1, field.special) : std::string();
    fprintf(file, "%s,%s,%d,%d,%s,%d,%s,%d,%s,%d", field.name.c_str(), field.title.c_str(),
            field.row, field.column, special.c_str(), field.boxLength, field.allowed.c_str(),
            field.scrollCount, field.boxChars, field.dataFile);
    writeLineEnd(file);
}

// Data-file names, one a line, until the end of the file or an empty line. A
// line end is removed, and so is the last character of a piece that filled
// its buffer; a last line without a line end is kept whole.
void readDataFiles(Screen& screen, FILE* file) {
    std::string line;
    int count = 0;
    while (count < kMaxDataFiles && readLine(file, kNameRoom, line) && line[0] != '\n') {
        if (line.back() == '\n' || static_cast<int>(line.size()) == kNameRoom) line.pop_back();
        memset(screen.dataFiles[count], 0, kDataFileNameSize);
        memcpy(screen.dataFiles[count], line.data(), line.size());
        ++count;
    }
    screen.dataFileCount = static_cast<int16_t>(count);
}

int loadScreen(Screen& screen, const std::string& base, const std::string& label) {
    screen.label = label;
    screen.fileName = plUpper(base) + ".SCR";
    PlFile file(plOpenRead(screen.fileName));
    if (!file) return -1;
    int count = 0;
    while (count < kMaxScreenFields && readScreenField(screen.fields[count], file.get()) == 0)
        ++count;
    screen.fieldCount = static_cast<int16_t>(count);
    if (count == kMaxScreenFields) skipLine(file.get());
    readDataFiles(screen, file.get());
    return 0;
}

int saveScreen(Screen& screen) {
    screen.writeRefused = false;
    auto write = [&screen](FILE* out) {
        for (int i = 0; i < screen.fieldCount; ++i) writeScreenField(screen.fields[i], out);
        writeLineEnd(out);
        screen.writeDataFiles(out);
        return screen.writeRefused ? -1 : 0;
    };
    return plSaveFile(screen.fileName, write) == PL_SAVED ? 0 : -1;
}

int findDataFileByName(const Screen& screen, const std::string& designPath) {
    std::string wanted = plLastComponent(designPath);
    for (int k = 0; k < screen.dataFileCount; ++k)
        if (plSameNoCase(stripExtension(plLastComponent(screen.dataFiles[k])), wanted)) return k;
    return -1;
}

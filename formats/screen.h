// Screen files (.SCR): field placements, the data-file list, reader and writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int kMaxScreenFields = 255;
constexpr int kMaxDataFiles = 32;
constexpr int kDataFileNameSize = 100;
constexpr int kTempDataFile = 255;

struct ScreenField {
    std::string name;
    std::string title;
    int16_t row = 0;
    int16_t column = 0;
    char special = 0;
    int16_t boxLength = 0;
    std::string allowed;
    int16_t scrollCount = 0;
    char boxChars[3] = {'[', ']', 0};
    // Bound from the design field; never written to the file.
    std::string defaultTitle;
    char defaultSpecial = 0;
    int16_t defaultLength = 0;
    std::string defaultAllowed;
    int16_t dataFile = -1;
    bool bound = false; // defaultTitle has been set
};

// The values a field is shown and compiled with: its own, else its design's.
const std::string& effectiveTitle(const ScreenField& field);
char effectiveSpecial(const ScreenField& field);
int effectiveLength(const ScreenField& field);
const std::string& effectiveAllowed(const ScreenField& field);
// True for a title of exactly one space: no title is shown.
bool titleIsNone(const std::string& title);

class Screen {
public:
    Screen();
    virtual ~Screen() = default;
    // Writes the data-file list. The reading tools may not: this one writes
    // "Not to be used from this program\n" and sets writeRefused, so that
    // saveScreen fails (removing its temporary file) and the program ends
    // with status 1.
    virtual void writeDataFiles(FILE* file);

    std::string label;
    std::string fileName; // upper-cased base name + ".SCR"
    int16_t fieldCount = 0;
    std::vector<ScreenField> fields; // 256 entries
    int16_t dataFileCount = 0;
    char dataFiles[kMaxDataFiles][kDataFileNameSize];
    bool writeRefused = false; // set by the base writeDataFiles
};

class PaintedScreen : public Screen {
public:
    void writeDataFiles(FILE* file) override;
};

// Reads base (upper-cased) + ".SCR". -1 when it cannot be opened.
int loadScreen(Screen& screen, const std::string& base, const std::string& label);
// Writes fileName whole through a temporary file; -1 when that fails (the
// previous file is then left as it was and no temporary file remains). A
// screen whose writeDataFiles refuses (the base class) fails after its
// message; the program then ends with status 1.
int saveScreen(Screen& screen);
int readScreenField(ScreenField& field, FILE* file);
void writeScreenField(const ScreenField& field, FILE* file);
// One value up to and including its comma or line end; null at end of file
// before any character or on a read error.
char* readValue(FILE* file, int limit, char* buffer);
void readDataFiles(Screen& screen, FILE* file);

// Which entry of the screen's data-file list a design is, as the programs
// built from the screen bind it: the entry whose last name, without its
// extension and case aside, is the design path's last name; -1 when none is.
// (The painter compares whole paths instead: findDataFileByPath.)
int findDataFileByName(const Screen& screen, const std::string& designPath);

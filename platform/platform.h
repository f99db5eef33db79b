// Port layer: DOS file names and file services, program start and the console on Linux.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// DOS names and file services (file_*.cpp)
//
// The tools speak in DOS names: `\` and `/` both separate directories and
// names do not tell upper from lower case. Every open, create, rename and
// delete of the tools goes through these functions.
// ---------------------------------------------------------------------------

// True for the characters that separate directories in a DOS name (`\` and `/`).
bool plIsSeparator(char c);

// The text after the last `\` or `/` of a name, or the whole name.
std::string plLastComponent(const std::string& name);

// The host path for an existing file or directory: `\` becomes `/` and each
// component is looked up case-insensitively (the component as given when it
// exists, else the first directory entry in byte order that matches it
// without regard to ASCII case). When nothing matches, the result is the
// name with its separators converted and the matched prefix resolved.
std::string plHostPath(const std::string& dosName);

// Opens an existing file for reading (binary; callers handle CR LF).
FILE* plOpenRead(const std::string& dosName);

// Creates a file for writing, truncating it. An existing file whose name
// matches without regard to case is replaced (it keeps its host name); a new
// file gets the name exactly as given. Null on failure.
FILE* plCreate(const std::string& dosName);

// Deletes a file; 0, or -1 when it does not exist or cannot be deleted.
int plRemove(const std::string& dosName);

// Renames a file; the target is replaced when it exists (matched without
// regard to case). 0, or -1 on failure.
int plRename(const std::string& fromDos, const std::string& toDos);

// True when the name resolves to an existing ordinary file.
bool plFileExists(const std::string& dosName);

// True when `dosName` names the very file that `open` has open (the same file
// under any name or link); false when either cannot be looked at.
bool plIsSameFile(FILE* open, const std::string& dosName);

// A temporary file beside `dosName`, for saving a file whole: write to the
// stream, close it, then plCommitTemp renames it over `dosName`; on any
// failure plDiscardTemp removes it and the old file stays as it was.
struct PlTempFile {
    FILE* stream = nullptr;
    std::string hostPath;
};
int plCreateTemp(const std::string& dosName, PlTempFile& temp);
int plCommitTemp(PlTempFile& temp, const std::string& dosName);
void plDiscardTemp(PlTempFile& temp);

// True when the stream is a terminal.
bool plIsTerminal(FILE* stream);

// Reads one character of a text stream: a CR LF pair reads as one '\n'.
// Returns EOF at the end of the file or on a read error.
int plGetTextChar(FILE* f);

// Expands every argument holding `*` or `?` into the ordinary files that
// match it (DOS matching: case-insensitive, `*` any run, `?` one character),
// each with the pattern's directory part in front, in byte order of the
// names. A pattern that matches nothing is dropped; other arguments stay.
void expandWildcards(std::vector<std::string>& args);

// True when `name` matches the DOS wildcard pattern (case-insensitive).
bool plWildcardMatch(const std::string& pattern, const std::string& name);

// The base name of a file argument: cut at its last `.` and upper-cased,
// unless there is no `.`, the character before it is also `.`, or the
// character after it is a separator; then the argument unchanged.
std::string stripExtension(const std::string& argument);

// ASCII upper case of a text (bytes of 128 and above unchanged).
std::string plUpper(const std::string& text);

// ---------------------------------------------------------------------------
// Program start (proc_*.cpp)
// ---------------------------------------------------------------------------

// The first executable regular file named by one of `names` (tried in order
// in each directory) in the directories of PATH, in order. Names are matched
// exactly, or without regard to case when `anyCase` is set. An empty PATH
// entry is skipped. Empty result when nothing is found.
std::string plFindOnPath(const std::vector<std::string>& names, bool anyCase);

// The directory that holds the running executable, or empty.
std::string plSelfDir();

// As plFindOnPath, but the directory of the running executable is searched
// first, so that programs built or installed together find one another. The
// current directory is never searched.
std::string plFindProgram(const std::vector<std::string>& names, bool anyCase);

// True when `path` (a host path) names an executable regular file.
bool plIsProgram(const std::string& path);

// Runs `program` (a path) with `args` (args[0] is argument 0) and waits.
// Returns the low 8 bits of its exit status, or 255 when it cannot be
// started or dies by a signal.
int plRunWait(const std::string& program, const std::vector<std::string>& args);

// Replaces the running program by `program` with `args`, environment
// unchanged. Returns only on failure (-1).
int plExecReplace(const std::string& program, const std::vector<std::string>& args);

// ---------------------------------------------------------------------------
// Console (con_*.cpp)
//
// What the screen library needs of a display: 80 x 25 cells of two bytes
// (character in code page 437, then attribute), cursor position and shape,
// scrolling, monochrome or colour, keys in the PC two-code form, the mouse
// driver's four functions, a beep. The cell memory is written directly;
// `show` brings the real display up to date with what changed.
// ---------------------------------------------------------------------------

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kCellBytes = kScreenRows * kScreenCols * 2;

struct MouseState {
    int buttons = 0; // bit 0 left, bit 1 right
    int x = 0;       // pixel units: column * 8
    int y = 0;       // pixel units: row * 8
};

class Console {
public:
    virtual ~Console() = default;
    // The 4000 bytes of cell memory; row r, column c at r * 160 + c * 2.
    virtual uint8_t* cells() = 0;
    virtual void setCursor(int row, int col) = 0;
    virtual void getCursor(int& row, int& col) = 0;
    virtual void setShape(int start, int end) = 0;
    virtual void getShape(int& start, int& end) = 0;
    // lines > 0 scrolls up, < 0 down, 0 clears; freed lines get blanks in `attr`.
    virtual void scroll(int top, int left, int bottom, int right, int lines, uint8_t attr) = 0;
    // 7 for a monochrome display, 1 for colour.
    virtual int adapterKind() = 0;
    // Waits for a key: a character code, or 0 and then the scan code.
    virtual int readKey() = 0;
    virtual bool keyWaiting() = 0;
    // Mouse driver functions 0, 3, 4 and 5.
    virtual int mouseReset() = 0; // number of buttons, 0 when there is no mouse
    virtual MouseState mouseStatus() = 0;
    virtual void mouseSetPosition(int x, int y) = 0;
    // Presses of `button` (0 left, 1 right) since the last call, and the
    // position of the last one.
    virtual int mousePresses(int button, int& x, int& y) = 0;
    virtual void beep() = 0;
    virtual void show() = 0;
    virtual void close() = 0;
};

// The console the screen library draws on: the one installed, else the
// terminal console, which takes over the terminal at its first operation (and
// ends the program with a clear message and status 1 when there is no usable
// terminal).
Console& plConsole();
// Installs a console (tests install a memory console); null goes back to
// the default.
void plSetConsole(Console* console);
// Kind of display without taking over the terminal: 1 for a colour
// terminal, 7 for a monochrome one or when NO_COLOR is set and not empty.
// With a console installed, that console's kind.
int plDetectAdapter();

// The terminal console (ncursesw) and its detection, as used by the two above.
Console& plTerminalConsole();
int plDetectTerminalAdapter();

// Scrolls a rectangle of a 4000-byte cell memory up (lines > 0) or down
// (lines < 0), or clears it (0, or a count of at least its height); freed
// lines become blanks in `attr`. The rectangle is clipped to the screen.
void plScrollCells(uint8_t* cells, int top, int left, int bottom, int right, int lines,
                   uint8_t attr);

// One input event decoded from the bytes a terminal sends.
struct PlInput {
    enum Kind { Incomplete, Ignored, Key, Mouse };
    Kind kind = Incomplete;
    int length = 0;        // bytes taken (0 while Incomplete)
    int codes[2] = {0, 0}; // Key: a character code, or 0 and the scan code
    int count = 0;         // Key: 1 or 2 codes
    // Mouse (SGR report): button 0 left, 1 middle, 2 right, 3 none held;
    // row and column from 0; a press, a release or a motion.
    int button = 0, row = 0, col = 0;
    bool press = false, motion = false;
};

// Decodes the event at the start of `bytes` into the PC two-code form. When
// the bytes are the beginning of a longer sequence the result is Incomplete,
// unless `complete` says no more bytes are coming (the Esc delay has passed).
PlInput plDecodeInput(const std::string& bytes, bool complete);

// Code page 437 and Unicode: the glyph of each of the 256 codes (0x00 as a
// space), its ASCII look-alike, and the code of a Unicode character (-1
// when code page 437 does not have it).
char32_t plCp437ToUnicode(uint8_t code);
char plCp437ToAscii(uint8_t code);
int plUnicodeToCp437(char32_t u);
// A text in UTF-8 (as typed on the command line) in code page 437, for the
// screen: a character code page 437 has becomes its code, any other one '?';
// bytes that are not UTF-8 stay as they are.
std::string plUtf8ToCp437(const std::string& text);
// A code page 437 text for a terminal: control bytes made visible (^[ for
// Esc, ^? for 0x7F), the other characters in UTF-8, or as ASCII look-alikes
// when `utf8` is false.
std::string plCp437ToTerminal(const std::string& text, bool utf8);
// True when the user's locale (LC_CTYPE) encodes characters in UTF-8.
bool plLocaleIsUtf8();

// How a PC attribute shows on a terminal with `colours` colours (0 for a
// monochrome one): ANSI colour numbers (-1 for the terminal's default on
// monochrome) and styles.
struct PlStyle {
    int fg = 7, bg = 0;
    bool bold = false, blink = false, reverse = false;
    bool operator==(const PlStyle& o) const {
        return fg == o.fg && bg == o.bg && bold == o.bold && blink == o.blink &&
               reverse == o.reverse;
    }
};
PlStyle plAttrStyle(uint8_t attr, int colours);
// The colour pair for an ANSI foreground (0 to `colours` - 1) and background
// (0 to 7) on a terminal with `colours` (8 or 16): grey on black is pair 0,
// the terminal's default colours, and black on black takes pair 7, so that
// 64 pairs do for 8 colours and 128 for 16.
int plColourPair(int fg, int bg, int colours);

// A console in memory, for tests: cells, cursor and shape readable, keys and
// mouse events fed from a script, beeps counted. When the key script has run
// out, readKey writes "memory console: out of keys" to the standard error
// stream and aborts, so that a test never hangs.
class MemoryConsole : public Console {
public:
    explicit MemoryConsole(int adapterKind = 1);
    uint8_t* cells() override;
    void setCursor(int row, int col) override;
    void getCursor(int& row, int& col) override;
    void setShape(int start, int end) override;
    void getShape(int& start, int& end) override;
    void scroll(int top, int left, int bottom, int right, int lines, uint8_t attr) override;
    int adapterKind() override;
    int readKey() override;
    bool keyWaiting() override;
    int mouseReset() override;
    MouseState mouseStatus() override;
    void mouseSetPosition(int x, int y) override;
    int mousePresses(int button, int& x, int& y) override;
    void beep() override;
    void show() override;
    void close() override;

    // Script: raw codes as readKey returns them (an extended key is 0 then
    // its scan code), or text typed one character at a time.
    void pushCodes(const std::vector<int>& codes);
    void pushText(const std::string& text);
    void pushExtended(int scanCode); // 0, scanCode
    // The mouse: with a mouse present, each event is taken by the next
    // mouseStatus or mousePresses call after the keys pushed before it.
    void setMousePresent(bool present);
    void pushMouse(int row, int col, int buttons);
    size_t keysLeft() const;

    // Inspection.
    uint8_t charAt(int row, int col) const;
    uint8_t attrAt(int row, int col) const;
    std::string rowText(int row) const; // the 80 characters of a row
    std::string text(int row, int col, int count) const;
    int cursorRow() const;
    int cursorCol() const;
    int shapeStart() const;
    int shapeEnd() const;
    int beeps() const;
    int shows() const;
    bool closed() const;

private:
    void takeMouseEvent();
    uint8_t cells_[kCellBytes];
    int kind_;
    int row_ = 0, col_ = 0, start_ = 6, end_ = 7;
    std::vector<int> keys_;
    size_t next_ = 0;
    struct MouseEvent {
        size_t afterKeys;
        int row, col, buttons;
    };
    std::vector<MouseEvent> mouse_;
    bool mousePresent_ = false;
    MouseState mouseNow_;
    int leftPresses_ = 0, rightPresses_ = 0;
    int beeps_ = 0, shows_ = 0;
    bool closed_ = false;
};

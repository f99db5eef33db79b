// The terminal console: taking over the terminal, drawing the cells, giving it back.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include "platform/con_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

volatile std::sig_atomic_t plResizePending = 0;

namespace {

const char kTooSmall[] = "the terminal must be at least 80 columns by 25 rows";
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction oldActions[3];
struct sigaction oldResize;

// Never destroyed, so that the exit and signal handlers can always use it.
TerminalConsole& terminal() {
    static TerminalConsole* console = new TerminalConsole;
    return *console;
}

void closeAtExit() {
    terminal().close();
}

// Gives the terminal back, then lets the signal do what it did before the
// display opened (it is delivered again once this handler returns).
void onSignal(int sig) {
    terminal().close();
    std::raise(sig);
}

void onResize(int) {
    plResizePending = 1;
}

// The program's own handlers, saved before ncurses puts in its own.
void saveHandlers() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], nullptr, &oldActions[i]);
    sigaction(SIGWINCH, nullptr, &oldResize);
}

void installHandlers() {
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaction(sig, &sa, nullptr);
    sa.sa_handler = onResize;
    sigaction(SIGWINCH, &sa, nullptr);
}

void removeHandlers() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &oldActions[i], nullptr);
    sigaction(SIGWINCH, &oldResize, nullptr);
}

[[noreturn]] void refuse(const char* message) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message);
    std::exit(1);
}

bool noColour() {
    const char* value = std::getenv("NO_COLOR");
    return value && *value;
}

int escDelay() {
    const char* value = std::getenv("ESCDELAY");
    int ms = value ? std::atoi(value) : 25;
    return ms > 0 ? ms : 25;
}

// Refuses a terminal that is not one, or one smaller than the screen.
void checkTerminal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        refuse("this program needs a terminal on its standard input and output");
    }
    struct winsize ws = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 &&
        (ws.ws_col < kScreenCols || ws.ws_row < kScreenRows)) {
        refuse(kTooSmall);
    }
}

} // namespace

Console& plTerminalConsole() {
    return terminal();
}

int plDetectTerminalAdapter() {
    return terminal().adapterKind();
}

TerminalConsole::TerminalConsole() {
    for (int i = 0; i < kCellBytes; i += 2) {
        cells_[i] = ' ';
        cells_[i + 1] = 0x07;
    }
    std::memcpy(shown_, cells_, sizeof cells_);
}

// Starts ncurses on the terminal, or ends the program when it cannot be used.
static void* takeOverTerminal() {
    checkTerminal();
    std::setlocale(LC_CTYPE, "");
    std::fflush(stdout);
    saveHandlers();
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (!screen) refuse("cannot use this terminal (is TERM set correctly?)");
    if (LINES < kScreenRows || COLS < kScreenCols) {
        endwin();
        delscreen(screen);
        refuse(kTooSmall);
    }
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    meta(stdscr, TRUE);
    return screen;
}

void TerminalConsole::open() {
    if (open_) return;
    screen_ = takeOverTerminal();
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    setUpColours();
    static bool exitHandler = false;
    if (!exitHandler) exitHandler = std::atexit(closeAtExit) == 0;
    installHandlers();
    escDelay_ = escDelay();
    open_ = true;
    holdStderr();
    if (mouseWanted_) setMouseReporting(true);
    redrawAll();
}

void TerminalConsole::setUpColours() {
    colours_ = 0;
    if (noColour() || !has_colors() || start_color() != OK) return;
    if (COLORS >= 16 && COLOR_PAIRS >= 128)
        colours_ = 16;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64)
        colours_ = 8;
    else
        return;
    use_default_colors(); // pair 0, grey on black, is the terminal's own colours
    for (int fg = 0; fg < colours_; ++fg) {
        for (int bg = 0; bg < 8; ++bg) {
            int pair = plColourPair(fg, bg, colours_);
            if (pair != 0)
                init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
        }
    }
}

void TerminalConsole::drawCell(int row, int col) {
    if (row >= LINES || col >= COLS) return;
    const uint8_t* cell = cells_ + row * 160 + col * 2;
    wchar_t text[2] = {static_cast<wchar_t>(utf8_ ? plCp437ToUnicode(cell[0])
                                                  : static_cast<char32_t>(plCp437ToAscii(cell[0]))),
                       0};
    PlStyle style = plAttrStyle(cell[1], colours_);
    attr_t attrs = A_NORMAL;
    if (style.bold) attrs |= A_BOLD;
    if (style.blink) attrs |= A_BLINK;
    if (style.reverse) attrs |= A_REVERSE;
    int pair = colours_ ? plColourPair(style.fg, style.bg, colours_) : 0;
    cchar_t c;
    setcchar(&c, text, attrs, static_cast<short>(pair), nullptr);
    mvadd_wch(row, col, &c);
}

void TerminalConsole::placeCursor() {
    bool hidden = (start_ & 0x20) != 0;
    curs_set(hidden ? 0 : 1);
    leaveok(stdscr, hidden ? TRUE : FALSE);
    if (!hidden) move(std::min(row_, LINES - 1), std::min(col_, COLS - 1));
}

void TerminalConsole::redrawAll() {
    clear();
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) drawCell(r, c);
    }
    std::memcpy(shown_, cells_, sizeof cells_);
    placeCursor();
    refresh();
}

void TerminalConsole::show() {
    open();
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            int i = r * 160 + c * 2;
            if (cells_[i] != shown_[i] || cells_[i + 1] != shown_[i + 1]) drawCell(r, c);
        }
    }
    std::memcpy(shown_, cells_, sizeof cells_);
    placeCursor();
    refresh();
}

void TerminalConsole::close() {
    if (!open_) return;
    show();
    setMouseReporting(false);
    curs_set(1);
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
    screen_ = nullptr;
    open_ = false;
    removeHandlers();
    releaseStderr();
}

void TerminalConsole::setMouseReporting(bool on) {
    if (on == mouseOn_) return;
    const char* text =
        on ? "\x1b[?1000h\x1b[?1003h\x1b[?1006h" : "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
    std::fflush(stdout);
    ssize_t written = ::write(STDOUT_FILENO, text, std::strlen(text));
    (void)written;
    mouseOn_ = on;
}

// Standard error goes to a temporary file while the display is up.
void TerminalConsole::holdStderr() {
    std::fflush(stderr);
    held_ = std::tmpfile();
    if (!held_) return;
    heldStderr_ = dup(STDERR_FILENO);
    if (heldStderr_ < 0 || dup2(fileno(held_), STDERR_FILENO) < 0) {
        std::fclose(held_);
        held_ = nullptr;
    }
}

void TerminalConsole::releaseStderr() {
    if (!held_) return;
    std::fflush(stderr);
    dup2(heldStderr_, STDERR_FILENO);
    ::close(heldStderr_);
    heldStderr_ = -1;
    std::rewind(held_);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, held_)) > 0;) {
        ssize_t written = ::write(STDERR_FILENO, buffer, n);
        (void)written;
    }
    std::fclose(held_);
    held_ = nullptr;
}

uint8_t* TerminalConsole::cells() {
    open();
    return cells_;
}

void TerminalConsole::setCursor(int row, int col) {
    open();
    row_ = row;
    col_ = col;
}

void TerminalConsole::getCursor(int& row, int& col) {
    row = row_;
    col = col_;
}

void TerminalConsole::setShape(int start, int end) {
    open();
    start_ = start;
    end_ = end;
}

void TerminalConsole::getShape(int& start, int& end) {
    start = start_;
    end = end_;
}

void TerminalConsole::scroll(int top, int left, int bottom, int right, int lines, uint8_t attr) {
    open();
    plScrollCells(cells_, top, left, bottom, right, lines, attr);
}

int TerminalConsole::adapterKind() {
    if (noColour()) return 7;
    if (open_) return colours_ ? 1 : 7;
    PlTerminfo info = plReadTerminfo();
    return !info.found || info.colours >= 8 ? 1 : 7;
}

void TerminalConsole::beep() {
    open();
    ::beep();
}

// The terminal console: taking over the terminal, drawing the cells, giving it back.
#include "platform/con_terminal.h"

#include <langinfo.h>
#include <poll.h>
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
// display opened (it is delivered again once this handler returns). What
// changed since the last update is not drawn: the screen is going away.
void onSignal(int sig) {
    terminal().restore();
    std::raise(sig);
}

void onResize(int) {
    plResizePending = 1;
}

// The program's own handlers, put back when the display closes.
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
}

// The size of the terminal, from the terminal itself or else its description.
static void terminalSize(int& rows, int& cols) {
    struct winsize ws = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    } else {
        rows = plTerminfoNumber("lines");
        cols = plTerminfoNumber("cols");
    }
}

// Loads the terminal's description, or ends the program when it cannot be used.
static void takeOverTerminal(int& rows, int& cols) {
    checkTerminal();
    std::setlocale(LC_CTYPE, "");
    std::fflush(stdout);
    if (!plLoadTerminfo()) refuse("cannot use this terminal (is TERM set correctly?)");
    terminalSize(rows, cols);
    if (rows < kScreenRows || cols < kScreenCols) refuse(kTooSmall);
}

void TerminalConsole::open() {
    if (open_) return;
    int rows = 0, cols = 0;
    takeOverTerminal(rows, cols);
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    colours_ = noColour() ? 0 : plTerminfoColours();
    escDelay_ = escDelay();
    saveHandlers();
    enterRawMode();
    shown_ = PlTermState();
    shown_.rows = rows;
    shown_.cols = cols;
    prepareLeaving();
    static bool exitHandler = false;
    if (!exitHandler) exitHandler = std::atexit(closeAtExit) == 0;
    open_ = true;
    installHandlers();
    holdStderr();
    send(plTerminfoString("smcup") + plTerminfoString("rmkx"));
    if (mouseWanted_) setMouseReporting(true);
    redrawAll();
}

static PlOutputModes outputModes(const struct termios& modes) {
    PlOutputModes out;
    bool post = (modes.c_oflag & OPOST) != 0;
    out.lfToCrLf = post && (modes.c_oflag & ONLCR);
    out.crToLf = post && (modes.c_oflag & OCRNL);
    return out;
}

// Keys as they are typed, unechoed, Ctrl-C and Ctrl-S among them; output
// processing is left as it was, and the drawing told about it.
void TerminalConsole::enterRawMode() {
    tcgetattr(STDIN_FILENO, &saved_);
    struct termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
    caps_ = plTerminfoCaps(outputModes(saved_));
}

// Made in advance, so that a signal handler only has to write it: styles
// off, the cursor shown on the last line, the terminal's own screen back.
void TerminalConsole::prepareLeaving() {
    std::string bytes = caps_.text(PlCap::Sgr0, 0, 0) + caps_.text(PlCap::Cnorm, 0, 0) +
                        caps_.text(PlCap::Cup, shown_.rows - 1, 0) + plTerminfoString("rmcup");
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : kSignals) sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &old);
    leave_.swap(bytes);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

const PlTermFrame& TerminalConsole::frame() {
    plFrameCells(cells_, colours_, utf8_, frame_.cells);
    frame_.row = row_;
    frame_.col = col_;
    frame_.cursorHidden = (start_ & 0x20) != 0;
    return frame_;
}

void TerminalConsole::redrawAll() {
    std::string bytes = plClearScreen(shown_, caps_);
    send(bytes + plDrawFrame(shown_, frame(), caps_));
}

void TerminalConsole::show() {
    open();
    send(plDrawFrame(shown_, frame(), caps_));
}

void TerminalConsole::close() {
    if (!open_) return;
    show();
    restore();
}

void TerminalConsole::restore() {
    if (!open_) return;
    open_ = false;
    setMouseReporting(false);
    send(leave_);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
    removeHandlers();
    releaseStderr();
}

// Writes everything, through interruptions and a full output queue; a
// terminal gone away takes nothing.
void TerminalConsole::send(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            struct pollfd p = {STDOUT_FILENO, POLLOUT, 0};
            if (poll(&p, 1, 1000) > 0) continue;
        }
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Both texts are made at the first call, when reporting goes on, so that
// switching it off from a signal handler allocates nothing.
void TerminalConsole::setMouseReporting(bool on) {
    static const std::string kOn = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
    static const std::string kOff = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
    if (on == mouseOn_) return;
    send(on ? kOn : kOff);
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
    std::string bell = plTerminfoString("bel");
    send(bell.empty() ? plTerminfoString("flash") : bell);
}

// The terminal console: taking over the terminal, drawing the cells, giving it back.
#include "console/terminal_internal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

volatile std::sig_atomic_t conResizePending = 0;
volatile std::sig_atomic_t conContinued = 0;

namespace {

const char kTooSmall[] = "the terminal must be at least 80 columns by 25 rows";
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction oldActions[3];
struct sigaction oldResize, oldStop, oldContinue;
const char kMouseOn[] = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
const char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

// Never destroyed, so that the exit and signal handlers can always use it.
TerminalConsole& terminal() {
    static TerminalConsole* console = new TerminalConsole;
    return *console;
}

void closeAtExit() {
    terminal().close();
}

// Writes everything, through interruptions and a full output queue; a
// terminal gone away takes nothing. Safe in a signal handler.
void writeAll(int fd, const char* bytes, size_t size) {
    for (size_t done = 0; done < size;) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            struct pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, 1000) > 0) continue;
        }
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void removeHandlers() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &oldActions[i], nullptr);
    sigaction(SIGWINCH, &oldResize, nullptr);
    sigaction(SIGTSTP, &oldStop, nullptr);
    sigaction(SIGCONT, &oldContinue, nullptr);
}

// Gives the terminal back, then lets the signal do what it did before the
// display opened (it is delivered again once this handler returns). What
// changed since the last update is not drawn: the screen is going away.
void onSignal(int sig) {
    terminal().leaveFromSignal(true);
    removeHandlers();
    std::raise(sig);
}

void setHandler(int sig, void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask); // the handlers do not interrupt one another
    for (int blocked : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT})
        sigaddset(&sa.sa_mask, blocked);
    sigaction(sig, &sa, nullptr);
}

// A stop from outside (in raw mode Ctrl-Z is a key): the terminal is given
// back, then the stop does what it does by default once this handler returns.
void onStop(int) {
    int savedErrno = errno;
    terminal().leaveFromSignal(false);
    setHandler(SIGTSTP, SIG_DFL);
    std::raise(SIGTSTP);
    errno = savedErrno;
}

void onContinue(int) {
    int savedErrno = errno;
    terminal().reenterFromSignal();
    errno = savedErrno;
}

void onResize(int) {
    conResizePending = 1;
}

// The program's own handlers, put back when the display closes.
void saveHandlers() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], nullptr, &oldActions[i]);
    sigaction(SIGWINCH, nullptr, &oldResize);
    sigaction(SIGTSTP, nullptr, &oldStop);
    sigaction(SIGCONT, nullptr, &oldContinue);
}

// A stop is handled unless the program was started with stops ignored.
void installStopHandler() {
    if (oldStop.sa_handler != SIG_IGN) setHandler(SIGTSTP, onStop);
}

void installHandlers() {
    for (int sig : kSignals) setHandler(sig, onSignal);
    setHandler(SIGWINCH, onResize);
    installStopHandler();
    setHandler(SIGCONT, onContinue);
}

// Ends the program when the terminal cannot be used, before anything of it
// has changed. This is the one place below the programs that ends the
// process on purpose, and it stays here: the terminal is taken over lazily
// by whichever screen operation comes first (FSdetect must not take it, as
// tabledef -l lists to a pipe), and the screen operations have no result to
// report a failure with. Returning it would mean a result on every output
// operation and a check after each in every layer above, including the
// run-time library's programs; the programs' own message and status would
// stay the same.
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

Console& conTerminalConsole() {
    return terminal();
}

int conDetectTerminalAdapter() {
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
        rows = conTerminfoNumber("lines");
        cols = conTerminfoNumber("cols");
    }
}

// Loads the terminal's description, or ends the program when it cannot be used.
static void takeOverTerminal(int& rows, int& cols) {
    checkTerminal();
    std::setlocale(LC_CTYPE, "");
    std::fflush(stdout);
    if (!conLoadTerminfo()) refuse("cannot use this terminal (is TERM set correctly?)");
    terminalSize(rows, cols);
    if (rows < kScreenRows || cols < kScreenCols) refuse(kTooSmall);
}

void TerminalConsole::open() {
    if (open_) return;
    int rows = 0, cols = 0;
    takeOverTerminal(rows, cols);
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    colours_ = noColour() ? 0 : conTerminfoColours();
    escDelay_ = escDelay();
    saveHandlers();
    enterRawMode();
    shown_ = ConTermState();
    shown_.rows = rows;
    shown_.cols = cols;
    prepareLeaving();
    enter_ = conTerminfoString("smcup") + conTerminfoString("rmkx");
    static bool exitHandler = false;
    if (!exitHandler) exitHandler = std::atexit(closeAtExit) == 0;
    open_ = true;
    installHandlers();
    holdStderr();
    send(enter_);
    if (mouseWanted_) setMouseReporting(true);
    redrawAll();
}

static ConOutputModes outputModes(const struct termios& modes) {
    ConOutputModes out;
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
    raw_ = raw;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
    caps_ = conTerminfoCaps(outputModes(saved_));
}

// Made in advance, so that a signal handler only has to write it: styles
// off, the cursor shown on the last line, the terminal's own screen back.
void TerminalConsole::prepareLeaving() {
    std::string bytes = caps_.text(ConCap::Sgr0, 0, 0) + caps_.text(ConCap::Cnorm, 0, 0) +
                        caps_.text(ConCap::Cup, shown_.rows - 1, 0) + conTerminfoString("rmcup");
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : kSignals) sigaddset(&block, sig);
    sigaddset(&block, SIGTSTP);
    sigprocmask(SIG_BLOCK, &block, &old);
    leave_.swap(bytes);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

const ConTermFrame& TerminalConsole::frame() {
    conFrameCells(cells_, colours_, utf8_, frame_.cells);
    frame_.row = row_;
    frame_.col = col_;
    frame_.cursorHidden = (start_ & 0x20) != 0;
    return frame_;
}

void TerminalConsole::redrawAll() {
    std::string bytes = conClearScreen(shown_, caps_);
    send(bytes + conDrawFrame(shown_, frame(), caps_));
}

void TerminalConsole::show() {
    open();
    send(conDrawFrame(shown_, frame(), caps_));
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

// Only what is safe in a signal handler: the bytes made in advance, the
// terminal modes, and the held messages copied with read and write.
void TerminalConsole::leaveFromSignal(bool fatal) {
    if (!open_) return;
    if (mouseOn_) writeAll(STDOUT_FILENO, kMouseOff, sizeof kMouseOff - 1);
    writeAll(STDOUT_FILENO, leave_.data(), leave_.size());
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
    if (!fatal) return;
    open_ = false;
    writeHeldStderr();
}

void TerminalConsole::reenterFromSignal() {
    if (!open_) return;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_);
    writeAll(STDOUT_FILENO, enter_.data(), enter_.size());
    if (mouseOn_) writeAll(STDOUT_FILENO, kMouseOn, sizeof kMouseOn - 1);
    installStopHandler();
    conContinued = 1;
}

void TerminalConsole::send(const std::string& bytes) {
    writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
}

void TerminalConsole::setMouseReporting(bool on) {
    if (on == mouseOn_) return;
    send(on ? kMouseOn : kMouseOff);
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
        return;
    }
    heldFd_ = fileno(held_);
}

// Puts the real standard error back and writes to it what was held, with
// calls that are safe in a signal handler too.
void TerminalConsole::writeHeldStderr() {
    if (heldFd_ < 0) return;
    dup2(heldStderr_, STDERR_FILENO);
    char buffer[1024];
    lseek(heldFd_, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(heldFd_, buffer, sizeof buffer)) > 0;)
        writeAll(STDERR_FILENO, buffer, static_cast<size_t>(n));
    heldFd_ = -1;
}

void TerminalConsole::releaseStderr() {
    if (!held_) return;
    std::fflush(stderr);
    writeHeldStderr();
    ::close(heldStderr_);
    heldStderr_ = -1;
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
    conScrollCells(cells_, top, left, bottom, right, lines, attr);
}

int TerminalConsole::adapterKind() {
    if (noColour()) return 7;
    if (open_) return colours_ ? 1 : 7;
    ConTerminfo info = conReadTerminfo();
    return !info.found || info.colours >= 8 ? 1 : 7;
}

void TerminalConsole::beep() {
    open();
    std::string bell = conTerminfoString("bel");
    send(bell.empty() ? conTerminfoString("flash") : bell);
}

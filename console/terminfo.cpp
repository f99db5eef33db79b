// The terminal description's strings for drawing: loaded for TERM, with their parameters.
#include "console/terminal_internal.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// In the order of ConCap.
const char* const kNames[] = {"cup",   "hpa",  "vpa",  "cuf",   "cub", "cuu",   "cud",   "cuf1",
                              "cub1",  "cuu1", "cud1", "cr",    "sc",  "rc",    "sgr0",  "setaf",
                              "setab", "op",   "bold", "blink", "rev", "civis", "cnorm", "clear"};
constexpr int kCapCount = sizeof kNames / sizeof kNames[0];
static_assert(kCapCount == static_cast<int>(ConCap::Clear) + 1, "a name for every capability");

// tputs takes a plain function with no context argument, so putByte finds its target string here.
// It is set only while expand runs, so two expansions must not overlap.
std::string* sink = nullptr;

int putByte(int c) {
    sink->push_back(static_cast<char>(c));
    return c;
}

// A capability's string as sent: padding worked out by tputs.
std::string expand(const char* text) {
    std::string out;
    if (!text) return out;
    sink = &out;
    tputs(text, 1, putByte);
    sink = nullptr;
    return out;
}

// tigetstr answers -1 cast to a pointer for a name that is no string capability and null for one
// the terminal lacks; both become null here, so callers have one test to make.
const char* rawString(const char* name) {
    char* text = tigetstr(name);
    return text == reinterpret_cast<char*>(-1) ? nullptr : text;
}

// Relies on the order of ConCap: everything up to Cud takes parameters, and after it only Setaf
// and Setab do. A capability added to the enum has to keep to that.
bool takesParameters(ConCap cap) {
    return cap <= ConCap::Cud || cap == ConCap::Setaf || cap == ConCap::Setab;
}

// A null raw entry means the capability is not to be used, whatever fixed holds. The raw pointers
// lead into the loaded description, which must stay loaded as long as the table is in use.
struct Table {
    const char* raw[kCapCount] = {};
    std::string fixed[kCapCount];
};

// Moves that output processing would change are left out: a line feed
// that becomes CR LF, a carriage return that becomes a line feed.
void dropTranslated(Table& table, const ConOutputModes& modes) {
    // Clearing raw is enough, since the text function tests it before it looks at fixed.
    const int down = static_cast<int>(ConCap::Cud1), cr = static_cast<int>(ConCap::Cr);
    if (modes.lfToCrLf && table.fixed[down].find('\n') != std::string::npos)
        table.raw[down] = nullptr;
    if (modes.crToLf && table.fixed[cr].find('\r') != std::string::npos) table.raw[cr] = nullptr;
}

// Looks for the full SGR reset, which also ends colours; an sgr0 that only switches off single
// attributes does not count.
bool resetsColours(const std::string& sgr0) {
    return sgr0.find("\x1b[m") != std::string::npos || sgr0.find("\x1b[0m") != std::string::npos;
}

} // namespace

bool conLoadTerminfo() {
    int err = 0;
    // With a place for the error given, setupterm returns on failure instead of printing a message
    // and ending the program. A description already loaded is kept.
    if (!cur_term && setupterm(nullptr, STDOUT_FILENO, &err) != OK) return false;
    return rawString("cup") && rawString("clear");
}

ConTermCaps conTerminfoCaps(const ConOutputModes& modes) {
    // Shared with the lambda below, so the table lives as long as any copy of caps.text.
    auto table = std::make_shared<Table>();
    for (int i = 0; i < kCapCount; ++i) {
        table->raw[i] = rawString(kNames[i]);
        if (!takesParameters(static_cast<ConCap>(i))) table->fixed[i] = expand(table->raw[i]);
    }
    dropTranslated(*table, modes);
    ConTermCaps caps;
    caps.text = [table](ConCap cap, int p1, int p2) {
        int i = static_cast<int>(cap);
        if (!table->raw[i]) return std::string();
        if (!takesParameters(cap)) return table->fixed[i];
        return expand(tiparm(table->raw[i], p1, p2));
    };
    caps.sgr0ResetsColours = resetsColours(table->fixed[static_cast<int>(ConCap::Sgr0)]);
    // A terminal with am wraps after the last column, but with xenl it holds the wrap back until
    // the next character, so filling the last cell does not scroll.
    caps.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    return caps;
}

std::string conTerminfoString(const char* name) {
    return expand(rawString(name));
}

int conTerminfoColours() {
    if (!rawString("setaf") || !rawString("setab")) return 0;
    int colours = tigetnum("colors");
    // 256 colours count as 16, 8 to 15 as 8, and fewer, or the negative answer for a missing
    // number, as 0.
    return colours >= 16 ? 16 : colours >= 8 ? 8 : 0;
}

int conTerminfoNumber(const char* name) {
    return tigetnum(name);
}

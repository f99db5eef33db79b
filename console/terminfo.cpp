// The terminal description's strings for drawing: loaded for TERM, with their parameters.
#include "console/terminal_internal.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// In the order of PlCap.
const char* const kNames[] = {"cup",   "hpa",  "vpa",  "cuf",   "cub", "cuu",   "cud",   "cuf1",
                              "cub1",  "cuu1", "cud1", "cr",    "sc",  "rc",    "sgr0",  "setaf",
                              "setab", "op",   "bold", "blink", "rev", "civis", "cnorm", "clear"};
constexpr int kCapCount = sizeof kNames / sizeof kNames[0];
static_assert(kCapCount == static_cast<int>(PlCap::Clear) + 1, "a name for every capability");

// tputs calls a plain function with no context argument, so the string expand fills reaches
// putByte through this variable. It is set only during that call, so two calls of expand must not
// overlap.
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

// tigetstr answers null for an absent capability and -1 for a name that is no string capability;
// both become null here, so one test is enough.
const char* rawString(const char* name) {
    char* text = tigetstr(name);
    return text == reinterpret_cast<char*>(-1) ? nullptr : text;
}

// Rests on the order of PlCap: the moves up to cud stand first and take parameters; of those after
// them only setaf and setab do.
bool takesParameters(PlCap cap) {
    return cap <= PlCap::Cud || cap == PlCap::Setaf || cap == PlCap::Setab;
}

// Indexed by PlCap. A null in raw marks a capability as not available, whatever fixed holds.
struct Table {
    const char* raw[kCapCount] = {};
    std::string fixed[kCapCount];
};

// Moves that output processing would change are left out: a line feed
// that becomes CR LF, a carriage return that becomes a line feed.
void dropTranslated(Table& table, const PlOutputModes& modes) {
    const int down = static_cast<int>(PlCap::Cud1), cr = static_cast<int>(PlCap::Cr);
    if (modes.lfToCrLf && table.fixed[down].find('\n') != std::string::npos)
        table.raw[down] = nullptr;
    if (modes.crToLf && table.fixed[cr].find('\r') != std::string::npos) table.raw[cr] = nullptr;
}

bool resetsColours(const std::string& sgr0) {
    return sgr0.find("\x1b[m") != std::string::npos || sgr0.find("\x1b[0m") != std::string::npos;
}

} // namespace

bool plLoadTerminfo() {
    int err = 0;
    // Given an error pointer, setupterm returns a failure instead of printing it and ending the
    // program. A cur_term already set is kept, so a second call loads nothing.
    if (!cur_term && setupterm(nullptr, STDOUT_FILENO, &err) != OK) return false;
    return rawString("cup") && rawString("clear");
}

PlTermCaps plTerminfoCaps(const PlOutputModes& modes) {
    // Shared because the function stored in caps outlives this call; its copies all use this one
    // table.
    auto table = std::make_shared<Table>();
    for (int i = 0; i < kCapCount; ++i) {
        table->raw[i] = rawString(kNames[i]);
        if (!takesParameters(static_cast<PlCap>(i))) table->fixed[i] = expand(table->raw[i]);
    }
    dropTranslated(*table, modes);
    PlTermCaps caps;
    caps.text = [table](PlCap cap, int p1, int p2) {
        int i = static_cast<int>(cap);
        if (!table->raw[i]) return std::string();
        if (!takesParameters(cap)) return table->fixed[i];
        return expand(tiparm(table->raw[i], p1, p2));
    };
    caps.sgr0ResetsColours = resetsColours(table->fixed[static_cast<int>(PlCap::Sgr0)]);
    // With am, writing the last column wraps, which scrolls the screen on the bottom line; xenl
    // delays that wrap.
    caps.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    return caps;
}

std::string plTerminfoString(const char* name) {
    return expand(rawString(name));
}

int plTerminfoColours() {
    if (!rawString("setaf") || !rawString("setab")) return 0;
    int colours = tigetnum("colors");
    // 256 colours give 16, 8 to 15 give 8, and fewer, or the negative answer for a missing number,
    // give 0.
    return colours >= 16 ? 16 : colours >= 8 ? 8 : 0;
}

int plTerminfoNumber(const char* name) {
    return tigetnum(name);
}

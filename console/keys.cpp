// Decoding of terminal input into PC key codes and mouse reports.
#include "console/terminal.h"
#include "platform/files.h"
#include "platform/utf8.h"

#include <cctype>

namespace {

// Decodes one event from the front of a byte buffer and reports in length how many bytes it used.
// conDecodeInput branches on the first byte: ESC goes to escape, which passes longer sequences to
// csi or ss3, bytes from 0x80 go to utf8, and the rest to plainByte. Nothing is remembered between
// calls, so after an Incomplete result the caller must pass the same bytes again with more added,
// or set complete to settle what is there.
constexpr int kEsc = PL_KEY_ESC;
// Numbers in a sequence stop growing here: no key or screen position needs more,
// and a long run of digits cannot overflow.
constexpr int kLargestParameter = 9999;

int addDigit(int value, char digit) {
    // The held value is at most 9999, so this reaches 99999 at most; 1234 followed by 5 gives
    // 12345 and is cut to 9999.
    int grown = value * 10 + (digit - '0');
    return grown < kLargestParameter ? grown : kLargestParameter;
}

// PC scan codes, from the key table of the console interface.
constexpr int kUp = PL_SCAN_UP, kDown = PL_SCAN_DOWN, kLeft = PL_SCAN_LEFT, kRight = PL_SCAN_RIGHT,
              kHome = PL_SCAN_HOME, kEnd = PL_SCAN_END, kPgUp = PL_SCAN_PGUP, kPgDn = PL_SCAN_PGDN,
              kIns = PL_SCAN_INS, kDel = PL_SCAN_DEL, kF1 = PL_SCAN_F1, kF6 = PL_SCAN_F6,
              kShiftTab = PL_SCAN_SHIFT_TAB;
constexpr const int* kAltLetters = kPlAltLetters;

ConInput incomplete() {
    return ConInput{};
}

ConInput ignored(int length) {
    ConInput in;
    in.kind = ConInput::Ignored;
    in.length = length;
    return in;
}

ConInput key(int code, int length) {
    ConInput in;
    in.kind = ConInput::Key;
    in.length = length;
    in.codes[0] = code;
    in.count = 1;
    return in;
}

ConInput extended(int scan, int length) {
    // The leading 0 tells the reader that a scan code follows.
    ConInput in = key(0, length);
    in.codes[1] = scan;
    in.count = 2;
    return in;
}

ConInput plainByte(unsigned char c) {
    if (c == 0x0A) return key(0x0D, 1);
    if (c == 0x7F) return key(0x08, 1);
    // A lone 0 would look like the first half of an extended key, so it is dropped.
    if (c == 0x00) return ignored(1);
    return key(c, 1);
}

// Application keypad keys after ESC O.
int keypadChar(char c) {
    // The letters run in digit order: 's' is three past 'p' and gives '3'.
    if (c >= 'p' && c <= 'y') return '0' + (c - 'p');
    switch (c) {
    case 'M': return 0x0D;
    case 'j': return '*';
    case 'k': return '+';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: return -1;
    }
}

// The scan code of a final letter of ESC [ or ESC O, or -1.
int letterScan(char c) {
    switch (c) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF1 + 1;
    case 'R': return kF1 + 2;
    case 'S': return kF1 + 3;
    case 'Z': return kShiftTab;
    default: return -1;
    }
}

// The scan code of ESC [ n ~, or -1.
int tildeScan(int n) {
    if (n == 1 || n == 7) return kHome;
    if (n == 4 || n == 8) return kEnd;
    // The numbering has a gap at 16: 15 is F5 and 17 is F6, hence two ranges.
    if (n >= 11 && n <= 15) return kF1 + (n - 11);
    if (n >= 17 && n <= 21) return kF6 + (n - 17);
    switch (n) {
    case 2: return kIns;
    case 3: return kDel;
    case 5: return kPgUp;
    case 6: return kPgDn;
    default: return -1;
    }
}

// The wheel reports as buttons 64 (up) and 65 (down); 66 and 67 are the
// sideways wheel, which nothing reads.
ConInput wheel(int code, int col, int row, bool released, int length) {
    // Only the low two bits choose the direction, so 66 gives 2 and is dropped.
    if ((code & 3) > 1 || released) return ignored(length);
    ConInput in;
    in.kind = ConInput::Mouse;
    in.length = length;
    // Left at its default of 0, the button would read as the left one.
    in.button = 3;
    in.wheel = (code & 1) ? 1 : -1;
    in.col = col;
    in.row = row;
    return in;
}

ConInput mouse(int code, int col, int row, bool released, int length) {
    // Tested first, because the low bits of 64 and 65 would otherwise pass for the left and middle
    // buttons.
    if (code & 64) return wheel(code, col, row, released, length);
    ConInput in;
    in.kind = ConInput::Mouse;
    in.length = length;
    in.button = code & 3;
    in.motion = (code & 32) != 0;
    // Code 35 is 32 + 3, a motion with no button held, so it is not a press.
    in.press = !released && !in.motion && in.button != 3;
    in.col = col;
    in.row = row;
    return in;
}

// ESC [ < b ; x ; y M (press or motion) or m (release).
ConInput sgrMouse(const std::string& b, bool complete) {
    int values[3] = {0, 0, 0}, n = 0;
    for (size_t i = 3; i < b.size(); ++i) {
        char c = b[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            values[n] = addDigit(values[n], c);
        } else if (c == ';' && n < 2) {
            ++n;
        } else if ((c == 'M' || c == 'm') && n == 2) {
            // The terminal counts from 1: ESC [ < 0 ; 10 ; 5 M is a left press at column 9, row 4.
            return mouse(values[0], values[1] - 1, values[2] - 1, c == 'm', int(i) + 1);
        } else {
            return ignored(int(i) + 1);
        }
    }
    return complete ? ignored(int(b.size())) : incomplete();
}

// ESC [ M b x y, the older mouse report.
ConInput x10Mouse(const std::string& b, bool complete) {
    if (b.size() < 6) return complete ? ignored(int(b.size())) : incomplete();
    int code = static_cast<unsigned char>(b[3]) - 32;
    // This report does not name the button let go: code 3 is a release, while 35 has the motion
    // bit and is movement.
    bool released = (code & 3) == 3 && !(code & 32);
    return mouse(code, static_cast<unsigned char>(b[4]) - 33, static_cast<unsigned char>(b[5]) - 33,
                 released, 6);
}

ConInput csiFinal(char final, int firstParam, int length) {
    // Only the first parameter matters, so ESC [ 3 ; 5 ~ is still Del.
    int scan = final == '~' ? tildeScan(firstParam) : letterScan(final);
    return scan < 0 ? ignored(length) : extended(scan, length);
}

// ESC [ parameters final.
ConInput csi(const std::string& b, bool complete) {
    if (b.size() > 2 && b[2] == '<') return sgrMouse(b, complete);
    // Must come before the loop below, which would take this M as the final letter and leave the
    // three report bytes to be decoded as typed keys.
    if (b.size() > 2 && b[2] == 'M') return x10Mouse(b, complete);
    if (b.size() > 3 && b[2] == '[') { // the Linux console's F1 to F5
        return b[3] >= 'A' && b[3] <= 'E' ? extended(kF1 + (b[3] - 'A'), 4) : ignored(4);
    }
    int first = 0;
    bool inFirst = true;
    for (size_t i = 2; i < b.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        if (c >= 0x40 && c <= 0x7E) return csiFinal(char(c), first, int(i) + 1);
        // The offending byte is not counted, so an ESC that starts a new sequence is still there
        // for the next call.
        if (c < 0x20 || c > 0x3F) return ignored(int(i));
        if (c == ';') inFirst = false;
        if (inFirst && std::isdigit(c)) first = addDigit(first, char(c));
    }
    // Only the ESC is taken here; the bytes after it are decoded as ordinary keys by later calls.
    return complete ? key(kEsc, 1) : incomplete();
}

// ESC O final.
ConInput ss3(const std::string& b, bool complete) {
    // ESC O with nothing after it is Alt-O once the wait is over.
    if (b.size() < 3) return complete ? extended(kAltLetters['O' - 'A'], 2) : incomplete();
    int scan = letterScan(b[2]);
    // Z means Shift-Tab only after ESC [, so here it falls through and is ignored.
    if (scan >= 0 && b[2] != 'Z') return extended(scan, 3);
    int c = keypadChar(b[2]);
    return c >= 0 ? key(c, 3) : ignored(3);
}

ConInput escape(const std::string& b, bool complete) {
    if (b.size() == 1) return complete ? key(kEsc, 1) : incomplete();
    char c = b[1];
    if (c == '[') return csi(b, complete);
    if (c == 'O') return ss3(b, complete);
    if (std::isalpha(static_cast<unsigned char>(c))) {
        // Upper case first, so that Alt-a and Alt-A both use entry 0.
        return extended(kAltLetters[plUpperChar(c) - 'A'], 2);
    }
    // The second byte stays in the buffer: ESC 5 gives Esc now and 5 on the next call.
    return key(kEsc, 1);
}

ConInput utf8(const std::string& b, bool complete) {
    int n = plUtf8Length(static_cast<unsigned char>(b[0]));
    if (n == 0) return ignored(1);
    for (int i = 1; i < n; ++i) {
        if (size_t(i) >= b.size()) return complete ? ignored(i) : incomplete();
        // Drops only the broken start; a plain letter that cut the sequence short is still decoded
        // next.
        if (!plUtf8Continues(static_cast<unsigned char>(b[i]))) return ignored(i);
    }
    char32_t u = 0;
    plUtf8Sequence(b, 0, u);
    int code = conUnicodeToCp437(u);
    // A character with no code from 0x80 up gives no key, but all its n bytes are taken.
    return code >= 0x80 ? key(code, n) : ignored(n);
}

} // namespace

ConInput conDecodeInput(const std::string& bytes, bool complete) {
    // Without this, the string's terminating zero would be read and one byte reported as taken
    // from an empty buffer.
    if (bytes.empty()) return incomplete();
    // Where char is signed, bytes from 0x80 would be negative and miss the test for utf8.
    unsigned char c = static_cast<unsigned char>(bytes[0]);
    if (c == kEsc) return escape(bytes, complete);
    if (c >= 0x80) return utf8(bytes, complete);
    return plainByte(c);
}

// PC text attributes as terminal colours and styles.
#include "console/terminal.h"

namespace {

// PC colour numbers have blue in bit 0 and red in bit 2; ANSI the other way round.
int ansiColour(int pc) {
    return (pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2;
}

// The monochrome reading of any attribute: reverse, bright, normal, blink kept.
ConStyle monoStyle(uint8_t attr) {
    ConStyle s;
    s.fg = s.bg = -1;
    s.blink = (attr & 0x80) != 0;
    if ((attr & 0x70) && !(attr & 0x08)) {
        s.reverse = true;
    } else {
        s.bold = (attr & 0x08) && (attr & 0x77);
    }
    return s;
}

} // namespace

ConStyle conAttrStyle(uint8_t attr, int colours) {
    if (colours <= 0) return monoStyle(attr);
    ConStyle s;
    s.fg = ansiColour(attr & 7);
    s.bg = ansiColour(attr >> 4 & 7);
    s.blink = (attr & 0x80) != 0;
    if (attr & 0x08) {
        if (colours >= 16)
            s.fg += 8;
        else
            s.bold = true;
    }
    return s;
}

int conColourPair(int fg, int bg, int colours) {
    int n = colours >= 16 ? bg * 16 + fg : bg * 8 + (fg & 7);
    if (n == 7) return 0;
    if (n == 0) return 7;
    return n;
}

// A small program on the screen library for the end-to-end test: a window,
// a bar menu and an input field; the choice and the text are written out
// after the display has closed.
#include "fs/fs.h"

#include <cstdio>

int main() {
    static const char* const items[] = {"^Open", "^Save", "E^xit", nullptr};
    FSdetect();
    int mouse = FSmousereset();
    FSscroll(0, 0, 24, 79, 0);
    FSprint("Screen library demo", 0x0F, 0, 30);
    FSopenwin(4, 10, 14, 69, 1, 0x1F);
    FSprint(" Demo ", 0x1E, 4, 12);
    std::fputs("fsdemo: written while the display was up\n", stderr);
    int chosen = FSbarmenu(6, -1, 3, items, 0x17, 0x4F, 0x1E);
    FSprint("Name:", 0x07, 9, 12);
    char text[21] = "";
    int result = FSinput(9, 18, 20, 0x70, 1, "^", text);
    FSclosewin();
    FSscroll(0, 0, 24, 79, 0);
    FScursor(0, 0);
    FSend();
    std::printf("chosen=%d result=%d text=[%s] mouse=%d\n", chosen, result, text, mouse);
    return 0;
}

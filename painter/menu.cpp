// Screen painter: the main menu with its title bar, the name prompt, messages and the exit
// question.
#include "painter/painter.h"
#include "painter/painter_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "designedit/designedit.h"
#include "fs/fs.h"
#include "platform/files.h"

namespace formdraw {

namespace {

// Runs the painter's main menu and supplies the small windows for names, questions and messages.
// painterMenu draws the screen once, then loops: title bar, bar menu, and a call to the chosen
// part, until a result ends the loop. The window functions each close what they opened before
// returning. Both questions read their answer through yesNoOrEsc, which keeps Esc apart from No;
// askToSave needs that difference, askYesNo drops it.
const char* const kMainMenu[] = {"^Edit Screen", "^Temp Fields", "^Add Fields",
                                 "^Generate",    "E^xit",        nullptr};
// The values are compared with FSbarmenu's result, so they must keep the order of kMainMenu.
enum MainChoice { MainEdit, MainTemp, MainAdd, MainGenerate, MainExit };

// Writes a text on row 0 from `col`, cut at column 79.
void printOnTitleBar(const std::string& text, uint8_t attr, int col) {
    FSprint(text.substr(0, 80 - col).c_str(), attr, 0, static_cast<int16_t>(col));
}

void drawTitleBar(const std::string& displayName) {
    FSprint(" FORMDRAW ", 0x4F, 0, 0);
    // From column 67 an eight-character name ends at 74, and the extension printed after it starts
    // right behind, at 75.
    printOnTitleBar(displayName, 0x0F, 67);
    FSprint(".SCR", 0x0F, 0, 75);
}

// A line of a message window, centred and cut to the window.
void printCentred(const std::string& text, int row) {
    std::string line = text.substr(0, 60);
    FSprint(line.c_str(), 0x0F, static_cast<int16_t>(row),
            static_cast<int16_t>(40 - static_cast<int>(line.size()) / 2));
}

// Y or N in either case, echoed as FSyesno echoes them, or Esc: 1, 0 or -1.
int yesNoOrEsc(uint8_t attr, int16_t row, int16_t col) {
    FScursor(row, col);
    for (;;) {
        int key = FSgetkey();
        // Left unread, the scan code would come back as the next key and could pass for an answer.
        if (key == 0) FSgetkey(); // the scan code of an extended key
        if (key == FS_ESC) return -1;
        if (key == 'Y' || key == 'y' || key == 'N' || key == 'n') {
            bool yes = key == 'Y' || key == 'y';
            FSprint(yes ? "Yes" : "No", attr, row, col);
            return yes ? 1 : 0;
        }
    }
}

} // namespace

int painterMenu(Screen& screen, const std::string& base) {
    FSscroll(0, 0, 24, 79, 0);
    drawScreen(screen);
    std::string displayName = plUpper(plLastComponent(base));
    for (;;) {
        // Drawn again on each pass, because the part that just ran may have written over row 0.
        drawTitleBar(displayName);
        int choice = FSbarmenu(0, 10, 3, kMainMenu, 0x1E, 0x31, 0x1F);
        if (choice == MainEdit) {
            editScreen(screen);
        } else if (choice == MainTemp) {
            if (tempFields(screen, plUpper(base)) == kEditInterrupted) return kEditInterrupted;
        } else if (choice == MainAdd) {
            addFields(screen);
        } else if (choice == MainGenerate) {
            generateScreen(screen);
        } else {
            return 0;
        }
    }
}

const char* askDataFileName() {
    // The result points into the painter's state, so it outlives this call but changes with the
    // next one. The 65 characters allowed below fill the 66-byte buffer with its terminator.
    char* buffer = painterState().dataFileName;
    FSopenwin(8, 6, 10, 72, 0, 0x17);
    FSprint(" Data file: ", 0x1F, 8, 8);
    int result = 0;
    do result = FSinput(9, 7, 65, 0x17, 1, "^", buffer);
    while (result != FS_LEAVE_ENTER && result != FS_LEAVE_ESC);
    FSclosewin();
    return result == FS_LEAVE_ENTER ? buffer : nullptr;
}

void painterMessage(const std::string& first, const std::string& second) {
    HiddenCursor hidden;
    FSopenwin(9, 8, 15, 71, 0, 0x4F);
    printCentred(first, 11);
    printCentred(second, 12);
    FSprint("Press A Key", 0x4F, 14, 34);
    FSgetkey();
    FSclosewin();
}

bool askYesNo(const std::string& question) {
    int size = static_cast<int>(question.size());
    // The 6 covers a blank on each side, the blank before the answer and three cells for "Yes". A
    // question of 60 gives inner 66, left 6, the answer at column 69 and the right border at 73.
    int inner = std::max(54, size + 6); // the question, a blank, the answer
    int left = 40 - (inner + 2) / 2;
    FSopenwin(10, static_cast<int16_t>(left), 12, static_cast<int16_t>(left + inner + 1), 0, 0x17);
    FSprint(question.c_str(), 0x07, 11, static_cast<int16_t>(left + 2));
    bool yes = yesNoOrEsc(0x07, 11, static_cast<int16_t>(left + 3 + size)) == 1;
    FSclosewin();
    return yes;
}

bool askToSave(Screen& screen) {
    for (;;) {
        FSopenwin(10, 18, 12, 60, 0, 0x17);
        FSprint("Save File Before Exiting (Yes/No)?", 0x07, 11, 20);
        // A successful call need not reset errno, so it is cleared first; if it is still 0 after a
        // failed save, the general text is shown instead.
        errno = 0;
        int answer = yesNoOrEsc(0x07, 11, 55);
        bool failed = answer == 1 && saveScreen(screen) != 0;
        // Copied before FSclosewin, which could change errno.
        int error = errno;
        FSclosewin();
        if (answer < 0) return false;
        if (!failed) return true;
        painterMessage("Cannot save " + screen.fileName,
                       error ? std::strerror(error) : "The file could not be written.");
    }
}

} // namespace formdraw

// Screen painter: helpers shared between its source files.
#pragma once

#include <cstdint>

#include "formats/screen.h"
#include "fs/fs.h"

namespace formdraw {

// The room of a field's effective title (-1 for the one-space "no title")
// and its effective box length.
int titleRoom(const ScreenField& f);
int boxLength(const ScreenField& f);
// The cells a field takes on the screen, its title included: rows top to
// bottom, columns left to right (a scrolling field from its title row).
struct FieldExtent {
    int top, bottom, left, right;
};
FieldExtent fieldExtent(const ScreenField& f);
bool extentsMeet(const FieldExtent& a, const FieldExtent& b);
// A cursor shape whose start line has bit 5 set: the cursor is not shown.
constexpr uint8_t kHiddenShape = 0x22;

// Hides the terminal's own cursor for its lifetime; the shape it had comes back.
struct HiddenCursor {
    int16_t start = 0, end = 0;
    HiddenCursor() {
        FSgetshape(&start, &end);
        hide();
    }
    ~HiddenCursor() { show(); }
    HiddenCursor(const HiddenCursor&) = delete;
    HiddenCursor& operator=(const HiddenCursor&) = delete;
    void show() const { FSsetshape(static_cast<uint8_t>(start), static_cast<uint8_t>(end)); }
    void hide() const { FSsetshape(kHiddenShape, kHiddenShape); }
};

} // namespace formdraw

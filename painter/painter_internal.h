// Screen painter: helpers shared between its source files.
#pragma once

#include "formats/screen.h"

// The room of a field's effective title (-1 for the one-space "no title")
// and its effective box length.
int titleRoom(const ScreenField& f);
int boxLength(const ScreenField& f);
// Keys and scan codes Edit Screen acts on.
constexpr int kEnter = 13, kEsc = 27;

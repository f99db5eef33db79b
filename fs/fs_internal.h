// Screen library: state shared between its source files.
#pragma once

// Forgets the item list and highlight of the previous bar menu.
void fsResetMenuMemory();

// The plain-text listing of a design.
#pragma once

#include "formats/design.h"

// Writes the design's fields and indexes, then its rules when it has any, to standard output.
void listDesign(const Design& design);

// Maintenance-program generator: the source text for one design and the names it uses.
#pragma once

#include "formats/design.h"

#include <string>
#include <vector>

// The data-file name: the text after the last `\` or `/` of the argument.
std::string maintNamePart(const std::string& argument);

// The source file's name: the name part in upper case with ".ZKT", without
// any directory, so the source is always written in the current directory.
std::string maintSourceName(const std::string& argument);

// True when the argument has at most 65 characters and its name part at most 32.
bool maintArgumentFits(const std::string& argument);

// Empty when every key field of the first index is a field of the design;
// otherwise the message that rejects the design (naming the index).
std::string maintKeyFieldProblem(const Design& design);

// The design fields that the screen beside the design (its path with ".SCR") does not
// show, in design order: the generated program never asks for them. Empty, and
// `screenName` untouched, when the screen cannot be opened (the compile then says so).
std::vector<std::string> maintFieldsOffScreen(const Design& design, std::string& screenName);

// The whole maintenance source for a loaded design whose key fields have
// passed maintKeyFieldProblem.
std::string maintSource(const Design& design);

// The program: writes the source for argv[1] and runs zkc on it; the exit status.
int maintRun(int argc, char** argv);

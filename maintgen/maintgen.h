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

// Empty when every key field of the first index is a field of the design;
// otherwise the message that rejects the design (naming the index).
std::string maintKeyFieldProblem(const Design& design);

// The design fields that the screen beside the design (its path with ".SCR") does not
// show, in design order: the generated program never asks for them. Empty, and
// `screenName` untouched, when the screen cannot be opened (the compile then says so).
std::vector<std::string> maintFieldsOffScreen(const Design& design, std::string& screenName);

// A data file of the screen other than the design's own: the name the program
// calls it by and the path of its design, as a `!file` line names them.
struct MaintDataFile {
    std::string dataName;
    std::string path;
};

// The data files of the screen beside the design, in the order of its list,
// without the design's own and without a second file of the same name (the
// compiler binds the first). Each path is the list's name without extension,
// taken from the current directory when its design is there, else from the
// design's folder. Empty when the screen cannot be opened.
std::vector<MaintDataFile> maintOtherDataFiles(const Design& design);

// The whole maintenance source for a loaded design whose key fields have
// passed maintKeyFieldProblem: a `!file` line for the design, then one for
// each of `others`, so that the screen's fields of those files compile; the
// input functions are the design's own.
std::string maintSource(const Design& design, const std::vector<MaintDataFile>& others = {});

// Writes the source through a temporary file. A source of that name whose text
// is not the new one (edited by hand, or written for an older design) is kept
// as NAME.ZKT.BAK, and the standard error stream says so. 0, or 1 after the
// message when the source cannot be created or written (the previous file then
// stays as it was).
int maintWriteSource(const std::string& sourceName, const std::string& text);

// The program: writes the source for argv[1] and runs zkc on it; the exit status.
// A design whose rules file is bad, or whose rules do not fit the designs they
// name, gets no source: each problem is told and the status is 1.
int maintRun(int argc, char** argv);

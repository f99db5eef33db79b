// The help pop-ups of the table cells and their texts.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <cstring>

#include "fs/fs.h"

namespace designedit {

// Holds the help texts of the table cells and shows one of them in a pop-up until a key is
// pressed. The table is indexed by HelpTopic, so its entries must keep the order of that enum.
// runHelp has showHelp open the window and print the title, adds the lines, and closes the window
// itself.
const HelpText kHelpTexts[kHelpTopics] = {
    {"Field Name",
     {"The name of the field as it will appear in all programs", "that use this data file.",
      nullptr}},
    {"Screen Title",
     {"The default screen title to appear on all screens in which", "this field is input.",
      nullptr}},
    {"Type",
     {"The type of variable that is to be contained in this field.",
      "Valid types are i - signed integer, u - unsigned integer,", "d - date and s - string."}},
    {"Size",
     {"The size of the variable. Valid sizes for types i and u are",
      "1, 2 or 4. Type d is size 4 only and type s can be from 1 to", "255."}},
    {"Special",
     {"A special format code for user input. Valid values are",
      "u to force UPPER case, l to force lower case or 1 - 9 to",
      "specify a number of decimal places."}},
    {"Length",
     {"The actual length of the input box. Leave blank to accept",
      "the default according to the type and size of the field or", "enter a smaller value."}},
    {"Allowed", {"Not yet operational - Leave blank.", nullptr, nullptr}},
    {"Index Name",
     {"The name of the index which can be selected by use of the",
      "ZKuseidx() function in ZKT programs.", nullptr}},
    {"Field Number List",
     {"A list of field numbers which contain, in order, the fields",
      "on which the index is to be based.", nullptr}},
};

// Leaves the window open for the caller to fill and close. The title is centred on column 40:
// "Type" has 4 characters and starts at column 38.
void showHelp(const char* title) {
    FSopenwin(7, 8, 17, 71, 0, 0x17);
    FSprint(title, 0x0E, 9, 40 - static_cast<int>(std::strlen(title)) / 2);
    FSprint("Press A Key", 0x4F, 15, 34);
}

const char kReferenceKeyLine[] = "Alt-R sets the reference of the field (R at the row's end).";
const char kUniqueKeyLine[] = "Alt-U makes the index unique or not (U at the row's end).";

void runHelp(const HelpText& help, const char* keyLine) {
    showHelp(help.title);
    // The three lines take rows 11 to 13, which leaves row 14 for the key line and row 15 for the
    // prompt. A null line leaves its row blank.
    for (int i = 0; i < 3; ++i)
        if (help.lines[i]) FSprint(help.lines[i], kCellAttr, 11 + i, 10);
    if (keyLine) FSprint(keyLine, kCellAttr, 14, 10);
    if (FSgetkey() == 0) FSgetkey(); // an extended key is read whole
    FSclosewin();
}

} // namespace designedit

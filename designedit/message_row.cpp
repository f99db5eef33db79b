// The editor's message row: the keys of the tables, what a refused value may be, what a save did.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <string>

#include "fs/fs.h"

namespace designedit {

namespace {

constexpr uint8_t kBarAttr = 0x1E;   // the colours of the menu bar
constexpr uint8_t kKeyAttr = 0x1F;   // and of its hot keys
constexpr uint8_t kAlertAttr = 0x4F; // the colours of the title

// The hint, piece by piece: a key's name, then what it does.
struct HintPiece {
    const char* key;
    const char* what;
};
const HintPiece kTableHint[] = {
    {"F1", " help  "},     {"Tab", " "},   {"Enter", " "},
    {"arrows", " move  "}, {"Alt-I", " "}, {"Alt-D", " insert/delete row  "},
    {"Esc", " menu"},
};
// A table that edits rules too: one key more, in the same room.
const HintPiece kFieldRulesHint[] = {
    {"F1", " help  "},     {"Tab", " "},     {"Enter", " "},
    {"arrows", "  "},      {"Alt-I", " "},   {"Alt-D", " insert/delete  "},
    {"Alt-R", " refer  "}, {"Esc", " menu"},
};
const HintPiece kIndexRulesHint[] = {
    {"F1", " help  "},      {"Tab", " "},     {"Enter", " "},
    {"arrows", "  "},       {"Alt-I", " "},   {"Alt-D", " insert/delete  "},
    {"Alt-U", " unique  "}, {"Esc", " menu"},
};
const HintPiece kReferenceHint[] = {
    {"F1", " help  "},  {"Tab", " "},         {"Enter", " next  "},
    {"PgDn", " set  "}, {"Esc", " cancel  "}, {"", "an empty Design: no reference"},
};

// The whole row in one attribute, the text from column 1.
void fillRow(const std::string& text, uint8_t attr) {
    std::string line = " " + text.substr(0, 78);
    line.resize(80, ' ');
    FSprint(line.c_str(), attr, kMessageRow, 0);
}

template <size_t N> void showPieces(const HintPiece (&pieces)[N]) {
    fillRow("", kBarAttr);
    int col = 1;
    for (const HintPiece& piece : pieces) {
        FSprint(piece.key, kKeyAttr, kMessageRow, static_cast<int16_t>(col));
        col += static_cast<int>(std::char_traits<char>::length(piece.key));
        FSprint(piece.what, kBarAttr, kMessageRow, static_cast<int16_t>(col));
        col += static_cast<int>(std::char_traits<char>::length(piece.what));
    }
}

} // namespace

const char kTypeHint[] = "Type: i, u, d or s";
const char kSizeHint[] = "Size: i and u 1, 2 or 4; d 4; s 1 to 999";

void showKeyHint(HintKeys keys) {
    switch (keys) {
    case HintKeys::Table: showPieces(kTableHint); break;
    case HintKeys::FieldRules: showPieces(kFieldRulesHint); break;
    case HintKeys::IndexRules: showPieces(kIndexRulesHint); break;
    case HintKeys::Reference: showPieces(kReferenceHint); break;
    }
}

void showRefusal(const char* text) {
    fillRow(text, kAlertAttr);
}

void showNote(const std::string& text) {
    fillRow(text, kBarAttr);
}

void clearMessageRow() {
    FSscroll(kMessageRow, 0, kMessageRow, 79, 0);
}

} // namespace designedit

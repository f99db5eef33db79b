// Run-time library: the list window, choosing a record of a data file in the order of an index.
#include "runtime/zk_internal.h"

#include "fs/fs.h"
#include "platform/files.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The window: rows 2 to 22, the whole width; the header on row 3, the
// records below it, the search text in the bottom border.
constexpr int kTop = 2, kBottom = 22, kLeft = 0, kRight = 79;
constexpr int kHeaderRow = kTop + 1, kFirstRow = kTop + 2, kRows = kBottom - kFirstRow;
constexpr int kInside = kRight - kLeft - 1; // cells between the side borders
constexpr uint8_t kLineAttr = kZkMenuAttr, kHighAttr = kZkMenuSelAttr, kHeadAttr = kZkMenuHotAttr;
constexpr int kClick = -2;     // not a key: the left mouse button pressed
constexpr int kWheel = -3;     // not a key: the mouse wheel turned
constexpr int kWheelLines = 3; // lines the highlight moves for each step of the wheel
constexpr int kCell = 8;       // mouse units per character cell

struct Column {
    int field;
    int width;
    bool right;
};

// One open list: the data file, the index it is shown in, the records on
// the window and the highlighted one, the search typed so far.
struct List {
    int file;
    ZkFile* f;
    int index;
    std::vector<Column> columns;
    std::vector<StoreListed> lines;
    int high = 0;
    std::string search;
    bool mouse = false;  // the console reports the mouse
    bool turned = false; // Tab has changed the index
};

const Design& designOf(const List& l) {
    return *l.f->design;
}

// The 0-based fields of an index, in key order; none for -1.
std::vector<int> keyFields(const Design& d, int index) {
    return index >= 0 ? indexFieldNumbers(d.indexes[index]) : std::vector<int>();
}

std::string titleOf(const FieldDef& field) {
    std::string title = field.title;
    size_t end = title.find_last_not_of(' ');
    return end == std::string::npos ? field.name : title.substr(0, end + 1);
}

// The key fields first, then the others in design order, as many as fit.
std::vector<Column> columnsFor(const Design& d, int index) {
    std::vector<int> order = keyFields(d, index);
    for (int i = 0; i < d.fieldCount; ++i)
        if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    std::vector<Column> columns;
    int used = 1;
    for (int field : order) {
        const FieldKind* kind = findFieldKind(d.fields[field]);
        if (!kind) continue;
        int width = std::max(fieldInputWidth(d.fields[field]),
                             static_cast<int>(titleOf(d.fields[field]).size()));
        if (used + width > kInside - 1) width = kInside - 1 - used;
        if (width <= 0) break;
        columns.push_back({field, width, !kind->isString});
        used += width + 1;
    }
    return columns;
}

std::string valueText(const FieldDef& field, const StoreValue& v) {
    const FieldKind* kind = findFieldKind(field);
    if (kind && kind->isString) return valueUtf8ToCp437(v.text);
    if (kind && valueIsDate(*kind)) return valueDateText(v.number);
    return valueNumberText(v.number, valuePlaces(field.special));
}

std::string cell(const std::string& text, const Column& c) {
    std::string shown = text.size() > static_cast<size_t>(c.width) ? text.substr(0, c.width) : text;
    std::string pad(c.width - shown.size(), ' ');
    return c.right ? pad + shown : shown + pad;
}

// A line of the window: the cells of the columns, padded to the inside.
std::string lineText(const List& l, const StoreRow* row) {
    std::string text = " ";
    for (const Column& c : l.columns) {
        const FieldDef& field = designOf(l).fields[c.field];
        text += cell(row ? valueText(field, (*row)[c.field]) : titleOf(field), c) + " ";
    }
    text.resize(kInside, ' ');
    return text;
}

void drawLine(const List& l, int i) {
    bool used = i < static_cast<int>(l.lines.size());
    std::string text = used ? lineText(l, &l.lines[i].row) : std::string(kInside, ' ');
    if (i == 0 && l.lines.empty()) text.replace(1, 10, "no records");
    uint8_t attr = used && i == l.high ? kHighAttr : kLineAttr;
    zkPrintClipped(text, attr, kFirstRow + i, kLeft + 1);
}

void drawLines(const List& l) {
    for (int i = 0; i < kRows; ++i) drawLine(l, i);
}

// The bottom border with the search text (its end, when it is long) and,
// once Tab has changed the index, the index at its right end.
void drawSearch(const List& l) {
    zkPrintClipped(std::string(kInside, '\xc4'), kLineAttr, kBottom, kLeft + 1);
    std::string turn =
        l.turned ? " Tab: by " + std::string(designOf(l).indexes[l.index].name) + " " : "";
    if (!turn.empty()) zkPrintClipped(turn, kHeadAttr, kBottom, kRight - 1 - turn.size());
    size_t room = kInside - 5 - turn.size();
    std::string shown = l.search.size() > room ? l.search.substr(l.search.size() - room) : l.search;
    if (!shown.empty()) zkPrintClipped(" " + shown + " ", kHeadAttr, kBottom, kLeft + 2);
}

// The box with the index's name in the top border, the header and the records.
void drawAll(const List& l) {
    FSbox(kTop, kLeft, kBottom, kRight, 0, kLineAttr);
    std::string name = l.index >= 0 ? designOf(l).indexes[l.index].name : "order of entry";
    zkPrintClipped(" " + name + " ", kHeadAttr, kTop, kLeft + 2);
    drawSearch(l);
    zkPrintClipped(lineText(l, nullptr), kHeadAttr, kHeaderRow, kLeft + 1);
    drawLines(l);
}

// One page call; false after telling the user of a failure.
bool fetch(List& l, StorePageFrom from, const StoreListed* at, int count,
           std::vector<StoreListed>& out, const StoreRow& key = StoreRow()) {
    StorePage ask;
    ask.from = from;
    if (at) ask.at = *at;
    ask.key = key;
    ask.count = count;
    if (l.f->store->page(l.index, ask, out) == 0) return true;
    zkTell(-1, l.f->store->lastError());
    return false;
}

// Shows the records from the first of `forward` on, topped up from before
// it when the order ends within the window; the highlight on that first
// record (on the last one when there is none).
void showFrom(List& l, std::vector<StoreListed> forward) {
    std::vector<StoreListed> back;
    int missing = kRows - static_cast<int>(forward.size());
    if (missing > 0 && forward.empty()) fetch(l, StorePageFrom::Last, nullptr, kRows, back);
    if (missing > 0 && !forward.empty())
        fetch(l, StorePageFrom::Before, &forward.front(), missing, back);
    std::reverse(back.begin(), back.end());
    l.high = forward.empty() ? static_cast<int>(back.size()) - 1 : static_cast<int>(back.size());
    l.high = std::max(l.high, 0);
    l.lines = back;
    l.lines.insert(l.lines.end(), forward.begin(), forward.end());
    drawLines(l);
}

// The list scrolled by one record: `down` brings in one after the last.
void scrollOne(List& l, bool down) {
    std::vector<StoreListed> got;
    const StoreListed& edge = down ? l.lines.back() : l.lines.front();
    if (!fetch(l, down ? StorePageFrom::After : StorePageFrom::Before, &edge, 1, got) ||
        got.empty())
        return;
    bool full = static_cast<int>(l.lines.size()) == kRows;
    if (full) FSscroll(kFirstRow, kLeft + 1, kFirstRow + kRows - 1, kRight - 1, down ? 1 : -1);
    if (down) {
        if (full) l.lines.erase(l.lines.begin());
        l.lines.push_back(got[0]);
        l.high = static_cast<int>(l.lines.size()) - 1;
        drawLine(l, l.high - 1);
    } else {
        if (full) l.lines.pop_back();
        l.lines.insert(l.lines.begin(), got[0]);
        l.high = 0;
        if (!full) drawLines(l);
        drawLine(l, 1);
    }
    drawLine(l, l.high);
}

void moveOne(List& l, bool down) {
    int to = l.high + (down ? 1 : -1);
    if (l.lines.empty()) return;
    if (to < 0 || to >= static_cast<int>(l.lines.size())) return scrollOne(l, down);
    std::swap(l.high, to);
    drawLine(l, to);
    drawLine(l, l.high);
}

// A page on: the highlight moves a window's height, the window as far as
// the records allow.
void movePage(List& l, bool down) {
    std::vector<StoreListed> got;
    if (l.lines.empty()) return;
    const StoreListed& edge = down ? l.lines.back() : l.lines.front();
    if (!fetch(l, down ? StorePageFrom::After : StorePageFrom::Before, &edge, kRows, got)) return;
    int n = static_cast<int>(l.lines.size()), k = static_cast<int>(got.size());
    if (down) {
        l.lines.insert(l.lines.end(), got.begin(), got.end());
        l.high = std::min(l.high + kRows, n + k - 1) - k;
        l.lines.erase(l.lines.begin(), l.lines.begin() + k);
    } else {
        l.lines.insert(l.lines.begin(), got.rbegin(), got.rend());
        l.high = std::max(l.high + k - kRows, 0);
        l.lines.resize(n);
    }
    drawLines(l);
}

void moveEnd(List& l, bool last) {
    std::vector<StoreListed> got;
    if (!fetch(l, last ? StorePageFrom::Last : StorePageFrom::First, nullptr, kRows, got)) return;
    if (last) std::reverse(got.begin(), got.end());
    l.lines = got;
    l.high = last ? std::max(static_cast<int>(got.size()) - 1, 0) : 0;
    drawLines(l);
}

// The first key field's value for a search text, or false when the text
// cannot be one.
bool searchKey(const FieldDef& field, const std::string& text, StoreValue& v) {
    const FieldKind* kind = findFieldKind(field);
    std::string why;
    if (!kind) return false;
    if (kind->isString) {
        v.text = valueCp437ToUtf8(text.data(), text.size());
        return true;
    }
    if (!valueIsDate(*kind))
        return valueParseNumber(text, valuePlaces(field.special), v.number, why) == 0;
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c != '-')
            return false;
    if (digits.empty() || digits.size() > 8) return false;
    digits.resize(8, '0');
    v.number = std::stoll(digits);
    return true;
}

// A search of a text field: for each character typed, its spellings as
// UTF-8 (upper and lower case of code page 437), in the store's order.
using Spellings = std::vector<std::vector<std::string>>;

Spellings spellingsOf(const std::string& text) {
    Spellings all;
    for (char c : text) {
        std::vector<std::string> one;
        for (int special : {'u', 'l'}) {
            char cased = static_cast<char>(valueForceCase(static_cast<unsigned char>(c), special));
            std::string utf8 = valueCp437ToUtf8(&cased, 1);
            if (std::find(one.begin(), one.end(), utf8) == one.end()) one.push_back(utf8);
        }
        std::sort(one.begin(), one.end());
        all.push_back(one);
    }
    return all;
}

// The characters of a stored text, each as its UTF-8 bytes.
std::vector<std::string> charactersOf(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        char32_t u;
        size_t n = std::max(plUtf8Sequence(text, at, u), 1);
        out.push_back(text.substr(at, n));
        at += n;
    }
    return out;
}

// How many leading characters of `key` are spellings of the search's.
size_t matching(const Spellings& search, const std::vector<std::string>& key) {
    size_t i = 0;
    while (i < search.size() && i < key.size() &&
           std::find(search[i].begin(), search[i].end(), key[i]) != search[i].end())
        ++i;
    return i;
}

// The least text after `key`, in the store's order, that begins with a
// spelling of the search: the first `p` characters of `key`, a greater
// spelling of character p, the least spellings of the rest; the longest such
// `p` gives the least text. False when every spelling comes before `key`.
bool nextSpelling(const Spellings& search, const std::vector<std::string>& key,
                  std::string& bound) {
    size_t same = matching(search, key);
    for (size_t p = same + 1; p-- > 0;) {
        std::string next;
        if (p == key.size()) {
            next = search[p][0];
        } else {
            auto above = std::upper_bound(search[p].begin(), search[p].end(), key[p]);
            if (above == search[p].end()) continue;
            next = *above;
        }
        bound.clear();
        for (size_t k = 0; k < p; ++k) bound += key[k];
        bound += next;
        for (size_t k = p + 1; k < search.size(); ++k) bound += search[k][0];
        return true;
    }
    return false;
}

// The first record, in the order of the list, whose text field `field` begins
// with the search in any case, and a page from it into `got`: pages from the
// least spelling on, each one skipping to the next spelling after its last
// record. False when there is none.
bool findSpelling(List& l, int field, const std::string& text, std::vector<StoreListed>& got) {
    Spellings search = spellingsOf(text);
    std::string bound;
    for (const std::vector<std::string>& one : search) bound += one[0];
    for (;;) {
        StoreValue v;
        v.text = bound;
        if (!fetch(l, StorePageFrom::AtLeast, nullptr, kRows, got, StoreRow{v}) || got.empty())
            return false;
        for (size_t k = 0; k < got.size(); ++k) {
            if (matching(search, charactersOf(got[k].row[field].text)) < search.size()) continue;
            got.erase(got.begin(), got.begin() + k);
            return true;
        }
        if (!nextSpelling(search, charactersOf(got.back().row[field].text), bound)) return false;
    }
}

// Jumps to the first record whose first key field starts with (a string, in
// any case) or is at least (a number, a date) `text`; false, and nothing
// moves, when there is none.
bool searchFor(List& l, const std::string& text) {
    std::vector<int> keys = keyFields(designOf(l), l.index);
    if (keys.empty() || text.empty()) return false;
    const FieldDef& field = designOf(l).fields[keys[0]];
    StoreValue v;
    std::vector<StoreListed> got;
    if (!searchKey(field, text, v)) return false;
    if (findFieldKind(field)->isString) {
        if (!findSpelling(l, keys[0], text, got)) return false;
    } else if (!fetch(l, StorePageFrom::AtLeast, nullptr, kRows, got, StoreRow{v}) || got.empty()) {
        return false;
    }
    showFrom(l, got);
    return true;
}

void typeSearch(List& l, int ch) {
    std::vector<int> keys = keyFields(designOf(l), l.index);
    if (!keys.empty()) ch = valueForceCase(ch, designOf(l).fields[keys[0]].special);
    std::string text = l.search + static_cast<char>(ch);
    if (!searchFor(l, text)) return FSbeep();
    l.search = text;
    drawSearch(l);
}

void backSearch(List& l) {
    if (l.search.empty()) return;
    l.search.pop_back();
    searchFor(l, l.search);
    drawSearch(l);
}

// Tab and Shift-Tab: the same records in the order of the next or previous
// index, from the highlighted one on.
void turnIndex(List& l, int step) {
    int count = designOf(l).indexCount;
    if (count < 2 || l.index < 0) return;
    l.index = (l.index + step + count) % count;
    l.columns = columnsFor(designOf(l), l.index);
    l.search.clear();
    l.turned = true;
    std::vector<StoreListed> got;
    if (!l.lines.empty()) fetch(l, StorePageFrom::From, &l.lines[l.high], kRows, got);
    drawAll(l);
    showFrom(l, got);
}

// Acts on an extended key: Shift-Tab and the moves; others are ignored.
void extendedKey(List& l, int scan) {
    if (scan == FS_SHIFT_TAB) return turnIndex(l, -1);
    if (scan != FS_UP && scan != FS_DOWN && scan != FS_PGUP && scan != FS_PGDN && scan != FS_HOME &&
        scan != FS_END)
        return;
    if (!l.search.empty()) {
        l.search.clear();
        drawSearch(l);
    }
    if (scan == FS_UP || scan == FS_DOWN) moveOne(l, scan == FS_DOWN);
    if (scan == FS_PGUP || scan == FS_PGDN) movePage(l, scan == FS_PGDN);
    if (scan == FS_HOME || scan == FS_END) moveEnd(l, scan == FS_END);
}

// The next key; with a mouse, while waiting, kClick for a press of the left
// button, `line` the list line it was on, or kWheel for steps of the wheel,
// `line` their count (below 0 up).
int readKey(const List& l, int& line) {
    while (l.mouse && !FSkeyready()) {
        int x = 0, y = 0;
        if (FSmousepresses(0, &x, &y) > 0) {
            line = y / kCell - kFirstRow;
            return kClick;
        }
        if ((line = FSmousewheel()) != 0) return kWheel;
    }
    return FSgetkey();
}

// Steps of the wheel move the highlight a few lines each, the list scrolling with it.
void turnWheel(List& l, int steps) {
    for (int i = 0; i < kWheelLines * (steps < 0 ? -steps : steps); ++i) moveOne(l, steps > 0);
}

// A click on a record's line highlights it; on the highlighted one, chooses it.
bool click(List& l, int line) {
    if (line < 0 || line >= static_cast<int>(l.lines.size())) return false;
    if (line == l.high) return true;
    std::swap(l.high, line);
    drawLine(l, line);
    drawLine(l, l.high);
    return false;
}

// Acts on a plain key: 0 (Enter) or ZK_ESC when it ends the list, else 1.
int plainKey(List& l, int key) {
    if (key == FS_ESC) return ZK_ESC;
    if (key == FS_ENTER && !l.lines.empty()) return 0;
    if (key == FS_ENTER) FSbeep();
    if (key == FS_TAB) turnIndex(l, 1);
    if (key == FS_BACKSPACE) backSearch(l);
    if (key >= 0x20 && key != 0x7F) typeSearch(l, key);
    return 1;
}

// The key loop: 0 with a record highlighted for Enter, ZK_ESC for Esc.
int choose(List& l) {
    for (;;) {
        FScursor(kFirstRow + l.high, kLeft + 1);
        int line = -1, key = readKey(l, line);
        if (key == kClick && click(l, line)) return 0;
        if (key == kWheel) turnWheel(l, line);
        if (key == 0) extendedKey(l, FSgetkey());
        if (key == 0 || key == kClick || key == kWheel) continue;
        if (int rc = plainKey(l, key); rc != 1) return rc;
    }
}

// Opens the window over `first` (a page from the nearest record on), lets
// the user choose, closes it; 0 with `chosen` set, or ZK_ESC.
int runList(List& l, const std::vector<StoreListed>& first, StoreListed& chosen) {
    int16_t row, col;
    FSgetcursor(&row, &col);
    if (FSopenwin(kTop, kLeft, kBottom, kRight, 0, kLineAttr) == -1) return ZK_ERROR;
    l.columns = columnsFor(designOf(l), l.index);
    l.mouse = FSmousereset() != 0;
    drawAll(l);
    showFrom(l, first);
    int rc = choose(l);
    if (rc == 0) chosen = l.lines[l.high];
    FSclosewin();
    FScursor(row, col);
    return rc;
}

List listOf(int file, ZkFile& f) {
    return List{file, &f, zkCurrentIndex(file), {}, {}, 0, {}, false, false};
}

// The texts of a data file's record, as cvt_to_array gives them.
std::vector<std::string> recordTexts(int file, int count) {
    char** texts = cvt_to_array(file);
    std::vector<std::string> out;
    for (int i = 0; texts && i < count; ++i) out.push_back(texts[i] ? texts[i] : "");
    return out;
}

// The field of data file `file` that a display row edits, or -1: a string
// by its array, a number by the one text that changes with its value.
int fieldOfRow(int file, const ZKdisp_struct& row) {
    const Design& d = *zk().files[file].design;
    if (valueKindOfCode(row.type).isString) {
        char** texts = cvt_to_array(file);
        for (int i = 0; texts && i < d.fieldCount; ++i)
            if (texts[i] == row.varptr && isStringField(d.fields[i])) return i;
        return -1;
    }
    std::vector<std::string> before = recordTexts(file, d.fieldCount);
    long long value = zkLoadNumber(row);
    zkStoreNumber(row, value ^ 1);
    std::vector<std::string> after = recordTexts(file, d.fieldCount);
    zkStoreNumber(row, value);
    for (int i = 0; i < d.fieldCount && i < static_cast<int>(after.size()); ++i)
        if (before[i] != after[i] && !isStringField(d.fields[i])) return i;
    return -1;
}

// The chosen record's key values (current index) into the record variable.
void takeKey(int file, const StoreRow& row) {
    const Design& d = *zk().files[file].design;
    std::vector<int> keys = keyFields(d, zkCurrentIndex(file));
    zkPutValues(file, keys, d, keys, row);
}

} // namespace

void zkPutValues(int file, const std::vector<int>& to, const Design& from,
                 const std::vector<int>& of, const StoreRow& row) {
    const Design& d = *zk().files[file].design;
    std::vector<std::string> texts = recordTexts(file, d.fieldCount);
    for (size_t i = 0; i < to.size() && i < of.size(); ++i) {
        const FieldDef& field = d.fields[to[i]];
        const StoreValue& v = row[of[i]];
        std::string& text = texts[to[i]];
        text = isStringField(field) ? valueText(from.fields[of[i]], v) : std::to_string(v.number);
        if (isStringField(field) && static_cast<int>(text.size()) > field.size)
            text.resize(field.size);
    }
    std::vector<char*> pointers;
    for (std::string& t : texts) pointers.push_back(&t[0]);
    pointers.push_back(nullptr);
    cvt_from_array(file, pointers.data());
}

std::string zkStoredText(const FieldDef& field, const StoreValue& v) {
    return valueText(field, v);
}

int zkFieldOfRow(int file, const ZKdisp_struct& row) {
    return zkOpenFile(file) ? fieldOfRow(file, row) : -1;
}

int zkBrowseRecords(ZkFile& f, int index, const StoreRow& key, StoreListed& chosen) {
    List l{-1, &f, index, {}, {}, 0, {}, false, false};
    std::vector<StoreListed> first;
    fetch(l, key.empty() ? StorePageFrom::First : StorePageFrom::AtLeast, nullptr, kRows, first,
          key);
    return runList(l, first, chosen) == 0 ? 0 : ZK_ESC;
}

int zkBrowseFile(const ZKdisp_struct& row) {
    for (int file = 0; file < ZK_MAXFILES; ++file) {
        ZkFile* f = zkOpenFile(file);
        int index = f ? zkCurrentIndex(file) : -1;
        if (index < 0 || !row.varptr) continue;
        std::vector<int> keys = keyFields(*f->design, index);
        int field = fieldOfRow(file, row);
        if (std::find(keys.begin(), keys.end(), field) != keys.end()) return file;
    }
    return -1;
}

int zkBrowseKey(int file) {
    List l = listOf(file, zk().files[file]);
    const Design& d = designOf(l);
    StoreRow key;
    char** keyTexts = cvt_to_array_idx(file);
    std::vector<int> keys = keyFields(d, l.index);
    for (size_t h = 0; keyTexts && h < keys.size(); ++h) {
        StoreValue v;
        if (isStringField(d.fields[keys[h]]))
            v.text = valueCp437ToUtf8(keyTexts[h], std::strlen(keyTexts[h]));
        else
            v.number = std::strtoll(keyTexts[h], nullptr, 10);
        key.push_back(v);
    }
    StoreListed chosen;
    if (zkBrowseRecords(zk().files[file], l.index, key, chosen) != 0) return ZK_ESC;
    takeKey(file, chosen.row);
    zkNoteChoice(file, chosen);
    ZKdisplayall();
    return 0;
}

extern "C" {

int ZKbrowse(int file) {
    zkDisplay();
    ZkFile* f = zkOpenFile(file);
    if (!f) {
        zkTell(-1, "data file " + std::to_string(file) + " is not open");
        return ZKerr = ZK_NOTOPEN;
    }
    List l = listOf(file, *f);
    std::vector<StoreListed> first;
    StoreListed chosen;
    fetch(l, StorePageFrom::Here, nullptr, kRows, first);
    int rc = runList(l, first, chosen);
    if (rc != 0) return ZKerr = rc;
    StoreRow row;
    rc = f->store->select(chosen, row);
    if (rc != 0) {
        zkTell(-1, f->store->lastError());
        return ZKerr = rc;
    }
    zkRecordFromRow(file, row);
    zkReferFollow(file, true);
    return ZKerr = 0;
}

} // extern "C"

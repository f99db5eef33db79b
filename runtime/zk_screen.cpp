// Run-time library: drawing the current screen, its values, the title and the bar menu.
#include "runtime/zk_internal.h"

#include "fs/fs.h"

#include <cstring>

namespace {

// -1 for a title of one space (no title is shown), else its length.
int titleLength(const char *title) {
    if (!title) return 0;
    return std::strcmp(title, " ") == 0 ? -1 : static_cast<int>(std::strlen(title));
}

bool showsTitle(const char *title) {
    return title && *title && std::strcmp(title, " ") != 0;
}

} // namespace

void zkPrintClipped(const std::string &text, uint8_t attr, int row, int col) {
    if (row < 0 || row > 24) return;
    std::string shown = text;
    if (col < 0) {
        if (static_cast<int>(shown.size()) <= -col) return;
        shown.erase(0, -col);
        col = 0;
    }
    if (col > 79) return;
    if (col + static_cast<int>(shown.size()) > 80) shown.resize(80 - col);
    if (!shown.empty()) FSprint(shown.c_str(), attr, static_cast<int16_t>(row), col);
}

ZkPlace zkPlaceField(int row, int col, int width, const char *title, int scroll) {
    int k = titleLength(title);
    ZkPlace p{row, col, row, 0, 1};
    if (scroll <= 0) {
        p.titleCol = p.col - k - 2;
    } else {
        p.titleCol = p.col + width / 2 - k / 2;
        p.rows = scroll > 23 ? 23 : scroll;
        if (p.row < 2) p.row = 2;
        if (p.row + p.rows > 25) p.row = 25 - p.rows;
        p.titleRow = p.row - 1;
    }
    if (p.titleCol < 0) {
        p.col -= p.titleCol;
        p.titleCol = 0;
    }
    return p;
}

void zkDrawField(const ZkPlace &p, int width, const char *title, const char *boxchars,
                 uint8_t attr) {
    if (showsTitle(title)) zkPrintClipped(title, attr, p.titleRow, p.titleCol);
    const char *box = boxchars ? boxchars : "";
    for (int r = p.row; r < p.row + p.rows; ++r) {
        if (box[0]) zkPrintClipped(std::string(1, box[0]), attr, r, p.col - 1);
        if (box[0] && box[1]) zkPrintClipped(std::string(1, box[1]), attr, r, p.col + width);
    }
}

ZkPlace zkPlaceRow(const ZKdisp_struct &row) {
    return zkPlaceField(row.row, row.col, row.width, row.title, row.scroll);
}

void zkDrawValue(const ZKdisp_struct &row, const std::string &text, bool right, uint8_t attr) {
    ZkPlace p = zkPlaceRow(row);
    int width = row.width > 0 ? row.width : 0;
    std::string shown = text;
    if (static_cast<int>(shown.size()) > width)
        shown = right ? std::string(width, '*') : shown.substr(0, width);
    std::string pad(width - shown.size(), ' ');
    zkPrintClipped(right ? pad + shown : shown + pad, attr, p.row, p.col);
}

ZKdisp_struct *zkScreenRows(int &count) {
    int n = zk().screen;
    count = ZKscreen[n] ? ZKnelems[n] : 0;
    return ZKscreen[n];
}

extern "C" {

void FSclrscr(void) {
    zkDisplay();
    FSscroll(0, 0, 24, 79, 0);
    FScursor(0, 0);
}

int ZKusescr(int screen) {
    if (screen < 0 || screen >= ZK_MAXSCREENS || !ZKscreen[screen]) return -1;
    zk().screen = screen;
    return 0;
}

void ZKpntscr(void) {
    zkDisplay();
    FSscroll(1, 0, 24, 79, 0);
    int count;
    ZKdisp_struct *rows = zkScreenRows(count);
    for (int i = 0; i < count; ++i)
        zkDrawField(zkPlaceRow(rows[i]), rows[i].width, rows[i].title, rows[i].boxchars,
                    kZkTitleAttr);
}

void ZKtitle(char *text, int attr) {
    zkDisplay();
    std::string title = text ? text : "";
    if (title.size() > 80) title.resize(80);
    FSscroll(0, 0, 0, 79, 0);
    int col = (80 - static_cast<int>(title.size())) / 2;
    zkPrintClipped(title, attr ? static_cast<uint8_t>(attr) : kZkTitleAttr, 0, col);
}

void ZKdisplayall(void) {
    zkDisplay();
    int count;
    ZKdisp_struct *rows = zkScreenRows(count);
    for (int i = 0; i < count; ++i) {
        if (!rows[i].varptr) continue;
        bool right = !zkKind(rows[i].type).isString;
        zkDrawValue(rows[i], zkValueText(rows[i]), right, kZkValueAttr);
    }
}

int ZKbarmenu(int row, int col, int gap, char **items) {
    if (!items) return -1;
    zkDisplay();
    if (row >= 0 && row <= 24) FSscroll(row, 0, row, 79, 0);
    return FSbarmenu(row, col, gap, items, kZkMenuAttr, kZkMenuSelAttr, kZkMenuHotAttr);
}

} // extern "C"

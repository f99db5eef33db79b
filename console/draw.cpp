// The terminal drawing without a terminal: styles, cursor motions and the frame diff.
#include "console/draw.h"

#include <algorithm>
#include <optional>

namespace {

using Bytes = std::optional<std::string>; // no value: the terminal cannot do it

Bytes capText(const ConTermCaps& caps, ConCap cap, int p1 = 0, int p2 = 0) {
    std::string text = caps.text(cap, p1, p2);
    if (text.empty()) return std::nullopt;
    return text;
}

// Keeps the shorter of two ways; the earlier one on a tie.
void keepShorter(Bytes& best, const Bytes& other) {
    if (other && (!best || other->size() < best->size())) best = other;
}

Bytes joined(const Bytes& a, const Bytes& b) {
    if (!a || !b) return std::nullopt;
    return *a + *b;
}

// Length of the SGR sequence at `at`, 0 when there is none.
size_t sgrLength(const std::string& s, size_t at) {
    if (s.compare(at, 2, "\x1b[") != 0) return 0;
    size_t i = at + 2;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
    return i < s.size() && s[i] == 'm' ? i + 1 - at : 0;
}

// The parameters of the SGR sequence at `at`, 0 for none.
std::string sgrParams(const std::string& s, size_t at, size_t length) {
    std::string params = s.substr(at + 2, length - 3);
    return params.empty() ? "0" : params;
}

} // namespace

ConStyle conTermStyle(uint8_t attr, int colours) {
    ConStyle s = conAttrStyle(attr, colours);
    if (colours > 0 && s.fg == 7 && s.bg == 0) s.fg = s.bg = -1;
    return s;
}

void conFrameCells(const uint8_t* cells, int colours, bool unicode, ConShownCell* out) {
    for (int i = 0; i < kScreenCells; ++i) {
        uint8_t code = cells[i * 2];
        out[i].glyph = unicode ? conCp437ToUnicode(code)
                               : static_cast<char32_t>(static_cast<uint8_t>(conCp437ToAscii(code)));
        out[i].style = conTermStyle(cells[i * 2 + 1], colours);
    }
}

// A run of adjacent SGR sequences becomes one; a single one stays as it is.
std::string conJoinSgr(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        size_t n = sgrLength(bytes, i), end = i + n;
        if (n == 0) {
            out += bytes[i++];
            continue;
        }
        std::string params = sgrParams(bytes, i, n);
        for (size_t m; (m = sgrLength(bytes, end)) > 0; end += m)
            params += ";" + sgrParams(bytes, end, m);
        out += end == i + n ? bytes.substr(i, n) : "\x1b[" + params + "m";
        i = end;
    }
    return out;
}

// --- styles ------------------------------------------------------------------

namespace {

constexpr int kColourUnknown = -2;

// The colours from `now` to `to`; no value when the default colours are
// needed and the terminal cannot give them.
Bytes colourChange(const ConStyle& now, const ConStyle& to, const ConTermCaps& caps) {
    std::string out;
    int fg = now.fg, bg = now.bg;
    if ((to.fg < 0 && fg != to.fg) || (to.bg < 0 && bg != to.bg)) {
        Bytes op = capText(caps, ConCap::Op);
        if (!op) return std::nullopt;
        out += *op;
        fg = bg = -1;
    }
    if (to.fg >= 0 && to.fg != fg) out += caps.text(ConCap::Setaf, to.fg, 0);
    if (to.bg >= 0 && to.bg != bg) out += caps.text(ConCap::Setab, to.bg, 0);
    return out;
}

// The styles turned on from `now` to `to`; no value when one must go off.
Bytes styleChange(const ConStyle& now, const ConStyle& to, const ConTermCaps& caps) {
    if ((now.bold && !to.bold) || (now.blink && !to.blink) || (now.reverse && !to.reverse))
        return std::nullopt;
    Bytes out = colourChange(now, to, caps);
    if (!out) return out;
    if (to.bold && !now.bold) *out += caps.text(ConCap::Bold, 0, 0);
    if (to.blink && !now.blink) *out += caps.text(ConCap::Blink, 0, 0);
    if (to.reverse && !now.reverse) *out += caps.text(ConCap::Rev, 0, 0);
    return conJoinSgr(*out);
}

// Everything off first, then what `to` needs.
std::string resetThen(const ConStyle& to, const ConTermCaps& caps) {
    ConStyle now = kPlainStyle;
    if (!caps.sgr0ResetsColours) now.fg = now.bg = kColourUnknown;
    Bytes rest = styleChange(now, to, caps);
    return conJoinSgr(caps.text(ConCap::Sgr0, 0, 0) + rest.value_or(""));
}

} // namespace

std::string conStyleChange(ConTermState& state, const ConStyle& to, const ConTermCaps& caps) {
    if (state.styleKnown && state.style == to) return "";
    Bytes best = resetThen(to, caps);
    if (state.styleKnown) keepShorter(best, styleChange(state.style, to, caps));
    state.style = to;
    state.styleKnown = true;
    return *best;
}

// --- cursor motions -------------------------------------------------------------

namespace {

// One step with the short capability, more with the counted one.
Bytes steps(const ConTermCaps& caps, ConCap one, ConCap many, int n) {
    Bytes best = n == 1 ? capText(caps, one) : std::nullopt;
    keepShorter(best, capText(caps, many, n));
    return best;
}

Bytes vertical(const ConTermCaps& caps, int from, int to) {
    if (from == to) return std::string();
    Bytes best = capText(caps, ConCap::Vpa, to);
    if (to > from) keepShorter(best, steps(caps, ConCap::Cud1, ConCap::Cud, to - from));
    if (to < from) keepShorter(best, steps(caps, ConCap::Cuu1, ConCap::Cuu, from - to));
    return best;
}

// The cells from `from` up to `to` on `row` written again, when they are
// shown in the current style.
Bytes rewrite(const ConTermState& state, int row, int from, int to) {
    if (!state.styleKnown || to - from > 8) return std::nullopt;
    std::string out;
    for (int c = from; c < to; ++c) {
        const ConShownCell& cell = state.cells[row * kScreenCols + c];
        if (!(cell.style == state.style)) return std::nullopt;
        plAppendUtf8(out, cell.glyph);
    }
    return out;
}

Bytes horizontal(const ConTermState& state, const ConTermCaps& caps, int row, int to) {
    int from = state.col;
    if (from == to) return std::string();
    Bytes best = capText(caps, ConCap::Hpa, to);
    if (to > from) keepShorter(best, steps(caps, ConCap::Cuf1, ConCap::Cuf, to - from));
    if (to < from) keepShorter(best, steps(caps, ConCap::Cub1, ConCap::Cub, from - to));
    Bytes cr = capText(caps, ConCap::Cr);
    keepShorter(best,
                joined(cr, to == 0 ? std::string() : steps(caps, ConCap::Cuf1, ConCap::Cuf, to)));
    keepShorter(best, joined(cr, rewrite(state, row, 0, to)));
    if (to > from) keepShorter(best, rewrite(state, row, from, to));
    return best;
}

} // namespace

std::string conCursorMotion(const ConTermState& state, int row, int col, const ConTermCaps& caps) {
    if (state.row == row && state.col == col) return "";
    Bytes best = capText(caps, ConCap::Cup, row, col);
    if (state.row >= 0 && state.col >= 0)
        keepShorter(best,
                    joined(vertical(caps, state.row, row), horizontal(state, caps, row, col)));
    return best.value_or("");
}

// --- frames ---------------------------------------------------------------------

std::string conClearScreen(ConTermState& state, const ConTermCaps& caps) {
    std::string out = conStyleChange(state, kPlainStyle, caps);
    out += caps.text(ConCap::Clear, 0, 0);
    for (ConShownCell& cell : state.cells) cell = ConShownCell();
    state.row = state.col = 0;
    return out;
}

namespace {

void drawCell(ConTermState& state, const ConShownCell& cell, int row, int col,
              const ConTermCaps& caps, std::string& out) {
    out += conCursorMotion(state, row, col, caps);
    out += conStyleChange(state, cell.style, caps);
    plAppendUtf8(out, cell.glyph);
    state.cells[row * kScreenCols + col] = cell;
    state.row = row;
    state.col = col + 1;
    if (state.col >= state.cols) state.row = state.col = -1; // at the margin: not known
}

bool skipped(const ConTermState& state, int row, int col, const ConTermCaps& caps) {
    return caps.lastCellScrolls && row == state.rows - 1 && col == state.cols - 1;
}

std::string drawCells(ConTermState& state, const ConTermFrame& frame, const ConTermCaps& caps) {
    std::string out;
    int rows = std::min(state.rows, kScreenRows), cols = std::min(state.cols, kScreenCols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const ConShownCell& cell = frame.cells[r * kScreenCols + c];
            if (cell == state.cells[r * kScreenCols + c] || skipped(state, r, c, caps)) continue;
            drawCell(state, cell, r, c, caps, out);
        }
    }
    return out;
}

std::string visibility(ConTermState& state, bool shown, const ConTermCaps& caps) {
    int wanted = shown ? 1 : 0;
    if (state.cursorShown == wanted) return "";
    state.cursorShown = wanted;
    return caps.text(shown ? ConCap::Cnorm : ConCap::Civis, 0, 0);
}

} // namespace

namespace {

// Where the cursor stood and the style before the cells were drawn.
struct Start {
    int row, col;
    ConStyle style;
    bool styleKnown;
};

// The cursor goes back where it stood either by a motion or, when shorter,
// by saving it before the cells and restoring it after them. Restoring may
// also bring back the style of the time it was saved, so the style is known
// afterwards only when it is the same as then.
std::string placeCursor(ConTermState& state, const Start& start, int row, int col,
                        const std::string& cells, const ConTermCaps& caps) {
    std::string move = conCursorMotion(state, row, col, caps);
    Bytes save = capText(caps, ConCap::Sc), restore = capText(caps, ConCap::Rc);
    bool back = start.row == row && start.col == col && !cells.empty();
    state.row = row;
    state.col = col;
    if (!back || !save || !restore || save->size() + restore->size() >= move.size())
        return cells + move;
    state.styleKnown = state.styleKnown && start.styleKnown && start.style == state.style;
    return *save + cells + *restore;
}

} // namespace

std::string conDrawFrame(ConTermState& state, const ConTermFrame& frame, const ConTermCaps& caps) {
    const Start start = {state.row, state.col, state.style, state.styleKnown};
    std::string cells = drawCells(state, frame, caps);
    if (frame.cursorHidden) return cells + visibility(state, false, caps);
    int row = std::max(0, std::min(frame.row, state.rows - 1));
    int col = std::max(0, std::min(frame.col, state.cols - 1));
    return placeCursor(state, start, row, col, cells, caps) + visibility(state, true, caps);
}

// Reports: the viewer, a text shown over the whole screen with scrolling and search.
#include "report/report.h"

#include "formats/values.h"
#include "fs/fs.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>

namespace {

// Shows a text file on the screen with scrolling and search. reportIndexLines notes the offset at
// which each line starts; later a line is read by seeking to its offset whenever it is drawn or
// searched, so the file must stay open and unchanged while the viewer runs. reportView repeats
// draw, key read and key action until the action returns false. The top line, left column, search
// text and message are the shared state: keys change them and the next draw shows the result.
constexpr int kFirstRow = 1, kLastRow = 23, kRows = kLastRow - kFirstRow + 1;
constexpr int kCols = 80, kSideStep = 10, kSearchWidth = 60;
constexpr uint8_t kTextAttr = 0x07, kBarAttr = 0x70, kFoundAttr = 0x70;
constexpr uint8_t kHiddenShape = 0x20; // a cursor shape that shows no cursor
const char* const kHelp = " Arrows PgUp PgDn Home End   / search   n again   Esc or q leave";

std::string upper(std::string text) {
    for (char& c : text) c = plUpperChar(c);
    return text;
}

struct Viewer {
    // Title and text are references, so both must outlive the viewer.
    const std::string& title;
    const ReportText& text;
    long top = 0, left = 0;
    std::string search;                   // code page 437
    std::string message;                  // on the bottom row until the next key
    int16_t shapeStart = 6, shapeEnd = 7; // the cursor's shape, shown while a search is typed

    long lines() const { return static_cast<long>(text.starts.size()); }
    // The last screen stays full: 100 lines give 77, and 23 lines or fewer give 0, so a short text
    // can't scroll.
    long lastTop() const { return std::max(0L, lines() - kRows); }
    std::string shown(long line) const {
        return valueUtf8ToCp437(reportLine(text, static_cast<size_t>(line)));
    }
    void bar(int row, const std::string& left, const std::string& right) const {
        std::string line = left.substr(0, kCols);
        // The right text is dropped whole unless a blank fits between the two: beside a left text
        // of 60, one of 19 is shown and one of 20 is not.
        if (line.size() + right.size() < static_cast<size_t>(kCols))
            line += std::string(kCols - line.size() - right.size(), ' ') + right;
        line.resize(kCols, ' ');
        FSprint(line.c_str(), kBarAttr, static_cast<int16_t>(row), 0);
    }
    void drawLine(int row, long line) const;
    void draw() const;
    void find(long from);
    void ask();
    bool key(int code, int scan);
};

void Viewer::drawLine(int row, long line) const {
    std::string cells(kCols, ' ');
    std::string content = line < lines() ? shown(line) : "";
    // The text writer puts a form feed directly before a page's first line, so it arrives as part
    // of that line. One blank for one character keeps positions equal to columns.
    for (char& c : content)
        if (c == '\f' || c == '\t' || c == '\r') c = ' ';
    // A line that ends left of the view stays blank; without this test substr would throw for a
    // start past the end.
    if (static_cast<long>(content.size()) > left)
        cells.replace(0, std::min<size_t>(kCols, content.size() - left),
                      content.substr(left, kCols));
    FSprint(cells.c_str(), kTextAttr, static_cast<int16_t>(row), 0);
    if (search.empty() || line >= lines()) return;
    std::string big = upper(content), needle = upper(search);
    for (size_t at = big.find(needle); at != std::string::npos; at = big.find(needle, at + 1)) {
        // Clips the match to the visible columns: with left at 10, a match of 5 at column 8 marks
        // 3 cells from screen column 0.
        long from = std::max(static_cast<long>(at), left);
        long to = std::min(static_cast<long>(at + needle.size()), left + kCols);
        if (to > from)
            FSsetattr(kFoundAttr, static_cast<int16_t>(row), static_cast<int16_t>(from - left),
                      static_cast<int16_t>(to - from));
    }
}

void Viewer::draw() const {
    std::string where = lines() == 0 ? "empty"
                                     : "lines " + std::to_string(top + 1) + "-" +
                                           std::to_string(std::min(top + kRows, lines())) + " of " +
                                           std::to_string(lines());
    bar(0, " " + valueUtf8ToCp437(title), where + " ");
    for (int r = 0; r < kRows; ++r) drawLine(kFirstRow + r, top + r);
    bar(kLastRow + 1, message.empty() ? kHelp : " " + message, "");
}

// The first line from `from` on that holds the search text; the top moves there.
void Viewer::find(long from) {
    std::string needle = upper(search);
    for (long line = from; line < lines(); ++line)
        if (upper(shown(line)).find(needle) != std::string::npos) {
            top = std::min(line, lastTop());
            return;
        }
    // The search doesn't wrap to the first line; the top stays where it was.
    message = "Not found: " + search;
}

void Viewer::ask() {
    bar(kLastRow + 1, "/", "");
    // The initializer zeroes the whole array, so the copy of at most 60 bytes stays terminated.
    char typed[kSearchWidth + 1] = "";
    std::strncpy(typed, search.c_str(), kSearchWidth);
    FSsetshape(static_cast<uint8_t>(shapeStart), static_cast<uint8_t>(shapeEnd));
    int done = FSinput(kLastRow + 1, 1, kSearchWidth, kBarAttr, 0, nullptr, typed);
    FSsetshape(kHiddenShape, 0);
    // Leaving the input by another key, or with nothing typed, keeps the earlier search.
    if (done != FS_LEAVE_ENTER || !*typed) return;
    search = typed;
    find(top + 1);
}

// Acts on a key; false when the viewer ends.
bool Viewer::key(int code, int scan) {
    // Cleared before the key acts, so that a message set by find lasts until the next key.
    message.clear();
    if (code == FS_ESC || code == 'q' || code == 'Q') return false;
    if (code == '/') ask();
    if ((code == 'n' || code == 'N') && !search.empty()) find(top + 1);
    // Taken after find has run, or the clamp below would undo its move.
    long moved = top;
    switch (code ? 0 : scan) {
    case FS_UP: moved = top - 1; break;
    case FS_DOWN: moved = top + 1; break;
    case FS_PGUP: moved = top - kRows; break;
    case FS_PGDN: moved = top + kRows; break;
    case FS_HOME: moved = 0; break;
    case FS_END: moved = lastTop(); break;
    case FS_LEFT: left = std::max(0L, left - kSideStep); break;
    case FS_RIGHT: left += kSideStep; break;
    }
    top = std::max(0L, std::min(moved, lastTop()));
    return true;
}

} // namespace

ReportText::~ReportText() {
    if (file) std::fclose(file);
}

int reportIndexLines(FILE* file, ReportText& text) {
    text.starts.clear();
    if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
    char buffer[1 << 16];
    long at = 0;
    // Kept outside the block loop, so a newline ending one block still starts a line in the next.
    // A final newline starts none: "a\nb\n" gives 0 and 2.
    bool lineStart = true;
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;
         at += static_cast<long>(got))
        for (size_t k = 0; k < got; ++k) {
            if (lineStart) text.starts.push_back(at + static_cast<long>(k));
            lineStart = buffer[k] == '\n';
        }
    // A read of 0 bytes means the end or an error; only ferror tells them apart.
    return std::ferror(file) ? -1 : 0;
}

std::string reportLine(const ReportText& text, size_t line) {
    std::string out;
    if (line >= text.starts.size() || std::fseek(text.file, text.starts[line], SEEK_SET) != 0)
        return out;
    for (int c = std::fgetc(text.file); c != EOF && c != '\n'; c = std::fgetc(text.file))
        out += static_cast<char>(c);
    return out;
}

void reportView(const std::string& title, const ReportText& text) {
    Viewer viewer{title, text, 0, 0, "", "", 6, 7};
    FSgetshape(&viewer.shapeStart, &viewer.shapeEnd);
    FSsetshape(kHiddenShape, 0);
    for (;;) {
        viewer.draw();
        int code = FSgetkey();
        // A first read of 0 stands for a key without a character, whose scan code comes with the
        // second read.
        int scan = code == 0 ? FSgetkey() : 0;
        if (!viewer.key(code, scan)) break;
    }
    FSsetshape(static_cast<uint8_t>(viewer.shapeStart), static_cast<uint8_t>(viewer.shapeEnd));
}

// Run-time library: the program's start and end, the shared tables, and messages to the user.
#include "runtime/zk_internal.h"

#include "fs/fs.h"

#include <cstdio>
#include <cstdlib>

// The stores' results are handed to programs as they are.
static_assert(kStoreOk == 0, "success is 0 in both");
static_assert(kStoreError == ZK_ERROR, "kStoreError is ZK_ERROR");
static_assert(kStoreNoRecordSelected == ZK_NRS, "kStoreNoRecordSelected is ZK_NRS");
static_assert(kStoreNoSuchRecord == ZK_NSR, "kStoreNoSuchRecord is ZK_NSR");
static_assert(kStoreChanged == ZK_CHANGED, "kStoreChanged is ZK_CHANGED");
static_assert(kStoreBusy == ZK_BUSY, "kStoreBusy is ZK_BUSY");
static_assert(kStoreFull == ZK_FULL, "kStoreFull is ZK_FULL");
static_assert(kStoreTooLarge == ZK_TOOLARGE, "kStoreTooLarge is ZK_TOOLARGE");
static_assert(kStoreLost == ZK_LOST, "kStoreLost is ZK_LOST");
static_assert(kStoreDuplicate == ZK_DUPLICATE, "kStoreDuplicate is ZK_DUPLICATE");
static_assert(kStoreNoRef == ZK_NOREF, "kStoreNoRef is ZK_NOREF");
static_assert(kStoreInUse == ZK_INUSE, "kStoreInUse is ZK_INUSE");

extern "C" {
struct ZKdisp_struct* ZKscreen[ZK_MAXSCREENS];
int ZKnelems[ZK_MAXSCREENS];
struct ZKfile_struct ZKfile[ZK_MAXFILES];
char* ZKcurridx[ZK_MAXFILES];
int ZKerr;
}

namespace {

// ZKinit and zkReset point ZKcurridx entries here, so that after either call no entry is null.
char noIndex[] = "";

constexpr size_t kMessageWidth = 80;

// The message row: text in the message colour, the rest of the row blank;
// `tail` (the key prompt) always shows whole after the text.
void drawMessageRow(const std::string& text, const std::string& tail = "") {
    // The whole row is blanked first, as a shorter text would leave the end of a longer one
    // standing.
    FSscroll(kZkMessageRow, 0, kZkMessageRow, 79, 0);
    // The tail takes its room from the text: the 14 characters of zkTell's prompt leave 66 of the
    // 80. A tail must not be longer than the row, since the unsigned subtraction would wrap.
    zkPrintClipped(zkFitMessage(text, kMessageWidth - tail.size()) + tail, kZkMessageAttr,
                   kZkMessageRow, 0);
}

} // namespace

// Widths count bytes. A text cut to 66 keeps 63 of its own: 21 from the start, the dots, then the
// last 42.
std::string zkFitMessage(const std::string& text, size_t width) {
    const std::string cut = "...";
    if (text.size() <= width) return text;
    // With no room for the dots and some text, only the end is kept.
    if (width <= cut.size()) return text.substr(text.size() - width);
    // A third from the start names what failed; the end says what it means.
    size_t keep = width - cut.size(), head = keep / 3;
    return text.substr(0, head) + cut + text.substr(text.size() - (keep - head));
}

// The state is built on the first call, so it is ready whichever function asks first.
ZkState& zk() {
    static ZkState state;
    return state;
}

// Null for a number out of range as well as for a file with no open store; the range is tested
// before the number is used as an index.
ZkFile* zkOpenFile(int file) {
    if (file < 0 || file >= ZK_MAXFILES || !zk().files[file].store) return nullptr;
    return &zk().files[file];
}

void zkDisplay() {
    zk().displayUp = true;
}

void zkShowMessage(const std::string& text) {
    zkDisplay();
    zk().noteUntilKey = false;
    drawMessageRow(text);
}

void zkClearMessage() {
    zk().noteUntilKey = false;
    if (zk().hint.empty())
        FSscroll(kZkMessageRow, 0, kZkMessageRow, 79, 0);
    else
        drawMessageRow(zk().hint);
}

void zkShowNote(const std::string& text) {
    zkShowMessage(text);
    // Set after zkShowMessage, which clears the flag.
    zk().noteUntilKey = true;
}

// Clears the row only while a note stands there; an ordinary message stays.
void zkDropNote() {
    if (!zk().noteUntilKey) return;
    zk().noteUntilKey = false;
    zkClearMessage();
}

void zkTellNotices(const Store& store) {
    for (const std::string& notice : store.notices()) zkTell(-1, notice);
}

void zkTell(int file, const std::string& text) {
    std::string named = text;
    if (file >= 0 && file < ZK_MAXFILES && !zk().files[file].name.empty())
        named = "data file " + zk().files[file].name + ": " + text;
    // Without a display the text goes to stderr and no key is awaited.
    if (!zk().displayUp) {
        std::fprintf(stderr, "%s\n", named.c_str());
        return;
    }
    int16_t row, col;
    FSgetcursor(&row, &col);
    FSbeep();
    drawMessageRow(named, " - press a key");
    // A 0 calls for a second read, so that the rest of a two-part key is not taken as the next
    // input.
    if (FSgetkey() == 0) FSgetkey();
    zkClearMessage();
    FScursor(row, col);
}

void zkFatal(const std::string& text) {
    // Destroying a store without a commit rolls back its open transaction.
    for (ZkFile& f : zk().files) f.store.reset();
    zk().others.clear();
    std::fflush(stdout);
    // The display ends before the text is printed, so that the text comes out on the ordinary
    // terminal.
    if (zk().displayUp) FSend();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::exit(1);
}

extern "C" {

void FSinit(void) {
    FSdetect();
}

void ZKinit(void) {
    ZkState& s = zk();
    // Runs on every call, and leaves entries already set as they are.
    for (int i = 0; i < ZK_MAXFILES; ++i)
        if (!ZKcurridx[i]) ZKcurridx[i] = noIndex;
    // The store is chosen once; only zkReset makes a later call read ZKT_DATABASE again.
    if (s.configured) return;
    std::string error;
    const char* database = std::getenv("ZKT_DATABASE");
    if (storeConfigure(database, error) != 0) zkFatal(error);
    s.configured = true;
}

void ZKexit(int status) {
    for (int i = 0; i < ZK_MAXFILES; ++i) ZKclose(i);
    zk().others.clear();
    std::fflush(stdout);
    if (zk().displayUp) FSend();
    std::exit(status);
}

} // extern "C"

void zkReset() {
    ZkState& s = zk();
    // Assigning a fresh ZkFile also releases the store the old one held.
    for (ZkFile& f : s.files) f = ZkFile();
    s.others.clear();
    s.screen = 0;
    s.displayUp = false;
    s.configured = false;
    s.inputRefused = false;
    s.keyAfterRefusal = false;
    s.pushedKey = 0;
    s.hint.clear();
    s.noteUntilKey = false;
    s.noteFile = -1;
    s.note.clear();
    for (int i = 0; i < ZK_MAXSCREENS; ++i) {
        ZKscreen[i] = nullptr;
        ZKnelems[i] = 0;
    }
    for (int i = 0; i < ZK_MAXFILES; ++i) {
        ZKfile[i] = ZKfile_struct();
        ZKcurridx[i] = noIndex;
    }
    ZKerr = 0;
}

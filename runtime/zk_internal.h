// Run-time library: state and helpers shared between the library's source files.
#pragma once

#include "runtime/include/zkt.h"
#include "store/store.h"

#include "formats/design.h"
#include "formats/values.h"
#include "fs/fs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The library defines and calls the record operations by file number.
#undef ZKopen
#undef ZKinput
#undef ZKclose
#undef ZKinsert
#undef ZKamend
#undef ZKdelete
#undef ZKfind
#undef ZKretrieve
#undef ZKnext
#undef ZKprev
#undef ZKrewind
#undef ZKclearfbuf
#undef ZKbrowse
#undef ZKbegin
#undef ZKcommit
#undef ZKrollback

// Colours of the library's screens.
constexpr uint8_t kZkTitleAttr = 0x0F;   // field titles and box characters, as the painter
constexpr uint8_t kZkValueAttr = 0x07;   // values in their boxes
constexpr uint8_t kZkEditAttr = 0x70;    // the box being edited
constexpr uint8_t kZkMessageAttr = 0x4F; // the message row
constexpr uint8_t kZkMenuAttr = 0x1E, kZkMenuSelAttr = 0x31, kZkMenuHotAttr = 0x1F;
constexpr int kZkMenuRow = 22;
constexpr int kZkMessageRow = 24;

// A field whose stored value the record variable could not take whole (a
// text too long or not in the code page, a number out of the field's range
// or not a number): the text the variable was given instead.
struct ZkPartField {
    int field;
    std::string shown;
};

// A reference of a data file's records to the records of another (a refer
// rule of its design): the referencing fields hold the key of the other's
// record by one of its indexes.
struct ZkRefer {
    std::vector<int> fields; // the referencing fields, 0-based, in key order
    std::string other;       // the other data file's name in messages, as the rule writes it
    std::string base;        // its design's base path
    std::string index;       // the other's index
    // The key whose record the other's record variable was last given, for
    // the shown fields of the other data file.
    bool followed = false;
    StoreRow followedKey;
};

// One open data file: its design and its store, and the current record as
// it was read.
struct ZkFile {
    std::unique_ptr<Design> design;
    std::unique_ptr<Store> store;
    std::string name;           // the data file's name in messages
    bool recordChecked = false; // the program's record was checked against the design at open
    StoreRow read;
    std::vector<ZkPartField> partial;
    // A key and a row being read, and the record's texts and their pointers
    // for cvt_from_array: kept between operations, so that they seldom allocate.
    StoreRow key, scratch;
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    // What the last ZKfind leaves to the ZKretrieve right after it: the store's
    // word when it found no record with the key, or none at all.
    bool findMissed = false;
    std::string findText;
    // The record chosen in the list window of a key field, and the key the
    // record variable then held: the next ZKfind of that key, or a ZKretrieve
    // with it, makes that very record the current one, whatever others share
    // its key. Any other operation forgets it.
    bool choicePending = false;
    StoreListed choice;
    StoreRow choiceKey;
    // The step past an end that the last operation was: 1 Next, -1 Prev, 0 none.
    int missedStep = 0;
    // The program's record variable, when ZKopen_rec was given it.
    void* record = nullptr;
    std::vector<ZkRefer> refers; // from the design's rules
};

// The library's own state: data files, the current screen, the display.
struct ZkState {
    ZkFile files[ZK_MAXFILES];
    // Data files that references need and the program did not declare,
    // opened by the library to read them only.
    std::vector<std::unique_ptr<ZkFile>> others;
    int screen = 0;
    bool displayUp = false; // a screen operation has taken over the terminal
    bool configured = false;
    bool inputRefused = false;    // ZKinput's refusal is on the message row until the next key
    bool keyAfterRefusal = false; // the key just read is the first after a refusal
    int pushedKey = 0;            // a key for ZKinput to read again, or 0
    bool noteUntilKey = false;    // a note is on the message row until the next key
    // Shown on the message row while a field is edited, and again whenever a
    // message there goes; empty for none.
    std::string hint;
    // Told by ZKdisplayall once it has drawn the record the note is about.
    int noteFile = -1;
    std::string note;
};
ZkState& zk();
// The data file `file` when it is open, else null.
ZkFile* zkOpenFile(int file);
// Back to the state at program start, for tests that run several programs
// in one process: data files closed, tables cleared, no display.
void zkReset();

// Called by every screen operation first: from now on messages go to the
// message row.
void zkDisplay();
// Tells the user of a failure: on the message row with a key wait while the
// display is up, else on the standard error stream. `file` may be -1.
void zkTell(int file, const std::string& text);
// Tells what the store found at its open (a rule not yet in force), once.
void zkTellNotices(const Store& store);
// Shows a text on the message row without waiting (cleared by zkClearMessage).
void zkShowMessage(const std::string& text);
// Clears the message row, or puts the edit's hint back there.
void zkClearMessage();
// A note on the message row that stays until the next key; zkDropNote, run
// when a key is read, takes it off.
void zkShowNote(const std::string& text);
void zkDropNote();
// A text shortened in its middle to at most `width` characters, its start
// and its end kept.
std::string zkFitMessage(const std::string& text, size_t width);
// Ends the program after a message: the display closed first, status 1.
[[noreturn]] void zkFatal(const std::string& text);

// The value a display row's variable holds, and storing one into it.
long long zkLoadNumber(const ZKdisp_struct& row);
void zkStoreNumber(const ZKdisp_struct& row, long long value);
// The text of a row's value as ZKdisplayall shows it (before alignment).
std::string zkValueText(const ZKdisp_struct& row);
// Characters a string field's variable can hold: the design size when it
// is a field of a data file (open or not), the array's `varSize` (0:
// unknown) less its NUL, the smaller of the two; when neither is known, the
// length of the text it holds, at most the box width.
int zkStringCapacity(const ZKdisp_struct& row, size_t varSize);

// Where a display row's field stands, by the painter's rules (FSplacefield).
FSFieldPlace zkPlaceRow(const ZKdisp_struct& row);
// Writes `text` into the field's box in `attr`, padded or cut to the width;
// right-aligned when `right`.
void zkDrawValue(const ZKdisp_struct& row, const std::string& text, bool right, uint8_t attr);
// Writes text at a position without passing column 79.
void zkPrintClipped(const std::string& text, uint8_t attr, int row, int col);

// True when the program's record variable `record` of `size` bytes holds
// the design's fields as the compiler declares them: each field's place,
// each number's size and sign, the record's size. The variable's bytes are
// the same afterwards.
bool zkRecordFitsDesign(int file, const Design& d, void* record, size_t size);

// The field of the design whose member in `record` (laid out as the design
// says) begins at `field`, or -1.
int zkFieldAt(const Design& d, const void* record, const void* field);

// The current screen's table, or null.
ZKdisp_struct* zkScreenRows(int& count);

// Data files and records (zk_files.cpp): the index ZKcurridx names, or -1;
// a store's row into the record variable.
int zkCurrentIndex(int file);
void zkRecordFromRow(int file, const StoreRow& row);
// Notes the record chosen in the list window, once its key is in the record
// variable (see ZkFile::choicePending).
void zkNoteChoice(int file, const StoreListed& record);
// The record variable holds no record as read any more.
void zkForgetRead(int file);
// One field's value from its text in the record variable; 0, or ZK_TOOLARGE
// with `why` set.
int zkFieldValue(const FieldDef& field, const char* text, StoreValue& value, std::string& why);
// What the store is told of a design.
StoreSchema zkSchemaOf(const Design& d, const std::string& path, const std::string& name);

// The list window (zk_browse.cpp). The open data file whose current index
// has the display row's field in its key, or -1.
int zkBrowseFile(const ZKdisp_struct& row);
// The list from the record nearest the key in the record variable; on Enter
// the chosen record's key values go into the record variable and the screen
// shows them: 0, or ZK_ESC with nothing changed.
int zkBrowseKey(int file);
// The list of the records of `f` by `index`, from the one nearest `key`: 0
// with the record chosen, or ZK_ESC.
int zkBrowseRecords(ZkFile& f, int index, const StoreRow& key, StoreListed& chosen);
// The field of data file `file` that a display row edits, or -1.
int zkFieldOfRow(int file, const ZKdisp_struct& row);
// Values of `row`, a record of `from`, into fields of the record variable of
// `file`: field to[i] gets from's field of[i].
void zkPutValues(int file, const std::vector<int>& to, const Design& from,
                 const std::vector<int>& of, const StoreRow& row);
// A stored value as the list window shows it.
std::string zkStoredText(const FieldDef& field, const StoreValue& v);

// References between data files (zk_refer.cpp). The design's rules of an
// opened data file, read and checked: the program stops when they are bad.
void zkLoadRules(int file);
// A display row that edits a referencing field: the data file, the
// reference (in ZkFile::refers), the field's place in its key; file -1 for
// none.
struct ZkReferAt {
    int file = -1;
    int refer = -1;
    int part = -1;
};
ZkReferAt zkReferOfRow(const ZKdisp_struct& row);
// F4 in a referencing field: the list of the other data file's records by
// its index; Enter puts the chosen key into the referencing fields. 0, or
// ZK_ESC with nothing changed.
int zkReferBrowse(const ZkReferAt& at);
// Leaving a referencing field (`up`: by Up or Shift-Tab): false, after
// telling so on the message row, when its key names no record.
bool zkReferLeaves(const ZkReferAt& at, bool up);
// The record variables of other data files whose fields the screen shows
// get the record that a data file's record refers to, or are cleared when
// there is none: `force` looks the record up again, else only a key changed
// since the last time is.
void zkReferFollow(int file, bool force);
void zkReferFollowAll();
// 0, or with `why` set ZK_NOREF when a row to be written refers to no
// record, or the store's failure code on a look-up that failed. The store
// checks again as it writes; this check comes first for its friendlier text.
int zkReferCheck(int file, const StoreRow& row, std::string& why);

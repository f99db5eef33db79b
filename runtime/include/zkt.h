/* zkt.h - ZKT run-time library interface for programs made by zkcomp. */
#ifndef ZKT_H
#define ZKT_H

#include <stddef.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Start and end. */
void FSinit(void);
void ZKinit(void);
void ZKexit(int status);

/* Screen handling. */
#define FS_CENTRE (-1)
void FSclrscr(void);
void ZKpntscr(void);
void ZKtitle(char *text, int attr);
void ZKdisplayall(void);
/* The items (ended by NULL; ^ marks the hot key) on one row: the chosen
   item's index, or -1 for Esc. */
int ZKbarmenu(int row, int col, int gap, char **items);
int ZKusescr(int screen); /* selects the screen the others draw; 0 or -1 */

/* One row of a screen's display table, initialised in this order. */
struct ZKdisp_struct {
    int row;
    int col;
    int width;
    int type; /* 0 i1, 1 i2, 2 i4, 3 date, 5 string, 6 u1, 7 u2, 8 u4 */
    int attr;
    char *allowed;
    char *title;
    int special;
    int scroll;
    char *boxchars;
    void *varptr;
};

#define ZK_MAXSCREENS 16
extern struct ZKdisp_struct *ZKscreen[ZK_MAXSCREENS];
extern int ZKnelems[ZK_MAXSCREENS];

/* Data files, by file number. */
#define ZK_MAXFILES 32
struct ZKfile_struct {
    char *path;    /* design path, as declared */
    char *mainidx; /* name of the first index, or "" */
    int open;
};
extern struct ZKfile_struct ZKfile[ZK_MAXFILES];
extern char *ZKcurridx[ZK_MAXFILES];

/* Results. The record operations below set ZKerr to their result as well. A
   failure is told to the user where it happens: on the message row with a key
   wait while a screen is up, else on the standard error stream. */
#define ZK_BACK 0x100
#define ZK_ESC 27
#define ZK_PGDN 81
#define ZK_NRS (-2)      /* no record selected */
#define ZK_NSR (-3)      /* no such record */
#define ZK_ERROR (-1)    /* any other failure */
#define ZK_CHANGED (-4)  /* changed or deleted by another program since it was read */
#define ZK_BUSY (-5)     /* locked beyond the busy timeout */
#define ZK_FULL (-6)     /* disk full */
#define ZK_TOOLARGE (-7) /* a value does not fit its field */
#define ZK_LOST (-8)     /* connection to the database lost */
#define ZK_NOTOPEN (-9)  /* the data file is not open */
#define ZK_KEPT (-10)    /* ZKdelete answered No: nothing deleted */
#define ZK_NOFIELD (-11) /* ZKinput: the field is not on the current screen */
#define ZK_DUPLICATE (-12) /* another record has this key of a unique index */
#define ZK_NOREF (-13)     /* a reference names a record that does not exist */
#define ZK_INUSE (-14)     /* records of another data file refer to this one */
extern int ZKerr;

/* Input. A string field is passed as its array, any other by address. The
   macro passes the size of an array (0 for a pointer), which bounds what the
   editor writes into it; ZKinput itself takes a string's size from its data
   file's design, or keeps to the text the variable holds. A character typed
   at the last cell of a full box is refused with a beep and a note.
   ZKinput gives ZK_BACK when the user went back (Up, Shift-Tab), else 0; ZKerr
   then says how the field was left: 0 (Enter, Tab, Down), ZK_ESC (the value
   as it was before), ZK_PGDN, or ZK_NOFIELD when the field is not on the
   current screen (nothing was edited).
   ZKfnlist runs input functions that return 1 (go on), -1 (back one),
   -999 (abandon) or 999 (finish): it gives -1 when the list was abandoned,
   after putting the current screen's fields back as they were before it and
   showing them again, else the count. */
int ZKinput(void *field);
int ZKinput_sized(void *field, size_t size);
#if defined(__GNUC__) && !defined(__cplusplus)
#define ZK_ARRAY_SIZE(F)                                                                           \
    (__builtin_types_compatible_p(__typeof__(F), __typeof__(&*(F))) ? (size_t)0 : sizeof(F))
#else
#define ZK_ARRAY_SIZE(F) ((size_t)0)
#endif
#define ZKinput(F) ZKinput_sized((F), ZK_ARRAY_SIZE(F))
int ZKfnlist(int count, ...);
/* The text of a field for the program's own output, in UTF-8, as the screen
   shows it: a number with its decimal places, a date as YYYY-MM-DD, a string
   from the code page. `field` is passed as to ZKinput: a field of an open data
   file's record variable (a number only when the file was opened with
   ZKopen(N)), or a field of the current screen. 0; ZK_TOOLARGE when the text
   was cut (at a whole character) to fit `size` bytes with its NUL; ZK_NOFIELD
   when the field is neither (`out` is then empty). */
int ZKtext(char *out, size_t size, const void *field);
/* Selects the index `name` of an open data file as the order of the steps
   and the key of ZKfind, before the first record: 0, or -1 when the file is
   not open or has no index of that name. */
int ZKuseidx(int file, char *name);
/* A list of the records in the current index from the current position:
   Enter makes the chosen record the current one and reads it, 0; Esc gives
   ZK_ESC with nothing changed. */
int ZKbrowse(int file);
#define ZKbrowse(N) ZKbrowse((N).fileno)

/* Record operations, by file number; the macros take the record variable.
   Besides the results named with each call, any of them may give ZK_NOTOPEN
   (the data file is not open), ZK_BUSY, ZK_FULL, ZK_LOST or ZK_ERROR (the
   store failed; the message says how). */
/* ZKopen gives 0; a program whose data file cannot be opened, or whose design
   has changed since it was built, ends with a message and status 1. */
int ZKopen(int file);
/* Opens a data file after checking that the record variable, of `size`
   bytes, is laid out as its design says; ZKopen(N) passes it. */
int ZKopen_rec(int file, void *record, size_t size);
/* Closes a data file: 0 (also when it was not open), ZK_NOTOPEN for a file
   number out of range. */
int ZKclose(int file);
/* ZKinsert writes the record variable as a new record; ZKamend rewrites the
   current record with it. 0 when written; ZK_TOOLARGE when a value does not fit
   its field (nothing is written); ZKamend: ZK_NRS when no record is current,
   ZK_CHANGED when another program changed or deleted it since it was read.
   The rules of the design (NAME.ZKR), kept by the store for every program:
   ZK_DUPLICATE when another record has the record's key of a unique index,
   ZK_NOREF when a reference names no record of the other data file,
   ZKamend: ZK_INUSE when records of another data file refer to the record by
   a key the amend changes; nothing is written on any of them. While a screen
   is up, success is noted on the message row ("inserted",
   "amended") and a refusal shows the record as stored again: for an insert the
   cleared record, for an amend the current record read again. */
int ZKinsert(int file);
int ZKamend(int file);
/* Deletes the current record; while a screen is up it asks first. 0 when
   deleted; ZK_KEPT when the answer was No; ZK_NRS when no record is current;
   ZK_CHANGED when another program changed it since it was read; ZK_INUSE
   (nothing deleted) when records of another data file refer to it. */
int ZKdelete(int file);
/* Looks for the record with the key that the record variable holds in the
   fields of the current index. 0: found, and current. ZK_NSR: no record has
   exactly this key; the next one in key order is then current, and ZKretrieve
   reads it (it gives ZK_NRS when there is no greater key either).
   ZK_TOOLARGE: the key does not fit its fields. ZKfind itself leaves the
   record variable as it is. */
int ZKfind(int file);
/* Reads the current record into the record variable: 0, or ZK_NRS when no
   record is current, ZK_CHANGED when another program deleted it. */
int ZKretrieve(int file);
/* Step to the next / previous record in the order of the current index and
   read it: 0, or ZK_NSR past the last / before the first record (the record
   variable is unchanged, the position stays past that end). */
int ZKnext(int file);
int ZKprev(int file);
/* Goes before the first record: 0. */
int ZKrewind(int file);
/* One transaction over the writes of a data file: ZKbegin, the writes, then
   ZKcommit or ZKrollback. A ZKbegin while one is open, or a ZKcommit or
   ZKrollback without one, is ZK_ERROR. Ending the program without ZKcommit
   rolls back. */
int ZKbegin(int file);
int ZKcommit(int file);
int ZKrollback(int file);
#define ZKopen(N) ZKopen_rec((N).fileno, &(N), sizeof(N))
#define ZKclose(N) ZKclose((N).fileno)
#define ZKinsert(N) ZKinsert((N).fileno)
#define ZKamend(N) ZKamend((N).fileno)
#define ZKdelete(N) ZKdelete((N).fileno)
#define ZKfind(N) ZKfind((N).fileno)
#define ZKretrieve(N) ZKretrieve((N).fileno)
#define ZKnext(N) ZKnext((N).fileno)
#define ZKprev(N) ZKprev((N).fileno)
#define ZKrewind(N) ZKrewind((N).fileno)
#define ZKbegin(N) ZKbegin((N).fileno)
#define ZKcommit(N) ZKcommit((N).fileno)
#define ZKrollback(N) ZKrollback((N).fileno)

/* Conversions between field values and texts. */
char *safstrcpy(char *destination, const char *text);
unsigned char *ctostring(signed char value, unsigned char *buffer);
unsigned char *itostring(int value, unsigned char *buffer);
unsigned char *ltostring(long value, unsigned char *buffer);
unsigned char *uctostring(unsigned char value, unsigned char *buffer);
unsigned char *uitostring(unsigned int value, unsigned char *buffer);
unsigned char *ultostring(unsigned long value, unsigned char *buffer);
signed char stringtoc(unsigned char *text);
int stringtoi(unsigned char *text);
long stringtol(unsigned char *text);
unsigned char stringtouc(unsigned char *text);
unsigned int stringtoui(unsigned char *text);
unsigned long stringtoul(unsigned char *text);

/* Defined by the generated program. */
extern unsigned char ZKTarray[256][12];
extern char *ptrarray[256];
void cvt_from_array(int file, char *ptrarray[]);
char **cvt_to_array(int file);
char **cvt_to_array_idx(int file);
void ZKopenall(void);
void ZKclearfbuf(int file); /* empties a record; ZKclearfbuf(N) passes N's number */
#define ZKclearfbuf(N) ZKclearfbuf((N).fileno)
/* The program's own main, renamed: its parameters are the program's, which only
   a declaration without a prototype fits. From C23 on, and in C++, such a
   declaration means no parameters, so there is none; the generated main comes
   after the definition. */
#if !defined(__cplusplus) && (!defined(__STDC_VERSION__) || __STDC_VERSION__ <= 201710L)
int ZKin();
#endif

/* Reports. Shows the report file NAME.RPT in the viewer over the whole screen
   (arrows, PgUp, PgDn, Home, End, / to search, Esc or q to leave) and puts the
   screen back: 0, or a ZK_ code after the message. */
int ZKreport(const char *name);

#ifdef __cplusplus
}
#endif

#endif /* ZKT_H */

/* Benchmark of the run-time library: ZKinsert, ZKnext and ZKfind against the SQLite C API.
 *
 *   zk_bench DIR
 * writes the design DIR/ZKBENCH.ZKD (KEYNUM i4, NAME s20, AMOUNT i4, DUE d4,
 * index BYKEY on KEYNUM), then runs 200,000 ZKinsert calls, ZKnext over every
 * record and 100,000 ZKfind calls by random keys through libzkt, as a program
 * that zkcomp wrote would, and the same work with the SQLite C API in
 * DIR/direct.db: same schema, WAL, one commit per insert, one indexed look-up
 * per step and per find. The two sides take turns in chunks of 10,000
 * operations, so that both meet the same state of the disk.
 *
 * The record, its conversion routines and the start-up code below follow the
 * generated C of a source with one `!file` line. */
#define _POSIX_C_SOURCE 200809L
#include <zkt.h>

#include <sqlite3.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* Times inserts, ordered steps and key look-ups through the ZK library against the same work on a
   plain SQLite connection. The library side passes its values through the global record BENCH,
   with the cvt_ functions turning it into strings and back; the direct side keeps its position in
   a struct Direct. The design file has to be written and the file entry filled in before
   ZKopenall, and the step and find phases rely on the records of the insert phase. Times add up
   per side in a struct Figures, which report turns into ratios. */
#define RECORDS 200000
#define FINDS 100000
/* RECORDS and FINDS must be multiples of this, since the insert and find loops run whole chunks
   and would otherwise read past the key arrays. RECORDS / 2 must be one too, or the early memory
   figure is never taken. */
#define CHUNK 10000

/* ---- As zkcomp writes it -------------------------------------------------- */
/* clang-format off */

struct _BENCH {
	/* Tells the conversion functions whether a call concerns this record; main sets it to 0, the
	   entry of ZKfile it fills in. */
	int fileno;
	signed long KEYNUM;
	char NAME[21];
	signed long AMOUNT;
	signed long DUE;
	} BENCH;

/* The strings must come in the design's field order: KEYNUM, NAME, AMOUNT, DUE. A call for another
   file number leaves the record alone. */
void cvt_from_array(int file, char *ptrarray[])
	{
	if (file == BENCH.fileno)
		{
		BENCH.KEYNUM = stringtol((unsigned char *)ptrarray[0]);
		safstrcpy(BENCH.NAME, ptrarray[1]);
		BENCH.AMOUNT = stringtol((unsigned char *)ptrarray[2]);
		BENCH.DUE = stringtol((unsigned char *)ptrarray[3]);
		}
	}

/* One text buffer per field. Twelve bytes are enough for a four-byte integer: -2147483648 takes 11
   characters and the closing zero. */
unsigned char ZKTarray[256][12];
char *ptrarray[256];

/* The result is the shared ptrarray, overwritten by the next conversion, and its NAME entry points
   into BENCH itself instead of at a copy. A NULL follows the last field; an unknown file number
   gives NULL for the whole array. */
char **cvt_to_array(int file)
	{
	if (file == BENCH.fileno)
		{
		ptrarray[0] = (char *)ltostring(BENCH.KEYNUM, ZKTarray[0]);
		ptrarray[1] = BENCH.NAME;
		ptrarray[2] = (char *)ltostring(BENCH.AMOUNT, ZKTarray[2]);
		ptrarray[3] = (char *)ltostring(BENCH.DUE, ZKTarray[3]);
		ptrarray[4] = NULL;
		return ptrarray;
		}
	return NULL;
	}

/* Supplies only the fields of the file's current index, here KEYNUM alone, in the same ptrarray
   that cvt_to_array uses. */
char **cvt_to_array_idx(int file)
	{
	if (file == BENCH.fileno)
		{
		if (strcmp(ZKcurridx[file], "BYKEY") == 0)
			{
			ptrarray[0] = (char *)ltostring(BENCH.KEYNUM, ZKTarray[0]);
			return ptrarray;
			}
		}
	return NULL;
	}

#undef ZKclearfbuf
void ZKclearfbuf(int file)
	{
	if (file == BENCH.fileno)
		{
		BENCH.KEYNUM = 0;
		*BENCH.NAME = 0;
		BENCH.AMOUNT = 0;
		BENCH.DUE = 0;
		}
	}

void ZKopenall(void)
	{
	ZKopen(BENCH);
	}
/* clang-format on */

/* ---- The design file ------------------------------------------------------ */

static void put16(unsigned char* at, int value) {
    /* Low byte first, whatever the machine's own order: 300 is stored as 2C 01. */
    at[0] = (unsigned char)(value & 0xFF);
    at[1] = (unsigned char)((value >> 8) & 0xFF);
}

/* Fills one fixed row of 62 bytes: name at 0, title at 25, type at 50, size at 51 and 52. The
   limit of 25 counts the closing zero, so a longer name is cut instead of running into the next
   part. Bytes not set here stay zero. */
static void putField(FILE* out, const char* name, char type, int size) {
    unsigned char row[62] = {0};
    snprintf((char*)row, 25, "%s", name);
    snprintf((char*)row + 25, 25, "%s", name);
    row[50] = (unsigned char)type;
    put16(row + 51, size);
    row[56] = '^';
    fwrite(row, 1, sizeof row, out);
}

/* The sizes add up to 4 + 4 * 62 + 43 = 295 bytes: the two counts, the field rows, then the index.
   The counts in head must match the rows that follow. The result of fclose is returned because
   buffered bytes may fail to reach the disk only then. */
static int writeDesign(const char* path) {
    unsigned char head[4], index[43] = {0};
    FILE* out = fopen(path, "wb");
    if (!out) return -1;
    put16(head, 4);
    put16(head + 2, 1);
    fwrite(head, 1, sizeof head, out);
    putField(out, "KEYNUM", 'i', 4);
    putField(out, "NAME", 's', 20);
    putField(out, "AMOUNT", 'i', 4);
    putField(out, "DUE", 'd', 4);
    snprintf((char*)index, 23, "%s", "BYKEY");
    /* Field numbers in an index count from 1, so this names KEYNUM. */
    put16(index + 23, 1);
    fwrite(index, 1, sizeof index, out);
    return fclose(out);
}

/* ---- The work, both ways -------------------------------------------------- */

static void die(const char* what, const char* why) {
    fprintf(stderr, "zk_bench: %s: %s\n", what, why);
    exit(1);
}

static long amountOf(long key) {
    return key % 1000 * 25;
}
static long dueOf(long key) {
    return 20260101 + key % 28;
}

/* The longest name, "Customer 599997", has 15 characters and fits the 20 that NAME can hold. */
static void zkInsert(long key) {
    BENCH.KEYNUM = key;
    snprintf(BENCH.NAME, sizeof BENCH.NAME, "Customer %ld", key);
    BENCH.AMOUNT = amountOf(key);
    BENCH.DUE = dueOf(key);
    if (ZKinsert(BENCH) != 0) die("ZKinsert", "failed");
}

/* ZKnext reports success as 0; this turns it round so that the step loop can run while the result
   is true. */
static int zkNext(void) {
    return ZKnext(BENCH) == 0;
}

static void zkFind(long key) {
    BENCH.KEYNUM = key;
    ZKfind(BENCH);
}

struct Direct {
    sqlite3* db;
    sqlite3_stmt *insert, *first, *after, *find;
    /* Together with key and rowId this is the position directNext continues from; when it is 0,
       the next step starts at the first record. */
    int onRecord;
    long long key, rowId, amount, due;
    char name[64];
};

static void exec(struct Direct* d, const char* sql) {
    if (sqlite3_exec(d->db, sql, NULL, NULL, NULL) != SQLITE_OK) die(sql, sqlite3_errmsg(d->db));
}

static sqlite3_stmt* prepare(struct Direct* d, const char* sql) {
    sqlite3_stmt* s = NULL;
    if (sqlite3_prepare_v3(d->db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, NULL) != SQLITE_OK)
        die(sql, sqlite3_errmsg(d->db));
    return s;
}

/* readOne picks the columns by number, so their order here and there must change together. */
#define DIRECT_ROW "SELECT rowid,KEYNUM,NAME,AMOUNT,DUE FROM ZKBENCH "

static void directOpen(struct Direct* d, const char* file) {
    /* CREATE TABLE below fails if the table is still there from an earlier run. */
    remove(file);
    if (sqlite3_open(file, &d->db) != SQLITE_OK) die(file, sqlite3_errmsg(d->db));
    sqlite3_busy_timeout(d->db, 5000);
    /* With WAL and NORMAL, a commit does not wait for a disk sync; syncing is left to the
       checkpoints. */
    exec(d, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
            "CREATE TABLE ZKBENCH(KEYNUM INTEGER NOT NULL DEFAULT 0, NAME TEXT NOT NULL "
            "DEFAULT '', AMOUNT INTEGER NOT NULL DEFAULT 0, DUE INTEGER NOT NULL DEFAULT 0);"
            "CREATE INDEX BYKEY ON ZKBENCH(KEYNUM)");
    d->insert = prepare(d, "INSERT INTO ZKBENCH(KEYNUM,NAME,AMOUNT,DUE) VALUES(?,?,?,?)");
    d->first = prepare(d, DIRECT_ROW "ORDER BY KEYNUM,rowid LIMIT 1");
    /* The pair comparison steps correctly through equal keys: after key 6, row 40 it takes key 6
       with a higher row before any larger key. */
    d->after = prepare(d, DIRECT_ROW "WHERE (KEYNUM,rowid)>(?,?) ORDER BY KEYNUM,rowid LIMIT 1");
    d->find = prepare(d, DIRECT_ROW "WHERE KEYNUM>=? ORDER BY KEYNUM,rowid LIMIT 1");
    d->onRecord = 0;
}

static void directClose(struct Direct* d) {
    sqlite3_finalize(d->insert);
    sqlite3_finalize(d->first);
    sqlite3_finalize(d->after);
    sqlite3_finalize(d->find);
    sqlite3_close(d->db);
}

/* Reads the one row of a look-up into the variables, as the library reads a record. */
static int readOne(struct Direct* d, sqlite3_stmt* s) {
    int got = sqlite3_step(s) == SQLITE_ROW;
    if (got) {
        d->rowId = sqlite3_column_int64(s, 0);
        d->key = sqlite3_column_int64(s, 1);
        snprintf(d->name, sizeof d->name, "%s", (const char*)sqlite3_column_text(s, 2));
        d->amount = sqlite3_column_int64(s, 3);
        d->due = sqlite3_column_int64(s, 4);
    }
    /* Reset comes after the copying, because it ends the life of the text pointer. It also makes
       the statement ready for new bindings and ends its read of the database. */
    sqlite3_reset(s);
    return got;
}

static void directInsert(struct Direct* d, long key) {
    char name[32];
    snprintf(name, sizeof name, "Customer %ld", key);
    sqlite3_bind_int64(d->insert, 1, key);
    /* SQLite keeps only the pointer to this stack array. That holds because the step runs before
       the function returns, and each later call binds its own array before stepping. */
    sqlite3_bind_text(d->insert, 2, name, -1, SQLITE_STATIC);
    sqlite3_bind_int64(d->insert, 3, amountOf(key));
    sqlite3_bind_int64(d->insert, 4, dueOf(key));
    if (sqlite3_step(d->insert) != SQLITE_DONE) die("insert", sqlite3_errmsg(d->db));
    sqlite3_reset(d->insert);
}

static int directNext(struct Direct* d) {
    if (!d->onRecord) return d->onRecord = readOne(d, d->first);
    sqlite3_bind_int64(d->after, 1, d->key);
    sqlite3_bind_int64(d->after, 2, d->rowId);
    return d->onRecord = readOne(d, d->after);
}

/* Lands on the first key not below the one asked for: 4 gives 6. Above the largest key, 599997,
   there is no row and onRecord becomes 0. */
static void directFind(struct Direct* d, long key) {
    sqlite3_bind_int64(d->find, 1, key);
    d->onRecord = readOne(d, d->find);
}

/* ---- The run -------------------------------------------------------------- */

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* The second number in statm is the resident size in pages; the factor 4 holds for pages of 4 KiB,
   so 2500 pages give 10000 KiB. If the file cannot be read the result is 0. */
static long residentKib(void) {
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(statm);
    }
    return resident * 4;
}

static unsigned long seed = 42;
/* The fixed seed gives the same keys on every run. The product wraps in unsigned arithmetic, and
   the shift drops the low bits, which are the least random ones in a generator of this kind. */
static unsigned long nextRandom(void) {
    seed = seed * 6364136223846793005UL + 1442695040888963407UL;
    return seed >> 33;
}

/* Keys 0, 3, 6 ... in a shuffled order, and random keys to find over the same range. */
static long inserts[RECORDS], finds[FINDS];
static void makeKeys(void) {
    long i;
    for (i = 0; i < RECORDS; ++i) inserts[i] = i * 3;
    /* Fisher-Yates shuffle: each place from the end swaps with a random one at or below it, so
       every key stays in the array exactly once. */
    for (i = RECORDS - 1; i > 0; --i) {
        long j = (long)(nextRandom() % (unsigned long)(i + 1)), t = inserts[i];
        inserts[i] = inserts[j];
        inserts[j] = t;
    }
    /* Only multiples of 3 are stored, so about two finds in three ask for a key that is not there. */
    for (i = 0; i < FINDS; ++i) finds[i] = (long)(nextRandom() % (RECORDS * 3UL));
}

struct Figures {
    double insert, step, find;
    long steps;
};

/* Both sides insert the same keys in the same order, one chunk each in turn, and each adds only
   its own time. */
static void runInserts(struct Direct* d, struct Figures* z, struct Figures* s, long* early) {
    long from, i;
    double t;
    for (from = 0; from < RECORDS; from += CHUNK) {
        t = now();
        for (i = from; i < from + CHUNK; ++i) zkInsert(inserts[i]);
        z->insert += now() - t;
        t = now();
        for (i = from; i < from + CHUNK; ++i) directInsert(d, inserts[i]);
        s->insert += now() - t;
        if (from == RECORDS / 2) *early = residentKib();
    }
}

/* The library side needs ZKrewind, while the direct side starts at the first record because
   directOpen cleared onRecord. The call that finds the end is timed but not counted: 200,000
   records fill 20 rounds, and a 21st makes one failing call per side. */
static void runSteps(struct Direct* d, struct Figures* z, struct Figures* s) {
    int moreZk = 1, moreDirect = 1, i;
    double t;
    ZKrewind(BENCH);
    while (moreZk || moreDirect) {
        t = now();
        for (i = 0; i < CHUNK && moreZk; ++i)
            if ((moreZk = zkNext())) ++z->steps;
        z->step += now() - t;
        t = now();
        for (i = 0; i < CHUNK && moreDirect; ++i)
            if ((moreDirect = directNext(d))) ++s->steps;
        s->step += now() - t;
    }
}

static void runFinds(struct Direct* d, struct Figures* z, struct Figures* s) {
    long from, i;
    double t;
    for (from = 0; from < FINDS; from += CHUNK) {
        t = now();
        for (i = from; i < from + CHUNK; ++i) zkFind(finds[i]);
        z->find += now() - t;
        t = now();
        for (i = from; i < from + CHUNK; ++i) directFind(d, finds[i]);
        s->find += now() - t;
    }
}

/* A ratio above 1 means the library took longer than the direct calls. The goal is only printed
   and does not affect the exit code. */
static void line(const char* what, double zk, double direct, double goal) {
    printf("ZK       %-6s libzkt %7.2f s  direct %7.2f s  ratio %.2f (goal at most %.1f)\n", what,
           zk, direct, zk / direct, goal);
}

static void report(const struct Figures* z, const struct Figures* s, long early, long end) {
    line("insert", z->insert, s->insert, 1.3);
    line("next", z->step, s->step, 1.5);
    line("find", z->find, s->find, 1.5);
    /* The times of the step phase compare only if both sides visited all the records, so a
       differing count is shown. */
    if (z->steps != RECORDS || s->steps != RECORDS)
        printf("ZK       steps: libzkt %ld, direct %ld of %d records\n", z->steps, s->steps,
               RECORDS);
    printf("ZK       memory resident after %d inserts %ld KiB, at the end %ld KiB\n", RECORDS / 2,
           early, end);
}

/* The larger arrays leave room for the suffixes: a base of 4095 characters with ".DB-wal" and the
   zero needs 4103 bytes. Static storage also keeps designBase valid for ZKfile, which is given its
   address. */
static char designBase[4096], designFile[4200], dbFiles[3][4200], directFile[4200];

static void nameFiles(const char* dir) {
    snprintf(designBase, sizeof designBase, "%s/ZKBENCH", dir);
    snprintf(designFile, sizeof designFile, "%s.ZKD", designBase);
    snprintf(dbFiles[0], sizeof dbFiles[0], "%s.DB", designBase);
    snprintf(dbFiles[1], sizeof dbFiles[1], "%s.DB-wal", designBase);
    snprintf(dbFiles[2], sizeof dbFiles[2], "%s.DB-shm", designBase);
    snprintf(directFile, sizeof directFile, "%s/direct.db", dir);
}

int main(int argc, char** argv) {
    struct Figures z = {0, 0, 0, 0}, s = {0, 0, 0, 0};
    struct Direct direct;
    long early = 0, end;
    int i;
    if (argc < 2) {
        fprintf(stderr, "usage: zk_bench DIR\n");
        return 2;
    }
    nameFiles(argv[1]);
    /* Records left from an earlier run would add to the new ones and upset the step count. */
    for (i = 0; i < 3; ++i) remove(dbFiles[i]);
    if (writeDesign(designFile) != 0) die(designFile, "cannot be written");
    makeKeys();
    printf("%d ZKinsert, ZKnext over all, %d ZKfind by random keys; libzkt and direct in "
           "turns\n",
           RECORDS, FINDS);
    FSinit();
    ZKinit();
    /* Number, path and main index are set before ZKopenall, which opens the file through them. */
    BENCH.fileno = 0;
    ZKfile[0].path = designBase;
    ZKfile[0].mainidx = "BYKEY";
    ZKopenall();
    directOpen(&direct, directFile);
    runInserts(&direct, &z, &s, &early);
    runSteps(&direct, &z, &s);
    runFinds(&direct, &z, &s);
    /* Taken before directClose, so the figure still includes the memory of the direct connection. */
    end = residentKib();
    directClose(&direct);
    report(&z, &s, early, end);
    /* Puts the report out before ZKexit is called, so that it does not depend on how that call
       ends the program. */
    fflush(stdout);
    ZKexit(0);
    return 0;
}

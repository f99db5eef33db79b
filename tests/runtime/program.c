/* A program as zkcomp writes it, for the library's tests: the record of CUST with every field
   type, its conversion routines and two screens. The tests drive the library through it. */
/* clang-format off */
#include <zkt.h>

/* Both conversion routines and ZKclearfbuf act only when their file argument equals fileno, so it
   must be set before they are called. NAME and CODE keep one byte for the terminator: 30 and 6
   characters fit. */
struct _CUST {
	int fileno;
	unsigned int CUSTNO;
	char NAME[31];
	signed long BALANCE;
	signed long JOINED;
	unsigned char AGE;
	char CODE[7];
	signed char RATING;
	signed int VISITS;
	unsigned long POINTS;
	} CUST;

const int CUSTSCR = 0;
const int SMALLSCR = 1;

unsigned int TOTAL;

/* A temporary field declared smaller than its box, with a canary after it,
   and inputs of it as a program writes them. */
struct {
	/* NOTE holds five characters and a terminator, while its box on NOTESCR is 20 wide. Char
	   arrays need no padding, so a write past NOTE lands in CANARY. */
	char NOTE[6];
	char CANARY[8];
	} TEMPS;
const int NOTESCR = 2;

int input_note(void)
{
	return ZKinput(TEMPS.NOTE);
}

int input_note_through_pointer(void)
{
	/* A pointer drops the array's size: sizeof gives 6 for TEMPS.NOTE but the pointer's own size
	   for note. */
	char *note = TEMPS.NOTE;
	return ZKinput(note);
}

/* The record opened as a program opens it. */
int open_cust(void)
{
	return ZKopen(CUST);
}

/* Positions follow the field order of cvt_to_array, so a field added to one must take the same
   place in the other. */
void cvt_from_array(int file, char *ptrarray[])
	{
	if (file == CUST.fileno)
		{
		CUST.CUSTNO = stringtoui((unsigned char *)ptrarray[0]);
		safstrcpy(CUST.NAME, ptrarray[1]);
		CUST.BALANCE = stringtol((unsigned char *)ptrarray[2]);
		CUST.JOINED = stringtol((unsigned char *)ptrarray[3]);
		CUST.AGE = stringtouc((unsigned char *)ptrarray[4]);
		safstrcpy(CUST.CODE, ptrarray[5]);
		CUST.RATING = stringtoc((unsigned char *)ptrarray[6]);
		CUST.VISITS = stringtoi((unsigned char *)ptrarray[7]);
		CUST.POINTS = stringtoul((unsigned char *)ptrarray[8]);
		}

	}


unsigned char ZKTarray[256][12];
/* Shared by cvt_to_array and cvt_to_array_idx, so each matching call overwrites the previous
   result. Text entries point straight into CUST and change with the record. */
char *ptrarray[256];

char **cvt_to_array(int file)
	{
	if (file == CUST.fileno)
		{
		ptrarray[0] = (char *)uitostring(CUST.CUSTNO, ZKTarray[0]);
		ptrarray[1] = CUST.NAME;
		ptrarray[2] = (char *)ltostring(CUST.BALANCE, ZKTarray[2]);
		ptrarray[3] = (char *)ltostring(CUST.JOINED, ZKTarray[3]);
		ptrarray[4] = (char *)uctostring(CUST.AGE, ZKTarray[4]);
		ptrarray[5] = CUST.CODE;
		ptrarray[6] = (char *)ctostring(CUST.RATING, ZKTarray[6]);
		ptrarray[7] = (char *)itostring(CUST.VISITS, ZKTarray[7]);
		ptrarray[8] = (char *)ultostring(CUST.POINTS, ZKTarray[8]);
		ptrarray[9] = NULL;
		return ptrarray;
		}

	return NULL;
	}

char **cvt_to_array_idx(int file)
	{
	if (file == CUST.fileno)
		{
		if (strcmp(ZKcurridx[file], "BYNO") == 0)
			{
		ptrarray[0] = (char *)uitostring(CUST.CUSTNO, ZKTarray[0]);
			return ptrarray;
			}
		/* Entries follow the order of the index parts: BYNAME gives the name, then the number. No
		   NULL is stored after them, unlike in cvt_to_array. */
		if (strcmp(ZKcurridx[file], "BYNAME") == 0)
			{
			ptrarray[0] = CUST.NAME;
		ptrarray[1] = (char *)uitostring(CUST.CUSTNO, ZKTarray[1]);
			return ptrarray;
			}
		}

	return NULL;
	}

#undef ZKclearfbuf
void ZKclearfbuf(int file)
	{
	if (file == CUST.fileno)
		{
		CUST.CUSTNO = 0;
		*CUST.NAME = 0;
		CUST.BALANCE = 0;
		CUST.JOINED = 0;
		CUST.AGE = 0;
		*CUST.CODE = 0;
		CUST.RATING = 0;
		CUST.VISITS = 0;
		CUST.POINTS = 0;
		return;
		}
	}


void ZKinit_CUSTSCR(void)
	{
	/* Static because ZKscreen keeps a pointer to it after the return. Each row starts with screen
	   row, column and width: 3, 20, 5 puts the value in columns 20 to 24 and the brackets in 19
	   and 25. */
	static struct ZKdisp_struct this_screen[9] = {
		{3, 20, 5, 7, 0, "^", "Customer no", 0, 0, "[]"},
		{4, 20, 30, 5, 0, "^", "Customer name", 117, 0, "[]"},
		{5, 20, 11, 2, 0, "^", "Balance", 50, 0, "[]"},
		{6, 20, 10, 3, 0, "^", "Joined", 0, 0, "[]"},
		{7, 20, 3, 6, 0, "^", "Age", 0, 0, "[]"},
		{8, 20, 6, 5, 0, "ABC123", "Code", 117, 0, "<>"},
		{9, 20, 4, 0, 0, "^", "Rating", 0, 0, "[]"},
		{10, 20, 6, 1, 0, "^", "Visits", 0, 0, "[]"},
		{11, 20, 10, 8, 0, "^", "Points", 0, 0, "[]"}};
	this_screen[0].varptr = &CUST.CUSTNO;
	this_screen[1].varptr = CUST.NAME;
	this_screen[2].varptr = &CUST.BALANCE;
	this_screen[3].varptr = &CUST.JOINED;
	this_screen[4].varptr = &CUST.AGE;
	this_screen[5].varptr = CUST.CODE;
	this_screen[6].varptr = &CUST.RATING;
	this_screen[7].varptr = &CUST.VISITS;
	this_screen[8].varptr = &CUST.POINTS;
	ZKscreen[0] = this_screen;
	ZKnelems[0] = 9;
	}

void ZKinit_SMALLSCR(void)
	{
	/* These entries strain the painter: "Code name" would start at column -6, TOTAL repeats on
	   rows 12 to 14, and a 12-wide box at column 70 runs past column 79. */
	static struct ZKdisp_struct this_screen[3] = {
		{2, 5, 10, 5, 0, "^", "Code name", 108, 0, "()"},
		{12, 40, 5, 7, 0, "^", "", 0, 3, "||"},
		{6, 70, 12, 5, 0, "^^", "Overlong", 0, 0, "[]"}};
	this_screen[0].varptr = CUST.CODE;
	this_screen[1].varptr = &TOTAL;
	this_screen[2].varptr = CUST.NAME;
	ZKscreen[1] = this_screen;
	ZKnelems[1] = 3;
	}

/* RuntimeTest::SetUp does not call this, so a test that uses screen 2 must do so first. */
void ZKinit_NOTESCR(void)
	{
	static struct ZKdisp_struct this_screen[1] = {
		{14, 10, 20, 5, 0, "^", "Note", 0, 0, "[]"}};
	this_screen[0].varptr = TEMPS.NOTE;
	ZKscreen[2] = this_screen;
	ZKnelems[2] = 1;
	}

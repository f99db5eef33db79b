/* A program as zkcomp writes it: the record, screen and entry code, and a maintenance source. */
/* clang-format off */
#include <zkt.h>

#include <stdio.h>

/* The program keeps one customer record in CUST, and nearly everything works on it: the screen
   table points at its members, the input functions edit them, and the conversion functions turn
   them into strings and back. main fills in the screen and file tables, opens the file and hands
   control to the menu loop in ZKin, which leaves through ZKexit. The member fileno ties the record
   to its entry in ZKfile, and the conversion functions compare it with the number they are given. */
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

unsigned int TOTAL;

/* The results steer ZKfnlist: -1 goes back a field, -999 abandons the list, 999 accepts it at once
   and 1 goes on. ZKerr tells how the edit ended. */
int input_CUSTNO(void)
	{
	if (ZKinput(&CUST.CUSTNO) & ZK_BACK)
		return -1;
	if (ZKerr == ZK_ESC)
		return -999;
	if (ZKerr == ZK_PGDN)
		return 999;
	return 1;
	}

int input_NAME(void)
	{
	if (ZKinput(CUST.NAME) & ZK_BACK)
		return -1;
	if (ZKerr == ZK_ESC)
		return -999;
	if (ZKerr == ZK_PGDN)
		return 999;
	return 1;
	}

/* Written by hand in the source: a look at the tables and another index. */
int by_name(void)
	{
	struct ZKfile_struct *last = &ZKfile[ZK_MAXFILES - 1];

	if (ZKscreen[ZK_MAXSCREENS - 1] != NULL || last->open)
		return -1;
	if (ZKuseidx(CUST.fileno, "BYNAME") != 0)
		return ZKclose(CUST);
	return 0;
	}

int ZKin(void)
	{
	/* The case numbers below are positions in this list, so the two must be changed together; NULL
	   ends it. */
	static char *menopts[8] = { "^Insert", "^Amend", "^Delete", "^Find",
		"^Next", "^Prev", "^Exit", NULL };
	FSinit();
	FSclrscr();
	ZKpntscr();
	ZKtitle("CUST File Maintenance", 0);
	for (;;)
		{
		switch (ZKbarmenu(22, FS_CENTRE, 2, menopts))
			{
			case 0: /* Insert */
				ZKclearfbuf(CUST);
				ZKdisplayall();
				/* Only Escape gives -1. Page Down ends the list early but still saves. */
				if (ZKfnlist(2, input_CUSTNO, input_NAME) != -1)
					ZKinsert(CUST);
				else
					ZKrewind(CUST);
				break;

			case 1: /* Amend */
				if (ZKretrieve(CUST) == ZK_NRS)
					break;
				ZKdisplayall();
				if (ZKfnlist(2, input_CUSTNO, input_NAME) != -1)
					ZKamend(CUST);
				break;

			case 2: /* Delete */
				ZKdelete(CUST);
				ZKclearfbuf(CUST);
				ZKdisplayall();
				break;

			case 3: /* Find */
				ZKclearfbuf(CUST);
				ZKdisplayall();
				if (ZKfnlist(1, input_CUSTNO) != -1)
					{
					/* The find only sets the position and the retrieve fills CUST. A near miss
					   still selects the next record, so its result is not tested here. */
					ZKfind(CUST);
					ZKretrieve(CUST);
					ZKdisplayall();
					}
				else
					{
					ZKclearfbuf(CUST);
					ZKdisplayall();
					}
				break;

			case 4: /* Next */
				/* Stepping past the last record fails, and one step back then shows that record
				   again. */
				if (ZKnext(CUST) == ZK_NSR)
					ZKprev(CUST);
				ZKdisplayall();
				break;

			case 5: /* Prev */
				if (ZKprev(CUST) == ZK_NSR)
					ZKnext(CUST);
				ZKdisplayall();
				break;

			case 6: /* Exit */
			case -1: /* Escape */
				FSclrscr();
				ZKexit(0);
				break;

			}
		}
	}


/* The strings must come in design order, one for each of the nine fields. */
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


/* Twelve bytes hold the longest four-byte number, -2147483648, with its terminator. */
unsigned char ZKTarray[256][12];
char *ptrarray[256];

/* The result is a shared array that the next conversion overwrites, and its text entries point
   straight into CUST, so callers must use it before either changes. */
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

/* The key parts are given in index order, with no NULL after them. */
char **cvt_to_array_idx(int file)
	{
	if (file == CUST.fileno)
		{
		if (strcmp(ZKcurridx[file], "BYNO") == 0)
			{
		ptrarray[0] = (char *)uitostring(CUST.CUSTNO, ZKTarray[0]);
			return ptrarray;
			}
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
/* Strings are emptied by their first byte alone, and fileno is left as it is. */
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
	/* The array is static because ZKscreen keeps pointing at it after the return. */
	static struct ZKdisp_struct this_screen[3] = {
		{3, 20, 5, 7, 0, "^", "Customer no", 117, 0, "[]"},
		{4, 20, 30, 5, 0, "^", "", 0, 0, "<>"},
		{6, 20, 5, 7, 0, "^", "Total", 0, 2, "[]"}};
	this_screen[0].varptr = &CUST.CUSTNO;
	this_screen[1].varptr = CUST.NAME;
	this_screen[2].varptr = &TOTAL;
	ZKscreen[0] = this_screen;
	ZKnelems[0] = 3;
	}


void ZKopenall(void)
	{
	ZKopen(CUST);
	}


int main(void)
	{
	FSinit();
	ZKinit();
	ZKinit_CUSTSCR();
	/* The number, path and index must be in place before ZKopenall, which opens the file from
	   them. */
	CUST.fileno = 0;
	ZKfile[0].path = "C:\\DATA\\CUST";
	ZKfile[0].mainidx = "BYNO";
	ZKopenall();
	ZKexit(ZKin());
	return 0;
	}

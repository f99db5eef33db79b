#include <zkt.h>

struct _CUST {
	int fileno;
	char CODE[7];
	unsigned char AGE;
	signed long BAL;
	signed long DUE;
	} CUST;

const int MAINSCR = 0;


/* Written by hand: a look at the tables, another screen and index. */
int by_name(void)
{
	struct ZKfile_struct *last = &ZKfile[ZK_MAXFILES - 1];

	if (ZKscreen[ZK_MAXSCREENS - 1] != NULL || last->open)
		return ZK_ERROR;
	if (ZKusescr(MAINSCR) != 0 || ZKuseidx(CUST.fileno, "BYNAME") != 0)
		return ZKclose(CUST);
	return ZKerr == ZK_NOFIELD ? -1 : 0;
}

int ZKin(int argc, char *argv[])
{
	return 0;
}

void cvt_from_array(int file, char *ptrarray[])
	{
	if (file == CUST.fileno)
		{
		safstrcpy(CUST.CODE, ptrarray[0]);
		CUST.AGE = stringtouc((unsigned char *)ptrarray[1]);
		CUST.BAL = stringtol((unsigned char *)ptrarray[2]);
		CUST.DUE = stringtol((unsigned char *)ptrarray[3]);
		}

	}


unsigned char ZKTarray[256][12];
char *ptrarray[256];

char **cvt_to_array(int file)
	{
	if (file == CUST.fileno)
		{
		ptrarray[0] = CUST.CODE;
		ptrarray[1] = (char *)uctostring(CUST.AGE, ZKTarray[1]);
		ptrarray[2] = (char *)ltostring(CUST.BAL, ZKTarray[2]);
		ptrarray[3] = (char *)ltostring(CUST.DUE, ZKTarray[3]);
		ptrarray[4] = NULL;
		return ptrarray;
		}

	return NULL;
	}

char **cvt_to_array_idx(int file)
	{
	if (file == CUST.fileno)
		{
		if (strcmp(ZKcurridx[file], "BYCODE") == 0)
			{
			ptrarray[0] = CUST.CODE;
			return ptrarray;
			}
		if (strcmp(ZKcurridx[file], "BYNAME") == 0)
			{
		ptrarray[0] = (char *)uctostring(CUST.AGE, ZKTarray[0]);
			ptrarray[1] = CUST.CODE;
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
		*CUST.CODE = 0;
		CUST.AGE = 0;
		CUST.BAL = 0;
		CUST.DUE = 0;
		return;
		}
	}


void ZKinit_MAINSCR(void)
	{
	static struct ZKdisp_struct this_screen[1] = {
		{3, 20, 6, 5, 0, "^", "Customer code", 0, 0, "[]"}};
	this_screen[0].varptr = CUST.CODE;
	ZKscreen[0] = this_screen;
	ZKnelems[0] = 1;
	}


void ZKopenall(void)
	{
	ZKopen(CUST);
	}


int main(int argc, char *argv[])
	{
	FSinit();
	ZKinit();
	ZKinit_MAINSCR();
	CUST.fileno = 0;
	ZKfile[0].path = "DATA\\CUST";
	ZKfile[0].mainidx = "BYCODE";
	ZKopenall();
	ZKexit(ZKin(argc, argv));
	return 0;
	}

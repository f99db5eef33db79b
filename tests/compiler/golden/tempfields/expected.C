#include <zkt.h>

struct _CUST {
	int fileno;
	char CODE[7];
	unsigned char AGE;
	signed long BAL;
	signed long DUE;
	} CUST;

const int ENTRY = 0;

unsigned int TOTAL;
char REMARK[31];
signed int COUNTER;
/* Entry of customers with a running total. */

int ZKin(int argc)
{
	TOTAL = argc;
	return COUNTER;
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


void ZKinit_ENTRY(void)
	{
	static struct ZKdisp_struct this_screen[7] = {
		{3, 20, 6, 5, 0, "^", "Customer code", 117, 0, "[]"},
		{4, 20, 3, 6, 0, "09", "", 0, 0, "<>"},
		{5, 20, 12, 2, 0, "^", "Owed", 50, 0, "[]"},
		{6, 20, 10, 3, 0, "YN", "Due date", 108, 0, "[]"},
		{8, 20, 5, 7, 0, "^", "Total", 0, 0, "[]"},
		{10, 20, 30, 5, 0, "^", "Remarks", 0, 3, "[]"},
		{12, 20, 6, 5, 0, "^", "Again", 117, 0, "[]"}};
	this_screen[0].varptr = CUST.CODE;
	this_screen[1].varptr = &CUST.AGE;
	this_screen[2].varptr = &CUST.BAL;
	this_screen[3].varptr = &CUST.DUE;
	this_screen[4].varptr = &TOTAL;
	this_screen[5].varptr = REMARK;
	this_screen[6].varptr = CUST.CODE;
	ZKscreen[0] = this_screen;
	ZKnelems[0] = 7;
	}


void ZKopenall(void)
	{
	ZKopen(CUST);
	}


int main(int argc)
	{
	FSinit();
	ZKinit();
	ZKinit_ENTRY();
	CUST.fileno = 0;
	ZKfile[0].path = "DATA\\CUST";
	ZKfile[0].mainidx = "";
	ZKopenall();
	ZKexit(ZKin(argc));
	return 0;
	}

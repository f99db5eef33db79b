#include <zkt.h>

/* Two levels of included files. */
/* Level one declares the data file and includes level two. */
struct _ORDERS {
	int fileno;
	unsigned long ONUM;
	} ORDERS;

/* Level two. */
const int ORDSCR = 0;

int ZKin(void);
static int shared_count(void) { return 2; }
int orders_seen;
int ZKin(void)
{
	return shared_count();
}

void cvt_from_array(int file, char *ptrarray[])
	{
	if (file == ORDERS.fileno)
		{
		ORDERS.ONUM = stringtoul((unsigned char *)ptrarray[0]);
		}

	}


unsigned char ZKTarray[256][12];
char *ptrarray[256];

char **cvt_to_array(int file)
	{
	if (file == ORDERS.fileno)
		{
		ptrarray[0] = (char *)ultostring(ORDERS.ONUM, ZKTarray[0]);
		ptrarray[1] = NULL;
		return ptrarray;
		}

	return NULL;
	}

char **cvt_to_array_idx(int file)
	{
	if (file == ORDERS.fileno)
		{
		if (strcmp(ZKcurridx[file], "BYNUM") == 0)
			{
		ptrarray[0] = (char *)ultostring(ORDERS.ONUM, ZKTarray[0]);
			return ptrarray;
			}
		}

	return NULL;
	}

#undef ZKclearfbuf
void ZKclearfbuf(int file)
	{
	if (file == ORDERS.fileno)
		{
		ORDERS.ONUM = 0;
		return;
		}
	}


void ZKinit_ORDSCR(void)
	{
	static struct ZKdisp_struct this_screen[1] = {
		{5, 30, 10, 8, 0, "^", "Order number", 0, 0, "[]"}};
	this_screen[0].varptr = &ORDERS.ONUM;
	ZKscreen[0] = this_screen;
	ZKnelems[0] = 1;
	}


void ZKopenall(void)
	{
	ZKopen(ORDERS);
	}


int main(void)
	{
	FSinit();
	ZKinit();
	ZKinit_ORDSCR();
	ORDERS.fileno = 0;
	ZKfile[0].path = "DATA\\ORDERS";
	ZKfile[0].mainidx = "BYNUM";
	ZKopenall();
	ZKexit(ZKin());
	return 0;
	}

#include <zkt.h>

struct _STOCK {
	int fileno;
	char ITEM[9];
	unsigned int QTY;
	} STOCK;

const int FIRST = 0;

const int SECOND = 1;

const int BLANK = 2;

struct _PRICE {
	int fileno;
	unsigned long AMOUNT;
	} PRICE;

int ZKin(int argc, char *argv[], char *env[])
{
	return FIRST + SECOND + BLANK;
}

void cvt_from_array(int file, char *ptrarray[])
	{
	if (file == STOCK.fileno)
		{
		safstrcpy(STOCK.ITEM, ptrarray[0]);
		STOCK.QTY = stringtoui((unsigned char *)ptrarray[1]);
		}

	if (file == PRICE.fileno)
		{
		PRICE.AMOUNT = stringtoul((unsigned char *)ptrarray[0]);
		}

	}


unsigned char ZKTarray[256][12];
char *ptrarray[256];

char **cvt_to_array(int file)
	{
	if (file == STOCK.fileno)
		{
		ptrarray[0] = STOCK.ITEM;
		ptrarray[1] = (char *)uitostring(STOCK.QTY, ZKTarray[1]);
		ptrarray[2] = NULL;
		return ptrarray;
		}

	if (file == PRICE.fileno)
		{
		ptrarray[0] = (char *)ultostring(PRICE.AMOUNT, ZKTarray[0]);
		ptrarray[1] = NULL;
		return ptrarray;
		}

	return NULL;
	}

char **cvt_to_array_idx(int file)
	{
	if (file == STOCK.fileno)
		{
		}

	if (file == PRICE.fileno)
		{
		if (strcmp(ZKcurridx[file], "BYAMOUNT") == 0)
			{
		ptrarray[0] = (char *)ultostring(PRICE.AMOUNT, ZKTarray[0]);
			return ptrarray;
			}
		}

	return NULL;
	}

#undef ZKclearfbuf
void ZKclearfbuf(int file)
	{
	if (file == STOCK.fileno)
		{
		*STOCK.ITEM = 0;
		STOCK.QTY = 0;
		return;
		}
	if (file == PRICE.fileno)
		{
		PRICE.AMOUNT = 0;
		return;
		}
	}


void ZKinit_FIRST(void)
	{
	static struct ZKdisp_struct this_screen[2] = {
		{2, 10, 8, 5, 0, "^", "Item \"no.\" \\ code", 0, 0, "[]"},
		{3, 10, 5, 7, 0, "^", "Qty\011here", 0, 0, "\"\\"}};
	this_screen[0].varptr = STOCK.ITEM;
	this_screen[1].varptr = &STOCK.QTY;
	ZKscreen[0] = this_screen;
	ZKnelems[0] = 2;
	}


void ZKinit_SECOND(void)
	{
	static struct ZKdisp_struct this_screen[2] = {
		{2, 10, 8, 5, 0, "^", "Item \"no.\" \\ code", 0, 0, "[]"},
		{3, 10, 5, 7, 0, "^", "Qty\011here", 0, 0, "\"\\"}};
	this_screen[0].varptr = STOCK.ITEM;
	this_screen[1].varptr = &STOCK.QTY;
	ZKscreen[1] = this_screen;
	ZKnelems[1] = 2;
	}


void ZKinit_BLANK(void)
	{
	static struct ZKdisp_struct this_screen[1];
	ZKscreen[2] = this_screen;
	ZKnelems[2] = 0;
	}


void ZKopenall(void)
	{
	ZKopen(STOCK);
	ZKopen(PRICE);
	}


int main(int argc, char *argv[], char *env[])
	{
	FSinit();
	ZKinit();
	ZKinit_FIRST();
	ZKinit_SECOND();
	ZKinit_BLANK();
	STOCK.fileno = 0;
	ZKfile[0].path = "DATA\\STOCK";
	ZKfile[0].mainidx = "";
	PRICE.fileno = 1;
	ZKfile[1].path = "DATA\\PRICE";
	ZKfile[1].mainidx = "BYAMOUNT";
	ZKopenall();
	ZKexit(ZKin(argc, argv, env));
	return 0;
	}

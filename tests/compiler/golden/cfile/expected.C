#include <zkt.h>

struct _LOG {
	int fileno;
	char TEXT[256];
	signed int WHEN;
	signed char FLAG;
	unsigned int HITS;
	unsigned long TOTAL;
	} LOG;

struct _ITEMS {
	int fileno;
	signed int F1;
	char F2[5];
	unsigned char F3;
	signed char F4;
	signed long F5;
	char F6[2];
	unsigned long F7;
	unsigned int F8;
	signed long F9;
	char F10[3];
	} ITEMS;

struct _NOTES {
	int fileno;
	} NOTES;


int ZKin(void)
{
	return 0;
}

void cvt_from_array(int file, char *ptrarray[])
	{
	if (file == LOG.fileno)
		{
		safstrcpy(LOG.TEXT, ptrarray[0]);
		LOG.WHEN = stringtoi((unsigned char *)ptrarray[1]);
		LOG.FLAG = stringtoc((unsigned char *)ptrarray[2]);
		LOG.HITS = stringtoui((unsigned char *)ptrarray[3]);
		LOG.TOTAL = stringtoul((unsigned char *)ptrarray[4]);
		}

	if (file == ITEMS.fileno)
		{
		ITEMS.F1 = stringtoi((unsigned char *)ptrarray[0]);
		safstrcpy(ITEMS.F2, ptrarray[1]);
		ITEMS.F3 = stringtouc((unsigned char *)ptrarray[2]);
		ITEMS.F4 = stringtoc((unsigned char *)ptrarray[3]);
		ITEMS.F5 = stringtol((unsigned char *)ptrarray[4]);
		safstrcpy(ITEMS.F6, ptrarray[5]);
		ITEMS.F7 = stringtoul((unsigned char *)ptrarray[6]);
		ITEMS.F8 = stringtoui((unsigned char *)ptrarray[7]);
		ITEMS.F9 = stringtol((unsigned char *)ptrarray[8]);
		safstrcpy(ITEMS.F10, ptrarray[9]);
		}

	if (file == NOTES.fileno)
		{
		}

	}


unsigned char ZKTarray[256][12];
char *ptrarray[256];

char **cvt_to_array(int file)
	{
	if (file == LOG.fileno)
		{
		ptrarray[0] = LOG.TEXT;
		ptrarray[1] = (char *)itostring(LOG.WHEN, ZKTarray[1]);
		ptrarray[2] = (char *)ctostring(LOG.FLAG, ZKTarray[2]);
		ptrarray[3] = (char *)uitostring(LOG.HITS, ZKTarray[3]);
		ptrarray[4] = (char *)ultostring(LOG.TOTAL, ZKTarray[4]);
		ptrarray[5] = NULL;
		return ptrarray;
		}

	if (file == ITEMS.fileno)
		{
		ptrarray[0] = (char *)itostring(ITEMS.F1, ZKTarray[0]);
		ptrarray[1] = ITEMS.F2;
		ptrarray[2] = (char *)uctostring(ITEMS.F3, ZKTarray[2]);
		ptrarray[3] = (char *)ctostring(ITEMS.F4, ZKTarray[3]);
		ptrarray[4] = (char *)ltostring(ITEMS.F5, ZKTarray[4]);
		ptrarray[5] = ITEMS.F6;
		ptrarray[6] = (char *)ultostring(ITEMS.F7, ZKTarray[6]);
		ptrarray[7] = (char *)uitostring(ITEMS.F8, ZKTarray[7]);
		ptrarray[8] = (char *)ltostring(ITEMS.F9, ZKTarray[8]);
		ptrarray[9] = ITEMS.F10;
		ptrarray[10] = NULL;
		return ptrarray;
		}

	if (file == NOTES.fileno)
		{
		ptrarray[0] = NULL;
		return ptrarray;
		}

	return NULL;
	}

char **cvt_to_array_idx(int file)
	{
	if (file == LOG.fileno)
		{
		}

	if (file == ITEMS.fileno)
		{
		if (strcmp(ZKcurridx[file], "ALLTEN") == 0)
			{
		ptrarray[0] = (char *)itostring(ITEMS.F1, ZKTarray[0]);
			ptrarray[1] = ITEMS.F2;
		ptrarray[2] = (char *)uctostring(ITEMS.F3, ZKTarray[2]);
		ptrarray[3] = (char *)ctostring(ITEMS.F4, ZKTarray[3]);
		ptrarray[4] = (char *)ltostring(ITEMS.F5, ZKTarray[4]);
			ptrarray[5] = ITEMS.F6;
		ptrarray[6] = (char *)ultostring(ITEMS.F7, ZKTarray[6]);
		ptrarray[7] = (char *)uitostring(ITEMS.F8, ZKTarray[7]);
		ptrarray[8] = (char *)ltostring(ITEMS.F9, ZKTarray[8]);
			ptrarray[9] = ITEMS.F10;
			return ptrarray;
			}
		if (strcmp(ZKcurridx[file], "SHORT") == 0)
			{
			ptrarray[0] = ITEMS.F10;
		ptrarray[1] = (char *)ltostring(ITEMS.F9, ZKTarray[1]);
			return ptrarray;
			}
		}

	if (file == NOTES.fileno)
		{
		}

	return NULL;
	}

#undef ZKclearfbuf
void ZKclearfbuf(int file)
	{
	if (file == LOG.fileno)
		{
		*LOG.TEXT = 0;
		LOG.WHEN = 0;
		LOG.FLAG = 0;
		LOG.HITS = 0;
		LOG.TOTAL = 0;
		return;
		}
	if (file == ITEMS.fileno)
		{
		ITEMS.F1 = 0;
		*ITEMS.F2 = 0;
		ITEMS.F3 = 0;
		ITEMS.F4 = 0;
		ITEMS.F5 = 0;
		*ITEMS.F6 = 0;
		ITEMS.F7 = 0;
		ITEMS.F8 = 0;
		ITEMS.F9 = 0;
		*ITEMS.F10 = 0;
		return;
		}
	if (file == NOTES.fileno)
		{
		return;
		}
	}


void ZKopenall(void)
	{
	ZKopen(ITEMS);
	}


int main(void)
	{
	FSinit();
	ZKinit();
	LOG.fileno = 0;
	ZKfile[0].path = "DATA\\LOG";
	ZKfile[0].mainidx = "";
	ITEMS.fileno = 1;
	ZKfile[1].path = "DATA\\ITEMS";
	ZKfile[1].mainidx = "ALLTEN";
	NOTES.fileno = 2;
	ZKfile[2].path = "DATA\\NOTES";
	ZKfile[2].mainidx = "";
	ZKopenall();
	ZKexit(ZKin());
	return 0;
	}

/* A program as zkcomp writes it, for the transaction tests: the record of a counters file
 * (KEYNUM i4, WHO s10, N i4, index BYKEY) and ZKbegin, ZKcommit and ZKrollback around inserts.
 *
 *   zk_tx_program BASE MODE KEY...
 * BASE is the design path without extension. Each MODE begins a transaction, inserts the keys
 * and then: commit, rollback, zkexit (ends with ZKexit), exit (ends with exit), kill (says
 * "ready" and waits to be killed). MODE nested prints the results of ZKbegin, ZKbegin,
 * ZKcommit, ZKcommit and ZKrollback on one line. */
#define _POSIX_C_SOURCE 200809L
#include <zkt.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* clang-format off */
struct _TX {
	int fileno;
	signed long KEYNUM;
	char WHO[11];
	signed long N;
	} TX;

void cvt_from_array(int file, char *ptrarray[])
	{
	if (file == TX.fileno)
		{
		TX.KEYNUM = stringtol((unsigned char *)ptrarray[0]);
		safstrcpy(TX.WHO, ptrarray[1]);
		TX.N = stringtol((unsigned char *)ptrarray[2]);
		}
	}

unsigned char ZKTarray[256][12];
char *ptrarray[256];

char **cvt_to_array(int file)
	{
	if (file == TX.fileno)
		{
		ptrarray[0] = (char *)ltostring(TX.KEYNUM, ZKTarray[0]);
		ptrarray[1] = TX.WHO;
		ptrarray[2] = (char *)ltostring(TX.N, ZKTarray[2]);
		ptrarray[3] = NULL;
		return ptrarray;
		}
	return NULL;
	}

char **cvt_to_array_idx(int file)
	{
	if (file == TX.fileno && strcmp(ZKcurridx[file], "BYKEY") == 0)
		{
		ptrarray[0] = (char *)ltostring(TX.KEYNUM, ZKTarray[0]);
		return ptrarray;
		}
	return NULL;
	}

#undef ZKclearfbuf
void ZKclearfbuf(int file)
	{
	if (file == TX.fileno)
		{
		TX.KEYNUM = 0;
		*TX.WHO = 0;
		TX.N = 0;
		}
	}

void ZKopenall(void)
	{
	ZKopen(TX);
	}
/* clang-format on */

static void insertKeys(int count, char** keys) {
    int k;
    for (k = 0; k < count; ++k) {
        TX.KEYNUM = atol(keys[k]);
        strcpy(TX.WHO, "program");
        TX.N = 0;
        if (ZKinsert(TX) != 0) exit(3);
    }
}

int main(int argc, char** argv) {
    const char* mode = argc > 2 ? argv[2] : "";
    if (argc < 3) return 2;
    FSinit();
    ZKinit();
    TX.fileno = 0;
    ZKfile[0].path = argv[1];
    ZKfile[0].mainidx = "BYKEY";
    ZKopenall();
    if (strcmp(mode, "nested") == 0) {
        int results[5];
        dup2(1, 2); /* the messages go out before the results */
        results[0] = ZKbegin(TX);
        results[1] = ZKbegin(TX);
        results[2] = ZKcommit(TX);
        results[3] = ZKcommit(TX);
        results[4] = ZKrollback(TX);
        printf("%d %d %d %d %d\n", results[0], results[1], results[2], results[3], results[4]);
        ZKexit(0);
    }
    if (ZKbegin(TX) != 0) return 4;
    insertKeys(argc - 3, argv + 3);
    if (strcmp(mode, "commit") == 0 && ZKcommit(TX) != 0) return 5;
    if (strcmp(mode, "rollback") == 0 && ZKrollback(TX) != 0) return 5;
    if (strcmp(mode, "exit") == 0) exit(0);
    if (strcmp(mode, "kill") == 0) {
        printf("ready\n");
        fflush(stdout);
        for (;;) pause();
    }
    printf("done\n");
    fflush(stdout);
    ZKexit(0);
    return 0;
}

#include <zkt.h>

/* A program without directives. */
#include <stdio.h>

static int counter;

int ZKin(int argc, char *argv[])
{
	counter = argc;
	return argv[0] != NULL;
}

void cvt_from_array(int file, char *ptrarray[])
	{
	}


unsigned char ZKTarray[256][12];
char *ptrarray[256];

char **cvt_to_array(int file)
	{
	return NULL;
	}

char **cvt_to_array_idx(int file)
	{
	return NULL;
	}

#undef ZKclearfbuf
void ZKclearfbuf(int file)
	{
	}


void ZKopenall(void)
	{
	}


int main(int argc, char *argv[])
	{
	FSinit();
	ZKinit();
	ZKopenall();
	ZKexit(ZKin(argc, argv));
	return 0;
	}

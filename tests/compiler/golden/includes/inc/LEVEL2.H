/* Level two. */
!screen ORDSCR data\orders
int main(void);
static int shared_count(void) { return 2; }

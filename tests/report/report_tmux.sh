#!/usr/bin/env bash
# The report viewer in a real terminal under tmux: zkreport shows the report over the
# whole screen, PgDn and a search move it, Esc puts the terminal back; then a program
# made by zkc offers the report from its own screen through ZKreport, gets its screen
# back after Esc, and is told of a report file that is not there.
#
# Usage: report_tmux.sh BIN-DIR TESTS-DIR
set -u
bin=$(realpath "${1:?usage: report_tmux.sh BIN-DIR TESTS-DIR}")
tests=$(realpath "${2:?usage: report_tmux.sh BIN-DIR TESTS-DIR}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux.sh"
tmux_setup report
stop_on_timeout=1

cd "$work" || exit 1
ZKT_DATABASE= "$tests/make_books" "$work" BOOKS 300 || exit 1
cat >LIST.RPT <<'RPT'
title All the books
from BOOKS by BYAUTHOR
columns AUTHOR TITLE YEAR PRICE
group AUTHOR
total count, sum PRICE
RPT
cat >REPAPP.ZKT <<'ZKT'
main()
{
    int rc;
    FSclrscr();
    ZKtitle("Reports of the library", 0);
    rc = ZKreport("LIST");
    rc = ZKreport("NOSUCH");
    return rc == ZK_ERROR ? 3 : 4;
}
ZKT
PATH="$bin:$PATH" zkc REPAPP.ZKT >build.log 2>&1 || { fail "zkc REPAPP.ZKT: $(cat build.log)"; exit 1; }

cursor_on() { [[ $(flag cursor_flag) == 1 ]]; }

session r 80 25 "$work" "PATH=$bin:/usr/bin:/bin" "ZKT_REPORT_DATE=2027-01-02"
keys "zkreport LIST; echo status=\$?" Enter
wait_for '^ All the books +lines 1-23 of [0-9]+$'
[[ $(flag alternate_on) == 1 ]] || fail "the viewer is not on the alternate screen"
[[ $(flag cursor_flag) == 0 ]] || fail "the cursor shows in the viewer"
[[ $(row 1) == 'All the books'*'2027-01-02' ]] || fail "first line: $(row 1)"
[[ $(row 3) == 'Author '*'Title '*'Year'*'Price' ]] || fail "headings: $(row 3)"
shows '^ Arrows PgUp PgDn Home End   / search   n again   Esc or q leave' || fail "help row: $(row 24)"

keys PageDown
wait_for 'lines 24-46 of'
keys /
wait_at 24 0 '/'
poll cursor_on || fail "no cursor while the search is typed"
text "book 170"
keys Enter
wait_for '^Carver 20 +Book 170 +'
[[ $(row 1) == 'Carver 20'*'Book 170 '* ]] || fail "search did not bring Book 170 to the top: $(row 1)"
keys n
wait_for 'Not found: book 170'
keys End
wait_for '^Total: count 300, sum Price '

keys Escape
wait_for '^status=0'
[[ $(flag alternate_on) == 0 ]] || fail "the terminal was not put back"
[[ $(flag cursor_flag) == 1 ]] || fail "the cursor was not shown again"
hides 'All the books' || fail "the report stayed on the screen"

# --- a program that shows the report from its own screen -----------------------
keys clear Enter
keys "./REPAPP; echo status=\$?" Enter
wait_for 'lines 1-23 of'
keys PageDown
wait_for 'lines 24-46 of'
keys q
wait_for 'Reports of the library'
hides 'lines 24-46' || fail "the viewer stayed"
wait_for "Can't open NOSUCH.RPT"
keys Enter
wait_for '^status=3'
[[ $(flag alternate_on) == 0 ]] || fail "the program left the terminal on the alternate screen"

[ $failures -eq 0 ] && echo "report viewer: all checks passed"
exit $((failures > 0))

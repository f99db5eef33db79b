#!/usr/bin/env bash
# End-to-end run, in a real terminal under tmux, of the maintenance program
# that zkmaint makes for LOANS, whose rules refer to MEMBERS and BOOKS and
# whose screen carries MEMBERS.NAME and BOOKS.TITLE: F4 in the book code
# lists the books, Enter fills the code and the title shows; a member number
# without a member is told when the field is left and the cursor stays; Prev
# and Next show each loan with its member's name, none for a loan without a
# member. With a connection string the program runs on that PostgreSQL
# server (ZKT_DATABASE).
#
# Usage: refer_tmux.sh BIN-DIR MAKE-PROGRAM [CONNINFO-FILE]
set -u
usage="usage: refer_tmux.sh BIN-DIR MAKE-PROGRAM [CONNINFO-FILE]"
bin=$(realpath "${1:?$usage}")
make_program=$(realpath "${2:?$usage}")
conninfo=""
[ -n "${3:-}" ] && conninfo=$(cat "$3")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux.sh"
tmux_setup refer
stop_on_timeout=1

cat >"$work/recipe" <<'RECIPE'
design LOANS
field LOANNO|Loan|u|2
field MEMBER|Member|u|2
field BOOKCODE|Book|s|4
index BYLOAN 1
design MEMBERS
field NO|Member no|u|2
field NAME|Name|s|20
index BYNO 1
design BOOKS
field CODE|Code|s|4
field TITLE|Title|s|20
index BYCODE 1
screen LOANS
place LOANNO,,3,20,,0,,0,[],0
place MEMBER,,4,20,,0,,0,[],0
place NAME,,4,40,,0,,0,[],1
place BOOKCODE,,5,20,u,0,,0,[],0
place TITLE,,5,40,,0,,0,[],2
list LOANS
list MEMBERS
list BOOKS
RECIPE
"$make_program" "$work/recipe" "$work" || { fail "make_program"; exit 1; }
cd "$work" || exit 1
printf 'unique BYLOAN\nrefer MEMBER MEMBERS BYNO show NAME\nrefer BOOKCODE BOOKS BYCODE show TITLE\n' \
    >LOANS.ZKR
printf 'unique BYNO\n' >MEMBERS.ZKR
printf 'unique BYCODE\n' >BOOKS.ZKR
if [ -n "$conninfo" ]; then
    export ZKT_DATABASE=$conninfo
    psql "$conninfo" -qX -c 'DROP TABLE IF EXISTS "LOANS", "MEMBERS", "BOOKS"' >/dev/null 2>&1
fi
printf 'NO,NAME\r\n1,ADA LOVELACE\r\n2,BOB SHAW\r\n' >members.csv
printf 'CODE,TITLE\r\nALGO,ALGORITHMS\r\nCALC,CALCULUS\r\n' >books.csv
for f in MEMBERS:members.csv BOOKS:books.csv; do
    "$bin/zkdata" import "${f%%:*}" "${f#*:}" >import.log 2>&1 ||
        { fail "import ${f%%:*}: $(cat import.log)"; exit 1; }
done
PATH="$bin:$PATH" zkmaint LOANS >build.log 2>&1 || { fail "zkmaint LOANS: $(cat build.log)"; exit 1; }

session r 80 25 "$work" "PATH=$bin:/usr/bin:/bin" "ZKT_DATABASE='$conninfo'"
keys "cd $work && zkr LOANS; echo status=\$?" Enter
wait_for 'Insert  Amend  Delete  Find  Next  Prev  Exit'

# --- loan 1: member 1, the book chosen from the list ---------------------------
keys i
wait_for 'Loan \[0 '
keys 1 Enter 1 Enter
wait_for 'Name \[ADA LOVELACE'
wait_for 'F4: choose from a list'
keys F4
wait_for ' BYCODE '
[[ $(row 3) == *'Code Title'* ]] || fail "the books' header: $(row 3)"
[[ $(row 4) == *'ALGO ALGORITHMS'* && $(row 5) == *'CALC CALCULUS'* ]] ||
    fail "the books listed: $(row 4) / $(row 5)"
keys Down Enter
wait_gone ' BYCODE '
wait_for 'Title \[CALCULUS'
wait_for 'Book \[CALC\]'

# --- loan 2: member 9 is told and kept, then member 2 --------------------------
keys i
wait_for 'Loan \[0 '
wait_for 'Title \[ +\]'
keys 2 Enter 9 Enter
wait_for 'no MEMBERS record with this key - F4 chooses from a list'
[[ $(flag cursor_y) == 4 ]] || fail "the cursor left the member's field: row $(flag cursor_y)"
keys 2 Enter
wait_for 'Name \[BOB SHAW'
text ALGO
keys Enter
wait_for 'Title \[ALGORITHMS'

# --- loan 3: no member, no book ---------------------------------------------------
keys i
wait_for 'Loan \[0 '
keys 3 Enter Enter Enter
wait_for 'Loan \[    3\]'

# --- Prev and Next: each loan with its member's name ----------------------------
keys p
wait_for 'Loan \[    2\]'
wait_for 'Name \[BOB SHAW'
keys p
wait_for 'Loan \[    1\]'
wait_for 'Name \[ADA LOVELACE'
wait_for 'Title \[CALCULUS'
keys n
wait_for 'Loan \[    2\]'
wait_for 'Name \[BOB SHAW'
keys n
wait_for 'Loan \[    3\]'
wait_for 'Name \[ +\]'
wait_for 'Title \[ +\]'

keys e
wait_for '^status=0'
summary

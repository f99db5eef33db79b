#!/usr/bin/env bash
# End-to-end run, in a real terminal under tmux, of the maintenance program that
# zkmaint makes for a LOANS screen that also carries MEMBERS.NAME and a
# temporary field (in the form the painter saves them), with rules beside the
# designs: the program starts with both data files, shows every field, inserts
# a loan of a member on file, whose name then shows, and ends; the loan is
# checked with the sqlite3 shell.
#
# Usage: two_files_tmux.sh BIN-DIR
set -u
bin=$(realpath "${1:?usage: two_files_tmux.sh BIN-DIR}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux.sh"
tmux_setup twofiles
stop_on_timeout=1

# Design files: name, then fields (name, title, type, size) and indexes
# (name, 1-based field numbers).
python3 - "$work" <<'PY'
import os, struct, sys

def design(path, fields, indexes):
    out = struct.pack("<hh", len(fields), len(indexes))
    for name, title, kind, size in fields:
        out += name.encode().ljust(25, b"\0") + title.encode().ljust(25, b"\0")
        out += kind.encode() + struct.pack("<h", size) + b"\0" + struct.pack("<h", 0) + b"\0" * 6
    for name, numbers in indexes:
        out += name.encode().ljust(23, b"\0") + struct.pack("<10h", *(numbers + [0] * 10)[:10])
    open(os.path.join(sys.argv[1], path), "wb").write(out)

design("MEMBERS.ZKD", [("NO", "Member", "u", 4), ("NAME", "Name", "s", 30)], [("BYNO", [1])])
design("LOANS.ZKD", [("LOANNO", "Loan", "u", 4), ("MEMBER", "Member", "u", 4),
                     ("DUE", "Due", "d", 4)], [("BYLOAN", [1])])
design("LOANS.ZKV", [("NOTE", "Note", "s", 10)], [])
PY
printf 'LOANNO,,3,20,,0,,0,[],0\r\nMEMBER,,4,20,,0,,0,[],0\r\nNAME,,4,40,,0,,0,[],1\r\nDUE,,5,20,,0,,0,[],0\r\nNOTE,,7,20,,0,,0,[],255\r\n\r\nLOANS\r\nMEMBERS\r\n' \
    >"$work/LOANS.SCR"
printf 'unique BYLOAN\nrefer MEMBER MEMBERS BYNO show NAME\n' >"$work/LOANS.ZKR"
printf 'unique BYNO\n' >"$work/MEMBERS.ZKR"

cd "$work" || exit 1
PATH="$bin:$PATH" zkmaint LOANS >build.log 2>&1 || { fail "zkmaint LOANS: $(cat build.log)"; exit 1; }
[ -x LOANS ] || { fail "no program LOANS"; exit 1; }
printf 'NO,NAME\r\n7,Ann Lee\r\n' >members.csv
"$bin/zkdata" import MEMBERS members.csv >import.log 2>&1 || { fail "import: $(cat import.log)"; exit 1; }

session m 80 25 "$work" "PATH=$bin:/usr/bin:/bin"
keys "cd $work && zkr LOANS; echo status=\$?" Enter
wait_for 'Insert  Amend  Delete  Find  Next  Prev  Exit'
[[ $(row 0) == *'LOANS File Maintenance'* ]] || fail "title: $(row 0)"
[[ $(row 3) == '              Loan ['* ]] || fail "loan field: $(row 3)"
[[ $(row 4) == '            Member ['*']'*'Name ['*']' ]] || fail "member and name: $(row 4)"
[[ $(row 7) == '              Note ['* ]] || fail "temporary field: $(row 7)"

keys i
wait_for 'Loan \[0 '
keys 12 Enter 7 Enter
wait_for 'Name \[Ann Lee'
keys 2027-01-31 Enter
loan() { [[ $(sqlite3 LOANS.DB 'SELECT "LOANNO","MEMBER","DUE" FROM "LOANS"' 2>/dev/null) == '12|7|20270131' ]]; }
poll loan || fail "loan not written: $(sqlite3 LOANS.DB 'SELECT * FROM "LOANS"' 2>&1)"
keys e
wait_for '^status='
screen | grep -q '^status=0$' || fail "program status: $(screen | grep '^status=')"
[ -e MEMBERS.DB ] || fail "MEMBERS was not opened with the program"

summary

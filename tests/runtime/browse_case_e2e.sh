#!/usr/bin/env bash
# End-to-end run of the list window in the maintenance program of a design
# whose names keep their case as typed, in a real terminal under tmux: Tab to
# the names tells the index in the bottom border, a small g finds Grace
# Hopper, and of two records with one number the second one chosen is the
# one found and deleted. With a connection string the program runs on that
# PostgreSQL server (ZKT_DATABASE).
#
# Usage: browse_case_e2e.sh BIN-DIR MAKE-PROGRAM [CONNINFO-FILE]
set -u
usage="usage: browse_case_e2e.sh BIN-DIR MAKE-PROGRAM [CONNINFO-FILE]"
bin=$(realpath "${1:?$usage}")
make_program=$(realpath "${2:?$usage}")
conninfo=""
[ -n "${3:-}" ] && conninfo=$(cat "$3")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux.sh"
tmux_setup browsecase
stop_on_timeout=1

cat >"$work/recipe" <<'RECIPE'
design PEOPLE
field NO|Number|u|2
field NAME|Name|s|20
index BYNO 1
index BYNAME 2 1
screen PEOPLE
place NO,,3,20,,0,,0,[],0
place NAME,,4,20,,0,,0,[],0
list PEOPLE
RECIPE
"$make_program" "$work/recipe" "$work" || { fail "make_program"; exit 1; }
cd "$work" || exit 1
if [ -n "$conninfo" ]; then
    export ZKT_DATABASE=$conninfo
    psql "$conninfo" -qX -c 'DROP TABLE IF EXISTS "PEOPLE"' >/dev/null 2>&1
fi
PATH="$bin:$PATH" zkmaint PEOPLE >build.log 2>&1 || { fail "zkmaint PEOPLE: $(cat build.log)"; exit 1; }

session p 80 25 "$work" "PATH=$bin:/usr/bin:/bin" "ZKT_DATABASE='$conninfo'"
keys "cd $work && zkr PEOPLE; echo status=\$?" Enter
wait_for 'Insert  Amend  Delete  Find  Next  Prev  Exit'

# --- three records, two of them with the number 2 -----------------------------
for record in "1 Grace Hopper" "2 Ada Lovelace" "2 Alan Turing"; do
    keys i
    wait_for 'Number \[0    \]'
    keys "${record%% *}" Enter
    text "${record#* }"
    keys PageDown
    wait_for "Name \\[${record#* } "
done

# --- Tab to the names, a small g: Grace Hopper --------------------------------
keys f
wait_for 'Number \[0    \]'
keys F4
wait_for ' BYNO '
[[ $(row 22) != *'Tab:'* ]] || fail "no Tab told before one: $(row 22)"
keys Tab
wait_for ' BYNAME '
wait_for '─ Tab: by BYNAME ─┘'
[[ $(row 4) == *'Ada Lovelace'* ]] || fail "names in order: $(row 4)"
keys g
wait_for '─ g ─'
poll styles_hold 6 'Grace Hopper' '34 46' || styles 6 'Grace Hopper' '34 46'
keys Enter
wait_gone 'BYNAME'
wait_for 'Number \[    1\]'
wait_for 'Name \[Grace Hopper'

# --- the second of the two records numbered 2 is the one found, then deleted --
keys f
wait_for 'Number \[0    \]'
keys F4
wait_for ' BYNO '
[[ $(row 5) == *'2 Ada Lovelace'* && $(row 6) == *'2 Alan Turing'* ]] ||
    fail "both records of 2 listed: $(row 5) / $(row 6)"
keys Down Down
# The highlight moves once the keys are read: wait for it.
poll styles_hold 6 '2 Alan Turing' '34 46' || styles 6 '2 Alan Turing' '34 46'
keys Enter
wait_gone 'BYNO'
wait_for 'Name \[Alan Turing'
keys d
wait_for 'Delete this record \(Yes/No\)\?'
keys y
wait_for 'Name \[ +\]'
keys f
wait_for 'Number \[0    \]'
keys F4
wait_for ' BYNO '
[[ $(row 5) == *'2 Ada Lovelace'* ]] || fail "Ada Lovelace is left: $(row 5)"
[[ $(screen) != *'Alan Turing'* ]] || fail "Alan Turing is deleted"
keys Escape Escape
wait_gone 'BYNO'

keys e
wait_for '^status=0'
summary

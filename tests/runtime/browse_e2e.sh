#!/usr/bin/env bash
# End-to-end run of the list window in the maintenance program that zkmaint
# makes, in a real terminal under tmux: Find, F4 on the number field, Tab to
# the name index, the beginning of a name typed, Enter, and the record is
# shown; Esc in the list keeps the field as it was. With a connection string
# the program runs on that PostgreSQL server (ZKT_DATABASE).
#
# Usage: browse_e2e.sh BIN-DIR EXAMPLE-DIR [CONNINFO-FILE]
set -u
bin=$(realpath "${1:?usage: browse_e2e.sh BIN-DIR EXAMPLE-DIR [CONNINFO-FILE]}")
examples=$(realpath "${2:?usage: browse_e2e.sh BIN-DIR EXAMPLE-DIR [CONNINFO-FILE]}")
conninfo=""
[ -n "${3:-}" ] && conninfo=$(cat "$3")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux.sh"
tmux_setup browse
stop_on_timeout=1

cp "$examples/CUST.ZKD" "$examples/CUST.SCR" "$work/"
cd "$work" || exit 1
if [ -n "$conninfo" ]; then
    export ZKT_DATABASE=$conninfo
    psql "$conninfo" -qX -c 'DROP TABLE IF EXISTS "CUST"' >/dev/null 2>&1
fi
PATH="$bin:$PATH" zkmaint CUST >build.log 2>&1 || { fail "zkmaint CUST: $(cat build.log)"; exit 1; }

session b 80 25 "$work" "PATH=$bin:/usr/bin:/bin" "ZKT_DATABASE='$conninfo'"
keys "cd $work && zkr CUST; echo status=\$?" Enter
wait_for 'Insert  Amend  Delete  Find  Next  Prev  Exit'

# --- three records: number and name, PgDn writes each -------------------------
for record in "101 smith" "55 jones" "77 brown"; do
    keys i
    wait_for 'Customer no \[0    \]'
    name=${record#* }
    keys "${record% *}" Enter "$name" PageDown
    wait_for "Customer name \\[${name^^} "
done

# --- Find: the hint, F4, Tab to the names, "sm" typed, Enter ------------------
keys f
wait_for 'Customer no \[0    \]'
wait_for '^F4: choose from a list'
keys F4
wait_for ' BYNO '
[[ $(row 3) == *'Customer no Customer name'* ]] || fail "list header: $(row 3)"
[[ $(row 4) == *'   55 JONES'* ]] || fail "first record: $(row 4)"
styles 4 '   55 JONES' '34 46'
keys Tab
wait_for ' BYNAME '
[[ $(row 4) == *'BROWN  '*' 77'* ]] || fail "names in order: $(row 4)"
keys s m
wait_for '─ SM ─'
styles 6 'SMITH' '34 46'
keys Enter
wait_gone 'BYNAME'
wait_for 'Customer no \[  101\]'
[[ $(row 22) == *'Insert  Amend  Delete  Find'* ]] || fail "menu row restored: $(row 22)"
wait_for 'Customer name \[SMITH'
[[ $(screen) != *'no record with this key'* ]] || fail "Find did not find the record"

# --- Esc in the list: the field keeps its value, Find finds it ----------------
keys f
wait_for 'Customer no \[0    \]'
keys 77 F4
wait_for ' BYNO '
# The typed number's record is highlighted; the one before fills the window.
[[ $(row 5) == *'   77 BROWN'* ]] || fail "opened at the typed number: $(row 5)"
styles 5 '   77 BROWN' '34 46'
keys Down Escape
wait_gone 'BYNO'
wait_for 'Customer no \[77   \]'
keys Enter
wait_for 'Customer name \[BROWN'

keys e
wait_for '^status=0'
summary

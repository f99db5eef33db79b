#!/usr/bin/env bash
# End-to-end run of the maintenance program that zkmaint makes for a design with
# every field type, in a real terminal under tmux: inserts typed with hot keys,
# Enter and PgDn, Esc in the middle of an insert, Next and Prev, Find (equal,
# the next one, none), Amend, a
# value out of range, a value typed again after a refusal, dates typed in
# their other forms, an amend of a record another program changed, Delete
# answered no and yes, Exit, the records after a restart, and a report program
# that prints to the terminal without taking it over. The table is
# checked with the sqlite3 shell, or with psql when a connection string is given
# (then ZKT_DATABASE points the program at that server).
#
# Usage: maint_e2e.sh BIN-DIR EXAMPLE-DIR [CONNINFO-FILE]
set -u
bin=$(realpath "${1:?usage: maint_e2e.sh BIN-DIR EXAMPLE-DIR [CONNINFO-FILE]}")
examples=$(realpath "${2:?usage: maint_e2e.sh BIN-DIR EXAMPLE-DIR [CONNINFO-FILE]}")
conninfo=""
[ -n "${3:-}" ] && conninfo=$(cat "$3")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux.sh"
tmux_setup maint
stop_on_timeout=1

# The table's rows, one a line, fields separated by |.
sql() {
    if [ -n "$conninfo" ]; then
        psql "$conninfo" -AtqX -c "$1"
    else
        sqlite3 "$work/CUST.DB" "$1"
    fi
}
fields='"CUSTNO","NAME","BALANCE","JOINED","AGE","CODE","RATING","VISITS","POINTS"'
table() { sql "SELECT $fields FROM \"CUST\" ORDER BY \"CUSTNO\""; }

# Waits until the table holds exactly the expected rows.
holds() { [[ $(table 2>/dev/null) == "$1" ]]; }
wait_table() { poll holds "$1" || timed_out "table: expected '$1', found '$(table 2>&1)'"; }

smith='101|SMITH|1250|20240229|42|AB|-3|7|99'
jones='55|JONES|0|0|0||0|0|0'

# --- the program --------------------------------------------------------------
cp "$examples/CUST.ZKD" "$examples/CUST.SCR" "$work/"
cd "$work" || exit 1
if [ -n "$conninfo" ]; then
    export ZKT_DATABASE=$conninfo
    sql 'DROP TABLE IF EXISTS "CUST"' 2>/dev/null
fi
PATH="$bin:$PATH" zkmaint CUST >build.log 2>&1 || { fail "zkmaint CUST: $(cat build.log)"; exit 1; }
[ -x CUST ] || { fail "no program CUST"; exit 1; }

if [ -z "$conninfo" ]; then
    ZKT_DATABASE=mysql://elsewhere ./CUST >out 2>err </dev/null
    status=$?
    [[ $status == 1 && $(cat err) == *ZKT_DATABASE* && ! -s out ]] ||
        fail "unknown database: status $status, $(cat err)"
    [ -e CUST.DB ] && fail "CUST.DB made for an unknown database"
fi

session m 80 25 "$work" "PATH=$bin:/usr/bin:/bin" "ZKT_DATABASE='$conninfo'"
keys "cd $work && zkr CUST; echo status=\$?" Enter
wait_for 'Insert  Amend  Delete  Find  Next  Prev  Exit'
[[ $(row 0) == *'CUST File Maintenance'* ]] || fail "title: $(row 0)"
[[ $(row 3) == '       Customer no [     ]'* ]] || fail "screen: $(row 3)"

# --- Next and Prev on the empty data file say so, either way -----------------
keys n
wait_for 'the data file has no records'
keys Right Left
wait_gone 'the data file has no records'
keys p
wait_for 'the data file has no records'
[[ $(screen) != *'of the data file'* ]] || fail "an end of the empty data file named: $(screen)"

# --- Insert: every field typed, Enter between them ----------------------------
keys i
wait_for 'Customer no \[0    \]'
keys 101 Enter smith Enter 12.5 Enter 2024-02-29 Enter 42 Enter ab Enter -3 Enter 7 Tab 99 Enter
wait_table "$smith"
wait_for '^inserted'
[[ $(row 7) == *'Balance [      12.50]'* ]] || fail "decimal places shown: $(row 7)"
[[ $(row 9) == *'Joined [2024-02-29]'* ]] || fail "date shown: $(row 9)"

# --- Insert: two fields, then PgDn writes the record --------------------------
keys i
wait_for 'Customer no \[0    \]'
keys 55 Enter jones PageDown
wait_table "$jones"$'\n'"$smith"

# --- Esc in the middle of an insert writes nothing ----------------------------
keys i
wait_for 'Customer no \[0    \]'
keys 77 Enter x
wait_for 'Customer name \[X '
keys Escape
wait_for 'Customer name \[ {30}\]'
# The whole record shows cleared again, the number typed before included.
wait_for 'Customer no \[    0\]'

# --- Next and Prev, in key order; Next at the end shows the last again, and
# says so -----------------------------------------------------------------------
keys n
wait_for 'Customer name \[JONES'
keys n
wait_for 'Customer name \[SMITH'
# Keys are read in order: no wait is needed where the screen does not change.
keys n p
wait_for 'Customer name \[JONES'
keys p n
wait_for 'Customer name \[SMITH'
wait_table "$jones"$'\n'"$smith"
# At either end the message row says so, until the next key.
keys n
wait_for 'end of the data file'
[[ $(screen) == *'Customer name [SMITH'* ]] || fail "last record not shown at the end: $(screen)"
keys p
wait_for 'Customer name \[JONES'
wait_gone 'end of the data file'
keys p
wait_for 'start of the data file'
keys n
wait_for 'Customer name \[SMITH'
wait_gone 'start of the data file'

# --- Find by the first index: equal, then only the next one -------------------
keys p
wait_for 'Customer name \[JONES'
keys f
wait_for 'Customer no \[0    \]'
keys 101 Enter
wait_for 'Customer name \[SMITH'
keys p
wait_for 'Customer name \[JONES'
keys f
wait_for 'Customer no \[0    \]'
keys 60 Enter
wait_for 'no record with this key; the next one is shown - press a key'
# The note is seen with the record it is about.
[[ $(screen) == *'Customer name [SMITH'* ]] || fail "next record not shown with the note: $(screen)"
keys Space
wait_for 'Customer name \[SMITH'

# --- Find after the last key: said so, and the key does not stay as a record --
keys f
wait_for 'Customer no \[0    \]'
keys 999 Enter
wait_for 'no record with this key or a greater one - press a key'
[[ $(screen) != *999* ]] || fail "the key stays on the screen: $(screen)"
keys Space
wait_for 'Customer no \[    0\]'
keys p
wait_for 'Customer name \[SMITH'

# --- Amend: Up, Down, Tab and Shift-Tab between fields, a letter of the code
# page typed as UTF-8 and forced to upper case, then PgDn ----------------------
keys a
wait_for 'Customer no \[101  \]'
keys Enter smythe Up
wait_for 'Customer no \[101  \]'
keys Enter 'müller' Down Up BTab Tab Tab PageDown
wait_table "$jones"$'\n'"${smith/SMITH/MÜLLER}"
keys a
wait_for 'Customer no \[101  \]'
keys Enter smythe PageDown
wait_table "$jones"$'\n'"${smith/SMITH/SMYTHE}"

# --- A value out of range is refused with a message, the cursor stays ---------
keys a
wait_for 'Customer no \[101  \]'
keys Enter Enter Enter Enter 300 Enter
wait_for 'Age: 300 is out of range \(0 to 255\)'
[[ $(flag cursor_y) == 11 ]] || fail "cursor left the Age field"
keys Escape
wait_for 'Age \[ 42\]'
[[ $(row 24) =~ ^\ *$ ]] || fail "message row left up: $(row 24)"
wait_table "$jones"$'\n'"${smith/SMITH/SMYTHE}"

# --- After a refused value the next character typed replaces it: what is
# stored is what was typed last ------------------------------------------------
keys a
wait_for 'Customer no \[101  \]'
keys Enter Enter Enter Enter 300 Enter
wait_for 'Age: 300 is out of range \(0 to 255\)'
keys 30 Enter Enter -129 Enter
wait_for 'Rating: -129 is out of range \(-128 to 127\)'
keys 127 PageDown
wait_table "$jones"$'\n'"101|SMYTHE|1250|20240229|30|AB|127|7|99"
keys a
wait_for 'Customer no \[101  \]'
keys Enter Enter Enter Enter 42 Enter Enter -3 PageDown
wait_table "$jones"$'\n'"${smith/SMITH/SMYTHE}"

# --- A date field shows its form while edited, takes / and one-digit parts ----
keys a
wait_for 'Customer no \[101  \]'
keys Enter Enter Enter
wait_for 'Joined: a date as YYYY-MM-DD or YYYY/MM/DD'
keys 2024/3/1 PageDown
wait_table "$jones"$'\n'"101|SMYTHE|1250|20240301|42|AB|-3|7|99"
wait_for 'Joined \[2024-03-01\]'
[[ $(row 24) =~ ^amended\ *$ ]] || fail "not the amend's note on the message row: $(row 24)"
# A date refused shows as it was typed.
keys a
wait_for 'Customer no \[101  \]'
keys Enter Enter Enter 31.12.2023 Enter
wait_for 'Joined: 31.12.2023 is not a date \(YYYY-MM-DD\)'
keys Escape
wait_for 'Joined \[2024-03-01\]'
keys a
wait_for 'Customer no \[101  \]'
keys Enter Enter Enter 2024-2-29 PageDown
wait_table "$jones"$'\n'"${smith/SMITH/SMYTHE}"

# --- Esc in Amend: the screen shows the stored record again -------------------
keys a
wait_for 'Customer no \[101  \]'
keys Enter typed Enter 77
wait_for 'Customer name \[TYPED '
wait_for 'Balance \[77 '
keys Escape
wait_for 'Customer name \[SMYTHE '
wait_for 'Balance \[      12.50\]'
wait_table "$jones"$'\n'"${smith/SMITH/SMYTHE}"

# --- A full field refuses a further character with a beep and a note ----------
keys a
wait_for 'Customer no \[101  \]'
keys Enter Enter Enter Enter 1234
wait_for 'Age holds at most 3 characters'
wait_for 'Age \[123\]'
[[ $(flag cursor_x) == 22 ]] || fail "the cursor left the last cell: $(flag cursor_x)"
keys PageDown
wait_gone 'Age holds at most'
wait_table "$jones"$'\n'"101|SMYTHE|1250|20240229|123|AB|-3|7|99"
keys a
wait_for 'Customer no \[101  \]'
keys Enter Enter Enter Enter 42 PageDown
wait_table "$jones"$'\n'"${smith/SMITH/SMYTHE}"

# --- An amend of a record another program changed is refused ------------------
keys a
wait_for 'Customer no \[101  \]'
# On a server a program writes through the library, which counts the row's
# version up; the shell does the same by hand there.
bump=""
[ -n "$conninfo" ] && bump=', "_zkt_version" = "_zkt_version" + 1'
sql "UPDATE \"CUST\" SET \"NAME\" = 'OTHER'$bump WHERE \"CUSTNO\" = 101"
keys Enter mine PageDown
wait_for 'changed by another user since it was read'
[[ $(screen) == *'Customer name [MINE '* ]] || fail "the refused name not shown: $(screen)"
keys Space
wait_for 'Insert  Amend'
# What is stored now is what shows.
wait_for 'Customer name \[OTHER '
other=${smith/SMITH/OTHER}
wait_table "$jones"$'\n'"$other"

# --- Delete: answered no, then yes --------------------------------------------
keys p
wait_for 'Customer name \[JONES'
keys d
wait_for 'Delete this record \(Yes/No\)\?'
keys n
wait_for 'Customer no \[    0\]'
wait_table "$jones"$'\n'"$other"
keys p
wait_for 'Customer name \[JONES'
keys d
wait_for 'Delete this record \(Yes/No\)\?'
keys y
wait_table "$other"
wait_for '^deleted'

# --- Exit, and the records after a restart ------------------------------------
keys e
wait_for '^status=0'
keys clear Enter
keys "zkr CUST; echo status=\$?" Enter
wait_for 'Insert  Amend'
keys n
wait_for 'Customer name \[OTHER'
keys Escape
wait_for '^status=0'
wait_table "$other"

# --- A program that only prints writes to the terminal like any C program -----
cp "$here/../../examples/cust/CUSTAPP.ZKT" "$here/../../examples/cust/report.zki" .
PATH="$bin:$PATH" zkc CUSTAPP >>build.log 2>&1 || fail "zkc CUSTAPP: $(cat build.log)"
keys clear Enter
wait_gone '^status='
keys "zkr CUSTAPP -r; echo status=\$?" Enter
wait_for '^status='
out=$(screen)
grep -qE '^  101  OTHER +1250$' <<<"$out" || fail "report line: $out"
grep -qE '^1 customers$' <<<"$out" || fail "report count: $out"
grep -q '^status=0' <<<"$out" || fail "report status: $out"

summary

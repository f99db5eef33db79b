#!/usr/bin/env bash
# End-to-end sessions of tabledef in a real 80 x 25 terminal under tmux: a
# design typed from nothing and saved, its listing, the exit prompt, the DATA
# ERROR box, the help pop-up, the screen's frames and colours, Tab and
# Shift-Tab between cells with the keys on the message row, a missing design
# after another one, the rules saved with the design, a save that fails, a
# listing to the terminal, a UTF-8 name, a stop from outside and fg, and Ctrl-C.
set -u
tabledef=$(realpath "${1:?usage: tabledef_e2e.sh path/to/tabledef}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux.sh"
tmux_setup tabledef

# A lone Esc is told from Alt by a pause: after it, wait until the editor has
# taken it, which shows as the cursor hidden (the menu, or a message box).
cursor_hidden() { [[ $(flag cursor_flag) == 0 ]]; }
escape() {
    keys Escape
    poll cursor_hidden || fail "Esc was not taken"
}

# Runs tabledef with the arguments in the session and waits for its editor.
edit() {
    keys "clear; $tabledef $*; echo status=\$?" Enter
    wait_for 'File: ' || { echo "the editor did not open; giving up"; exit 1; }
}

mkdir "$work/d"
session s 80 25 "$work/d" "LSAN_OPTIONS=suppressions=$here/../fs/lsan.supp:print_suppressions=0"

# --- the screen of a new design ----------------------------------------------
edit CUST
[[ $(row 0) == ' TABLEDEF Data Fields     Index Fields     Save File     Exit   File: CUST' ]] ||
    fail "title bar: $(row 0)"
[[ $(row 1) == '     Field Name                Screen Title              T  Siz  S  Ln  Allow' ]] ||
    fail "field header: $(row 1)"
[[ $(row 2) == '1   [                        ][                        ][ ][   ][ ][  ][     ]' ]] ||
    fail "field row 1: $(row 2)"
[[ $(row 17) == '16  ['*'][     ]' ]] || fail "field row 16: $(row 17)"
[[ $(row 18) == '     Index Name              Field Number List' ]] || fail "index header: $(row 18)"
[[ $(row 23) == '5   [                      ][   ][   ][   ][   ][   ][   ][   ][   ][   ][   ]' ]] ||
    fail "index row 5: $(row 23)"
[[ -z $(row 24) ]] || fail "row 24 not empty: $(row 24)"
styles 0 ' TABLEDEF ' '97 41' \
    0 'Data Fields' '34 46' \
    0 'ndex Fields' '93 44' \
    0 'Index' '97 44' \
    0 'xit' '97 44' \
    0 'File:' '97 40' \
    0 'CUST' '97 40' \
    1 'Screen Title' '93 40' \
    3 '2   ' '93 40' \
    3 '[' '34 40'

# --- fields of several types, typed with keys only ----------------------------
keys D
text CODE; keys Enter; text 'Customer code'; keys Enter; text u2; keys Enter Enter Enter Enter
text NAME; keys Enter; text 'Customer name'; keys Enter; text s30; keys Enter; text u20
keys Enter Enter
text WHEN; keys Enter; text Date; keys Enter; text D; keys Enter Enter Enter
text PRICE; keys Enter; text Price; keys Enter; text i4; keys Enter; text 2
wait_for '^4   \[PRICE +\]\[Price +\]\[i\]\[4  \]\[2\]\[  \]'
[[ $(row 4) == '3   [WHEN                    ][Date                    ][d][4  ][ ][  ][     ]' ]] ||
    fail "date row: $(row 4)"

# --- the help pop-up in the box-length cell -------------------------------------
keys F1
wait_for 'Press A Key'
[[ $(row 9) == *"│$(printf '%28s' '')Length$(printf '%28s' '')│"* ]] ||
    fail "help title: $(row 9)"
[[ $(row 11) == *'│ The actual length of the input box. Leave blank to accept    │'* ]] ||
    fail "help line: $(row 11)"
[[ $(row 7) == '6   [   ┌'*'┐     ]' ]] || fail "help frame: $(row 7)"
styles 15 'Press A Key' '97 41' \
    9 'Length' '93 40' \
    7 '┌' '37 44' \
    11 'The actual' '37 40'
keys x
wait_gone 'Press A Key'
keys Enter Enter
escape

# --- an index, then Save File and Exit without a prompt ------------------------
keys I
text BYNAME; keys Enter; text 2; keys Enter; text 1; keys Enter Enter
wait_for '^1   \[BYNAME +\]\[2  \]\[1  \]'
escape
keys S X
[[ $(finished) == status=0 ]] || fail "first session status"
screen | grep -q 'Save File Before' && fail "a prompt after Save File"
[[ $(row 0) == status=0 ]] || fail "screen not cleared at the end: $(row 0)"

(cd "$work/d" && "$tabledef" -l CUST) >"$work/listing" 2>&1
expected='CUST:

Fields:

1: CODE,Customer code,u2,,
2: NAME,Customer name,s30,u20,
3: WHEN,Date,d4,,
4: PRICE,Price,i4,2,

Indexes:

1: BYNAME - 2,1'
[[ $(cat "$work/listing") == "$expected" ]] || fail "listing: $(cat "$work/listing")"

# --- a listing to the terminal shows control bytes, never sends them -------------
python3 - "$work/d/CUST.ZKD" "$work/d/ESC.ZKD" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(data.replace(b"Customer code", b"\x1b[7mCust\x07\x82ode"))
PY
keys "clear; $tabledef -l ESC" Enter
wait_for '^1: CODE,'
[[ $(row 4) == '1: CODE,^[[7mCust^Géode,u2,,' ]] || fail "control bytes in the listing: $(row 4)"
colour_row 4 | grep -q $'\e\[7m' && fail "the listing switched the terminal to reverse video"
(cd "$work/d" && "$tabledef" -l ESC) | grep -qF $'Cust\a\x82ode' || fail "piped listing not byte for byte"

# --- the exit prompt answered with Yes writes the file -------------------------
edit ORDERS
keys D
text NUMBER; keys Enter Enter; text u4; keys Enter Enter Enter Enter
escape
keys X
wait_for 'Save File Before Exiting \(Yes/No\)\?'
[[ $(row 10) == *'┌─────────────────────────────────────────┐'* ]] || fail "prompt frame: $(row 10)"
keys y
[[ $(finished) == status=0 ]] || fail "prompt session status"
[[ $(cd "$work/d" && "$tabledef" -l ORDERS 2>&1 | sed -n 5p) == '1: NUMBER,,u4,,' ]] || fail "ORDERS not written"

# --- a duplicate field name brings the DATA ERROR box ---------------------------
edit DUP
keys D
text A; keys Enter Enter; text u1; keys Enter Enter Enter Enter
text A; keys Enter Enter; text u1; keys Enter Enter Enter Enter
escape
wait_for 'DATA ERROR'
[[ $(row 11) == *'Duplicate Field Name'* ]] || fail "error message: $(row 11)"
[[ $(row 12) == *'│     Lines 1 and 2        │'* ]] || fail "error lines: $(row 12)"
styles 9 '│' '30 41' \
    9 'DATA ERROR' '31 40 +blink' \
    11 'Duplicate Field Name' '96 40' \
    12 'Lines' '96 40' \
    14 'Press A Key' '35 40 +blink'
keys Space
wait_gone 'DATA ERROR'
keys Up M-d
wait_gone '^2   \[A '
escape
keys X
wait_for 'Save File Before'
keys n
[[ $(finished) == status=0 ]] || fail "duplicate session status"
[[ -e $work/d/DUP.ZKD ]] && fail "DUP written after No"

# --- Tab and Shift-Tab between the cells, the keys on the message row, Save File says so ---
cursor_at() { [[ $(flag cursor_y) == "$1" && $(flag cursor_x) == "$2" ]]; }
edit TABS
keys D
wait_for '^ F1 help  Tab Enter arrows  Alt-I Alt-D insert/delete  Alt-R refer  Esc menu$'
styles 24 'F1' '97 44' 24 'help' '93 44' 24 'Esc' '97 44'
text CODE; keys Tab
poll cursor_at 2 31 || fail "Tab did not reach the title: $(flag cursor_y),$(flag cursor_x)"
text Code; keys Tab; text u2; keys Tab
poll cursor_at 2 65 || fail "Tab did not reach the special cell"
keys BTab
poll cursor_at 2 60 || fail "Shift-Tab did not go back to the size"
keys Tab Tab Tab
poll cursor_at 2 72 || fail "Tab did not reach the allowed cell"
keys Tab
poll cursor_at 3 5 || fail "Tab on the last cell did not go to the next row"
keys BTab
poll cursor_at 2 5 || fail "Shift-Tab on a name did not go to the row above"
[[ $(row 2) == '1   [CODE                    ][Code                    ][u][2  ][ ][  ][     ]' ]] ||
    fail "the row typed with Tab: $(row 2)"
keys Down Down Down; text x; keys Tab Tab; text q
wait_for '^ Type: i, u, d or s'
styles 24 'Type:' '97 41'
keys s
wait_for '^ F1 help '
keys M-d
wait_gone '^2   \[x '
escape
[[ -z $(row 24) ]] || fail "the keys stay after the table: $(row 24)"
keys S
wait_for '^ Saved TABS.ZKD$'
styles 24 'Saved' '93 44'
keys X
[[ $(finished) == status=0 ]] || fail "Tab session status"
[[ $(cd "$work/d" && "$tabledef" -l TABS 2>&1 | sed -n 5p) == '1: CODE,Code,u2,,' ]] || fail "TABS not written"

# --- a missing design after an existing one starts empty -----------------------
edit CUST NEWONE
[[ $(row 2) == '1   [CODE '* ]] || fail "CUST not shown first: $(row 2)"
keys X
wait_for 'File: NEWONE'
[[ $(row 2) == '1   [                        ][                        ][ ][   ][ ][  ][     ]' ]] ||
    fail "the new design does not start empty: $(row 2)"
[[ $(row 19) == '1   [                      ]'* ]] || fail "index row of the new design: $(row 19)"
keys X
[[ $(finished) == status=0 ]] || fail "two-design session status"
[[ -e $work/d/NEWONE.ZKD ]] && fail "NEWONE written without a save"

# --- Save File saves the rules beside the design; a bad rules file stays as it is --
printf '# the shop\r\nunique   BYNAME  # one each\r\n' >"$work/d/cust.zkr"
edit CUST
keys S X
[[ $(finished) == status=0 ]] || fail "rules session status"
[[ $(cat "$work/d/cust.zkr") == $'# the shop\nunique BYNAME # one each' ]] ||
    fail "rules not saved with the design: $(cat "$work/d/cust.zkr")"
[[ $(ls "$work/d" | grep -ci '^cust.zkr') == 1 ]] || fail "a second rules file"
printf 'unique\n' >"$work/d/cust.zkr"
edit CUST
keys S X
[[ $(finished) == status=0 ]] || fail "bad rules session status"
screen | grep -q '^CUST.ZKR:1: a unique rule reads unique INDEX$' ||
    fail "the bad rules file is not told after the editing"
[[ $(cat "$work/d/cust.zkr") == unique ]] || fail "a bad rules file was rewritten"
rm "$work/d/cust.zkr"

# --- a save that fails shows a window, keeps the design modified, ends with 1 ----
mkdir "$work/d/FULL.ZKD"
edit FULL
keys D
text A; keys Enter Enter; text u1; keys Enter Enter Enter Enter
escape
keys S
wait_for 'SAVE FAILED'
[[ $(row 11) == *"Can't create file: FULL"* ]] || fail "save failure message: $(row 11)"
keys x
wait_gone 'SAVE FAILED'
keys X
wait_for 'Save File Before'
keys n
[[ $(finished) == status=1 ]] || fail "failed-save status: $(screen | grep status=)"
screen | grep -q "^Can't create file: FULL$" || fail "the message is not on the standard error stream"
[[ -d $work/d/FULL.ZKD ]] || fail "the directory in the design's place was touched"
# --- a name typed in UTF-8 shows as typed -------------------------------------
edit café
[[ $(row 0) == *'File: CAFé' ]] || fail "UTF-8 name in the title: $(row 0)"
keys X
[[ $(finished) == status=0 ]] || fail "UTF-8 name session status"

# --- a stop from outside gives the terminal back; fg takes it over again ---------
keys "clear; stty -g >$work/stty.before; sh -c 'echo \$\$ >$work/pid; exec $tabledef CUST'" Enter
wait_for 'File: CUST'
kill -TSTP "$(cat "$work/pid")"
wait_for 'Stopped'
[[ $(flag alternate_on) == 0 ]] || fail "alternate screen left on while stopped"
[[ $(flag cursor_flag) == 1 ]] || fail "cursor hidden while stopped"
keys "stty -g >$work/stty.stopped" Enter
poll test -s "$work/stty.stopped"
cmp -s "$work/stty.before" "$work/stty.stopped" || fail "terminal modes not the shell's while stopped"
keys "clear; fg" Enter
wait_for 'File: CUST'
[[ $(flag alternate_on) == 1 ]] || fail "alternate screen not back after fg"
[[ $(row 1) == '     Field Name                Screen Title              T  Siz  S  Ln  Allow' ]] ||
    fail "field header not redrawn after fg: $(row 1)"
[[ $(row 2) == '1   [CODE '* ]] || fail "field row not redrawn after fg: $(row 2)"
[[ $(row 23) == '5   ['*']' ]] || fail "index rows not redrawn after fg: $(row 23)"
keys D # taken at once, without Enter: raw mode again (echo goes with it)
text Q
wait_for '^1   \[Q(C?ODE) '
escape
keys X
wait_for 'Save File Before'
keys n
wait_gone 'File: CUST'
keys "s=\$?; clear; echo status=\$s" Enter
[[ $(finished) == status=0 ]] || fail "status after the stop: $(screen | grep status=)"
keys "stty -g >$work/stty.after" Enter
poll test -s "$work/stty.after"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes not restored at the end"

# --- Ctrl-C in a cell ends at once and saves nothing ----------------------------
cp "$work/d/CUST.ZKD" "$work/cust.before"
edit CUST
keys D
text ZZZ
keys C-c
[[ $(finished) == status=130 ]] || fail "Ctrl-C status: $(screen | grep status=)"
[[ $(flag alternate_on) == 0 ]] || fail "alternate screen left on after Ctrl-C"
[[ $(flag cursor_flag) == 1 ]] || fail "cursor hidden after Ctrl-C"
cmp -s "$work/d/CUST.ZKD" "$work/cust.before" || fail "CUST changed by Ctrl-C"

summary

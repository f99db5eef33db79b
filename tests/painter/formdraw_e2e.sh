#!/usr/bin/env bash
# End-to-end sessions of formdraw in a real 80 x 25 terminal under tmux:
# Generate from a design, a field moved with the arrow keys and one with raw
# SGR mouse reports, the Field Configuration dialog, Temp Fields with Save
# File, the exit question; the screen file compared byte for byte and
# compiled by zkcomp; the terminal given back after the end, after a missing
# data file, after SIGTERM and after Ctrl-C in Temp Fields, with mouse
# reporting off; a screen built from single fields, one of them taken off
# again with Del, and Esc at the exit question back to the menu.
#
# Usage: formdraw_e2e.sh FORMDRAW ZKCOMP [generate|single]: the sessions from
# Generate to Ctrl-C, or those of the screen of single fields; both without
# the third word. The two halves share nothing but the designs, so that ctest
# can run them side by side.
set -u
usage="usage: formdraw_e2e.sh path/to/formdraw path/to/zkcomp [generate|single]"
formdraw=$(realpath "${1:?$usage}")
zkcomp=$(realpath "${2:?$usage}")
half=${3:-both}
case $half in generate | single | both) ;; *) echo "$usage" >&2; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux.sh"
tmux_setup formdraw
# The painter reads the keys in order; only an Esc needs the next key to wait
# until the Esc has been seen, or the two read as Alt and the key.

repeat() { local i; for ((i = 0; i < $2; i++)); do keys "$1"; done; }
# Sends an SGR mouse report as raw bytes: button code, column and row (from 0), M or m.
sgr() {
    local bytes hex
    bytes=$(printf '\033[<%d;%d;%d%s' "$1" $(($2 + 1)) $(($3 + 1)) "$4")
    hex=$(printf '%s' "$bytes" | od -An -tx1 | tr -s ' \n' ' ')
    tm send-keys -t "$pane" -H $hex
}
# Whether ROW (from 0) shows a cell on cyan: the painter cell, or a carried field.
highlighted() { colour_row "$1" | grep -q '\[46m'; }
unlit() { ! highlighted "$1"; }
cursor_hidden() { [[ $(flag cursor_flag) == 0 ]]; }
# After a run between "stty -g >before" and "stty -g >after": the terminal is
# given back whole (modes, screen, mouse reporting, cursor).
given_back() {
    poll test -s "$work/d/after"
    cmp -s "$work/d/before" "$work/d/after" || fail "terminal modes not restored after $1"
    [[ $(flag alternate_on) == 0 ]] || fail "alternate screen left on after $1"
    [[ $(flag mouse_any_flag) == 0 ]] || fail "mouse reporting left on after $1"
    [[ $(flag cursor_flag) == 1 ]] || fail "cursor left hidden after $1"
}

# A design PEOPLE: NAME (Name, s 20) and AGE (Age, u 1); a design ORDERS:
# NUMBER (Order, u 2); the temporary fields of screen SHOP: TOTAL (Total, u 2).
python3 - "$work/d" <<'PY'
import os, struct, sys
os.makedirs(sys.argv[1])
def field(name, title, kind, size):
    return (name.encode().ljust(25, b"\0") + title.encode().ljust(25, b"\0") + kind.encode()
            + struct.pack("<h", size) + b"\0" + struct.pack("<h", 0) + b"\0" * 6)
with open(os.path.join(sys.argv[1], "PEOPLE.ZKD"), "wb") as f:
    f.write(struct.pack("<hh", 2, 0) + field("NAME", "Name", "s", 20) + field("AGE", "Age", "u", 1))
with open(os.path.join(sys.argv[1], "ORDERS.ZKD"), "wb") as f:
    f.write(struct.pack("<hh", 1, 0) + field("NUMBER", "Order", "u", 2))
with open(os.path.join(sys.argv[1], "SHOP.ZKV"), "wb") as f:
    f.write(struct.pack("<hh", 1, 0) + field("TOTAL", "Total", "u", 2))
PY

session s 80 25 "$work/d" "LSAN_OPTIONS=suppressions=$here/../fs/lsan.supp:print_suppressions=0"

if [[ $half != single ]]; then
# --- the main menu and Generate --------------------------------------------------
keys "clear; $formdraw people; echo status=\$?" Enter
wait_for '^ FORMDRAW ' || { echo "the painter did not open; giving up"; exit 1; }
[[ $(row 0) == ' FORMDRAW Edit Screen   Temp Fields   Add Fields   Generate   Exit PEOPLE  .SCR' ]] ||
    fail "title bar: $(row 0)"
styles 0 ' FORMDRAW ' '97 41' \
    0 'Edit Screen' '34 46' \
    0 'emp Fields' '93 44' \
    0 'Temp' '97 44' \
    0 'PEOPLE' '97 40'
[[ $(flag mouse_sgr_flag) == 1 && $(flag mouse_any_flag) == 1 ]] || fail "mouse reporting off"
keys G
wait_for 'â”Œ|┌'
[[ $(row 8) == '      ┌─ Data file: ──'* ]] || fail "the name box's prompt: $(row 8)"
styles 8 'Data file:' '97 44'
text people
wait_for 'PEOPLE'
keys Enter
wait_at 2 0 ' Name [                    ] Age [   ]'
styles 2 'Name' '97 40'

# --- AGE moved with the arrow keys ------------------------------------------------
keys E Down
repeat Right 33
keys Enter
repeat Down 3
wait_at 5 29 'Age [   ]'
styles 5 'Age [   ]' '30 46'
[[ $(row 2) == ' Name [                    ]' ]] || fail "AGE left behind: $(row 2)"
keys Enter
wait_gone '^ Name .*Age'
styles 5 'Age' '97 40'

# --- NAME moved with the mouse: press, release, motion, press ---------------------
sgr 0 1 2 M
sgr 0 1 2 m
sgr 35 20 10 M
wait_at 10 14 'Name [                    ]'
styles 10 'Name' '30 46'
sgr 0 20 10 M
[[ -z $(row 2) ]] || fail "NAME left behind: $(row 2)"
poll styles_hold 10 'Name' '97 40'
styles 10 'Name' '97 40'

# --- the right button opens the dialog; released inside, it does not reopen ---------
sgr 0 20 10 M
sgr 0 20 10 m
wait_at 10 14 'Name [                    ]'
poll styles_hold 10 'Name' '30 46'
sgr 2 20 10 M
wait_for 'Field Configuration'
sgr 2 20 10 m
keys X
wait_gone 'Field Configuration'
styles 10 'Name' '30 46'
keys Enter
poll styles_hold 10 'Name' '97 40'
# The Enter was read after anything the release could have done.
screen | grep -q 'Field Configuration' && fail "the dialog opened again after the release"

# --- the dialog with F2, closed again ---------------------------------------------
keys Enter F2
wait_for 'Field Configuration'
[[ $(row 7) == *'Data File: PEOPLE '* ]] || fail "data file in the dialog: $(row 7)"
[[ $(row 9) == *'Screen Title: Name '* ]] || fail "title in the dialog: $(row 9)"
styles 5 'Field Configuration' '97 41' \
    8 'Field Name:' '97 44' \
    8 'NAME' '97 46'
keys X
wait_gone 'Field Configuration'
wait_at 10 14 'Name [                    ]'
keys Enter Escape
poll unlit 10 || fail "Edit Screen not left"

# --- Temp Fields with Save File ------------------------------------------------------
keys T
wait_for '^ TABLEDEF '
[[ $(row 0) == *'File: PEOPLE.ZKV' ]] || fail "editor title: $(row 0)"
keys D
text TOTAL; keys Enter Enter; text u2; keys Enter Enter Enter Enter Escape
poll cursor_hidden || fail "the field table not left"
keys S X
wait_for '^ FORMDRAW '
wait_at 10 14 'Name ['
[[ -s $work/d/PEOPLE.ZKV ]] || fail "PEOPLE.ZKV not written"

# --- leaving with Yes ------------------------------------------------------------------
keys X
wait_for 'Save File Before Exiting \(Yes/No\)\?'
keys y
[[ $(finished) == status=0 ]] || fail "session status"
printf 'NAME,,10,20,,0,,0,[],0\r\nAGE,,5,34,,0,,0,[],0\r\n\r\nPEOPLE\r\n' >"$work/expected.scr"
cmp "$work/d/PEOPLE.SCR" "$work/expected.scr" || fail "PEOPLE.SCR: $(od -c "$work/d/PEOPLE.SCR")"
[[ $(flag alternate_on) == 0 ]] || fail "alternate screen left on"
[[ $(flag mouse_any_flag) == 0 ]] || fail "mouse reporting left on"

# --- zkcomp compiles the painted screen ---------------------------------------------
printf '!file PEOPLE PEOPLE\n!screen PEOPLESCR PEOPLE\nint main(void)\n\t{\n\treturn 0;\n\t}\n' \
    >"$work/d/APP.ZKT"
(cd "$work/d" && "$zkcomp" APP >"$work/zkcomp.out" 2>&1) || fail "zkcomp: $(cat "$work/zkcomp.out")"
grep -qE '\{10, 20, 20, [0-9]+, 0, "\^", "Name", 0, 0, "\[\]"\}' "$work/d/APP.C" ||
    fail "NAME's display entry: $(grep -A4 'this_screen\[' "$work/d/APP.C")"
grep -qE '\{5, 34, 3, [0-9]+, 0, "\^", "Age", 0, 0, "\[\]"\}' "$work/d/APP.C" ||
    fail "AGE's display entry"

# --- a screen whose data file is missing, opened while the display is up -------------
printf 'X,,3,10,,0,,0,[],0\r\n\r\nGONE\r\n' >"$work/d/BROKEN.SCR"
printf 'x' >"$work/d/BAD.ZKD"
keys "clear; $formdraw PEOPLE BROKEN; echo status=\$?" Enter
wait_for '^ FORMDRAW '
keys G
wait_for '┌'
text bad
keys Enter
wait_for 'Cannot read BAD.ZKD'
keys Space
wait_gone '┌'
screen | grep -q 'Not a dbdesign' && fail "the reader's message drawn over the display"
keys X
wait_for 'Save File Before'
keys n
[[ $(finished) == status=1 ]] || fail "missing data file status"
screen | grep -A1 '^Not a dbdesign file: BAD.ZKD$' | grep -q '^Error locating file: GONE$' ||
    fail "messages: $(screen)"
[[ $(flag alternate_on) == 0 ]] || fail "alternate screen left on after the missing data file"
[[ $(flag mouse_any_flag) == 0 ]] || fail "mouse reporting left on after the missing data file"

# --- SIGTERM ------------------------------------------------------------------------------
keys "clear; stty -g >before; sh -c 'echo \$\$ >pid; exec $formdraw PEOPLE'; echo status=\$?; stty -g >after" Enter
wait_for '^ FORMDRAW '
keys E
poll highlighted 1 || fail "Edit Screen not entered"
[[ $(flag mouse_any_flag) == 1 ]] || fail "mouse reporting off while painting"
kill -TERM "$(cat "$work/d/pid")"
[[ $(finished) == status=143 ]] || fail "SIGTERM status"
given_back SIGTERM
cmp -s "$work/d/PEOPLE.SCR" "$work/expected.scr" || fail "PEOPLE.SCR changed by SIGTERM"

# --- Ctrl-C in the design editor of Temp Fields ends at once, nothing saved ---------
cp "$work/d/PEOPLE.ZKV" "$work/zkv.before"
rm -f "$work/d/before" "$work/d/after"
keys "clear; stty -g >before; $formdraw PEOPLE; echo status=\$?; stty -g >after" Enter
wait_for '^ FORMDRAW '
keys T
wait_for '^ TABLEDEF '
keys D
text NEW
wait_at 2 5 'NEWAL'
keys C-c
[[ $(finished) == status=130 ]] || fail "Ctrl-C status: $(screen | grep status=)"
given_back Ctrl-C
cmp -s "$work/d/PEOPLE.ZKV" "$work/zkv.before" || fail "PEOPLE.ZKV changed by Ctrl-C"
cmp -s "$work/d/PEOPLE.SCR" "$work/expected.scr" || fail "PEOPLE.SCR changed by Ctrl-C"

fi

if [[ $half != generate ]]; then
# --- a screen built from single fields, with keys and the mouse ----------------------
keys "clear; $formdraw shop; echo status=\$?" Enter
wait_for '^ FORMDRAW '
keys A
wait_for '┌'
text people
keys Enter
wait_for 'Enter places the field'
wait_at 5 8 'NAME                     Name                     s20   PEOPLE'
wait_at 6 8 'AGE                      Age                      u1    PEOPLE'
wait_at 7 8 'TOTAL                    Total                    u2    SCREEN'
styles 5 'NAME' '34 46' 6 'AGE' '37 44'
# NAME with the keys: placed at the painter cursor, carried two rows down, put down.
keys Enter
wait_at 1 0 'Name [                    ]'
styles 1 'Name' '30 46'
repeat Down 2
wait_at 3 0 'Name [                    ]'
keys Enter
wait_at 5 8 'AGE '
styles_hold 3 'Name' '30 46' && fail "NAME still highlighted after it was put down"
# AGE with the mouse: a click on its entry starts it on the row below NAME, the pointer
# carries it, a click puts it down.
sgr 0 40 5 M
sgr 0 40 5 m
wait_at 4 1 'Age [   ]'
sgr 35 30 8 M
wait_at 8 25 'Age [   ]'
styles 8 'Age' '30 46'
sgr 0 30 8 M
sgr 0 30 8 m
wait_at 5 8 'TOTAL '
keys Escape
wait_gone 'Enter places the field'
styles 8 'Age' '97 40'
# The second data file's field, then the temporary field, with the keys.
keys A
wait_for '┌'
repeat DC 6
text orders
keys Enter
wait_at 5 8 'NUMBER                   Order                    u2    ORDERS'
keys Enter
repeat Down 4
wait_at 13 23 'Order [     ]'
keys Enter
wait_at 5 8 'TOTAL '
keys Enter Down Down
wait_at 16 23 'Total [     ]'
keys Enter
wait_gone 'Enter places the field'
# A name that finds nothing says so.
keys A
wait_for '┌'
repeat DC 6
text suppler
keys Enter
wait_for 'Cannot find SUPPLER.ZKD'
keys Space
wait_gone 'Cannot find'
# Generate asks before it replaces the four fields; No keeps them.
keys G
wait_for '┌'
repeat DC 7
text people
keys Enter
wait_for 'Replace the 4 fields on the screen \(Yes/No\)\?'
keys n
wait_gone 'Replace the'
wait_at 3 0 'Name ['
# In Edit Screen the painter cell is the only pointer.
keys E Down Down
poll styles_hold 3 'Name' '30 46' || fail "the painter cell did not reach NAME"
cursor_hidden || fail "the terminal cursor is shown in Edit Screen"
keys Escape
poll unlit 3 || fail "Edit Screen not left"
keys X
wait_for 'Save File Before Exiting \(Yes/No\)\?'
keys y
[[ $(finished) == status=0 ]] || fail "single fields session status"
printf 'NAME,,3,6,,0,,0,[],0\r\nAGE,,8,30,,0,,0,[],0\r\nNUMBER,,13,30,,0,,0,[],1\r\nTOTAL,,16,30,,0,,0,[],255\r\n\r\nPEOPLE\r\nORDERS\r\n' \
    >"$work/shop.scr"
cmp "$work/d/SHOP.SCR" "$work/shop.scr" || fail "SHOP.SCR: $(od -c "$work/d/SHOP.SCR")"
printf '!file PEOPLE PEOPLE\n!file ORDERS ORDERS\n!screen SHOPSCR SHOP\nint main(void)\n\t{\n\treturn 0;\n\t}\n' \
    >"$work/d/SHOP.ZKT"
(cd "$work/d" && "$zkcomp" SHOP >"$work/zkcomp.out" 2>&1) || fail "zkcomp SHOP: $(cat "$work/zkcomp.out")"
grep -qE '\{13, 30, 5, [0-9]+, 0, "\^", "Order", 0, 0, "\[\]"\}' "$work/d/SHOP.C" ||
    fail "NUMBER's display entry: $(grep -A6 'this_screen\[' "$work/d/SHOP.C")"

# --- Del takes a field off the screen, its temporary-field design kept -------------
cp "$work/d/SHOP.ZKV" "$work/shop.zkv.before"
keys "clear; $formdraw shop; echo status=\$?" Enter
wait_for '^ FORMDRAW '
wait_at 16 23 'Total [     ]'
keys E
repeat Down 15
repeat Right 23
poll styles_hold 16 'T' '30 46' || fail "the painter cell did not reach TOTAL"
keys DC
wait_for 'Remove TOTAL from the screen \(Yes/No\)\?'
[[ $(row 10) == '            ┌'*'┐' ]] || fail "the question's frame: $(row 10)"
styles 11 'Remove TOTAL' '37 40'
keys y
wait_gone 'Remove TOTAL'
[[ -z $(row 16) ]] || fail "TOTAL still shown: $(row 16)"
wait_at 13 23 'Order [     ]'
keys Escape
poll unlit 16 || fail "Edit Screen not left"
keys X
wait_for 'Save File Before Exiting \(Yes/No\)\?'
keys y
[[ $(finished) == status=0 ]] || fail "Del session status"
printf 'NAME,,3,6,,0,,0,[],0\r\nAGE,,8,30,,0,,0,[],0\r\nNUMBER,,13,30,,0,,0,[],1\r\n\r\nPEOPLE\r\nORDERS\r\n' \
    >"$work/shop2.scr"
cmp "$work/d/SHOP.SCR" "$work/shop2.scr" || fail "SHOP.SCR after Del: $(od -c "$work/d/SHOP.SCR")"
cmp -s "$work/d/SHOP.ZKV" "$work/shop.zkv.before" || fail "SHOP.ZKV changed by taking TOTAL off"

# --- Esc at the exit question goes back to the menu with nothing lost ----------------
keys "clear; $formdraw shop; echo status=\$?" Enter
wait_for '^ FORMDRAW '
wait_at 3 0 'Name ['
keys E Down Down Enter Down Enter
wait_at 4 0 'Name ['
keys Escape
poll unlit 4 || fail "Edit Screen not left"
keys X
wait_for 'Save File Before Exiting \(Yes/No\)\?'
keys Escape
wait_gone 'Save File Before'
[[ $(row 0) == ' FORMDRAW Edit Screen   Temp Fields   Add Fields   Generate   Exit SHOP    .SCR' ]] ||
    fail "the menu after Esc at the question: $(row 0)"
styles 0 'Exit' '34 46'
[[ $(row 4) == 'Name ['* && -z $(row 3) ]] || fail "the moved NAME after Esc at the question: $(row 4)"
keys X
wait_for 'Save File Before Exiting \(Yes/No\)\?'
keys y
[[ $(finished) == status=0 ]] || fail "Esc session status"
printf 'NAME,,4,6,,0,,0,[],0\r\nAGE,,8,30,,0,,0,[],0\r\nNUMBER,,13,30,,0,,0,[],1\r\n\r\nPEOPLE\r\nORDERS\r\n' \
    >"$work/shop3.scr"
cmp "$work/d/SHOP.SCR" "$work/shop3.scr" || fail "SHOP.SCR after Esc at the question: $(od -c "$work/d/SHOP.SCR")"

fi

summary

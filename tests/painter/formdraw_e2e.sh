#!/usr/bin/env bash
# End-to-end sessions of formdraw in a real 80 x 25 terminal under tmux:
# Generate from a design, a field moved with the arrow keys and one with raw
# SGR mouse reports, the Field Configuration dialog, Temp Fields with Save
# File, the exit question; the screen file compared byte for byte and
# compiled by zkcomp; the terminal given back after the end, after a missing
# data file, after SIGTERM and after Ctrl-C in Temp Fields, with mouse
# reporting off.
set -u
formdraw=$(realpath "${1:?usage: formdraw_e2e.sh path/to/formdraw path/to/zkcomp}")
zkcomp=$(realpath "${2:?usage: formdraw_e2e.sh path/to/formdraw path/to/zkcomp}")
here=$(cd "$(dirname "$0")" && pwd)
sock=formdraw-$$-$RANDOM
work=$(mktemp -d)
failures=0
trap 'tmux -L "$sock" kill-server 2>/dev/null; sleep 0.2; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
tm() { tmux -L "$sock" "$@"; }
screen() { tm capture-pane -p -t s; }
row() { screen | sed -n "$(($1 + 1))p"; }
flag() { tm display -p -t s "#{$1}"; }

# The colours at the first character of TEXT on ROW, as "fg bg" (ANSI
# numbers; the terminal's default colours count as 37 on 40).
style_at() {
    tm capture-pane -p -e -t s | sed -n "$(($1 + 1))p" | python3 -c '
import re, sys
line, text = sys.stdin.read().rstrip("\n"), sys.argv[1]
fg, bg, plain, styles = 37, 40, "", []
for part in re.split(r"(\x1b\[[0-9;]*m)", line):
    if not part.startswith("\x1b["):
        plain += part
        styles += [(fg, bg)] * len(part)
        continue
    for code in [int(c or 0) for c in part[2:-1].split(";")]:
        if code == 0: fg, bg = 37, 40
        elif code == 39: fg = 37
        elif code == 49: bg = 40
        elif 30 <= code <= 37 or 90 <= code <= 97: fg = code
        elif 40 <= code <= 47: bg = code
at = plain.find(text)
if at < 0: sys.exit(print("missing"))
print(*styles[at])
' "$2"
}
style() {
    local got
    got=$(style_at "$1" "$2")
    [[ $got == "$3" ]] || fail "colours of '$2' on row $1: $got, not $3"
}

wait_for() {
    local pattern=$1 i
    for ((i = 0; i < 200; i++)); do
        screen | grep -qE -- "$pattern" && return 0
        sleep 0.05
    done
    fail "timed out waiting for '$pattern'"
    screen
    return 1
}
wait_gone() {
    local pattern=$1 i
    for ((i = 0; i < 200; i++)); do
        screen | grep -qE -- "$pattern" || return 0
        sleep 0.05
    done
    fail "'$pattern' did not go away"
    return 1
}
# Waits until the text on ROW (from 0) starting at COL reads TEXT.
wait_at() {
    local r=$1 c=$2 text=$3 i line
    for ((i = 0; i < 200; i++)); do
        line=$(row "$r")
        [[ ${line:$c:${#text}} == "$text" ]] && return 0
        sleep 0.05
    done
    fail "row $r column $c: '${line:$c:${#text}}', not '$text'"
    return 1
}
keys() {
    local k
    for k in "$@"; do
        tm send-keys -t s "$k"
        sleep 0.03
    done
}
repeat() { local i; for ((i = 0; i < $2; i++)); do keys "$1"; done; }
text() { tm send-keys -t s -l "$1"; sleep 0.03; }
# Sends an SGR mouse report as raw bytes: button code, column and row (from 0), M or m.
sgr() {
    local bytes hex
    bytes=$(printf '\033[<%d;%d;%d%s' "$1" $(($2 + 1)) $(($3 + 1)) "$4")
    hex=$(printf '%s' "$bytes" | od -An -tx1 | tr -s ' \n' ' ')
    tm send-keys -t s -H $hex
    sleep 0.05
}
finished() { wait_for '^status='; screen | grep -o 'status=[0-9]*'; }
# After a run between "stty -g >before" and "stty -g >after": the terminal is
# given back whole (modes, screen, mouse reporting, cursor).
given_back() {
    local i
    for ((i = 0; i < 100; i++)); do [[ -s $work/d/after ]] && break; sleep 0.05; done
    cmp -s "$work/d/before" "$work/d/after" || fail "terminal modes not restored after $1"
    [[ $(flag alternate_on) == 0 ]] || fail "alternate screen left on after $1"
    [[ $(flag mouse_any_flag) == 0 ]] || fail "mouse reporting left on after $1"
    [[ $(flag cursor_flag) == 1 ]] || fail "cursor left hidden after $1"
}

# A design PEOPLE: NAME (Name, s 20) and AGE (Age, u 1).
python3 - "$work/d" <<'PY'
import os, struct, sys
os.makedirs(sys.argv[1])
def field(name, title, kind, size):
    return (name.encode().ljust(25, b"\0") + title.encode().ljust(25, b"\0") + kind.encode()
            + struct.pack("<h", size) + b"\0" + struct.pack("<h", 0) + b"\0" * 6)
with open(os.path.join(sys.argv[1], "PEOPLE.ZKD"), "wb") as f:
    f.write(struct.pack("<hh", 2, 0) + field("NAME", "Name", "s", 20) + field("AGE", "Age", "u", 1))
PY

tm -f /dev/null new-session -d -s s -x 80 -y 25 \
    "cd $work/d && env -i PATH=/usr/bin:/bin HOME=$work LSAN_OPTIONS=suppressions=$here/../fs/lsan.supp:print_suppressions=0 LANG=C.UTF-8 TERM=xterm-256color PS1='$ ' bash --norc --noprofile"
wait_for '^\$'

# --- the main menu and Generate --------------------------------------------------
tm send-keys -t s "clear; $formdraw people; echo status=\$?" Enter
wait_for '^ FORMDRAW ' || { echo "the painter did not open; giving up"; exit 1; }
[[ $(row 0) == ' FORMDRAW Edit Screen   Temp Fields   Add Fields   Generate   Exit PEOPLE  .SCR' ]] ||
    fail "title bar: $(row 0)"
style 0 ' FORMDRAW ' '97 41'
style 0 'Edit Screen' '34 46'
style 0 'emp Fields' '93 44'
style 0 'Temp' '97 44'
style 0 'PEOPLE' '97 40'
[[ $(flag mouse_sgr_flag) == 1 && $(flag mouse_any_flag) == 1 ]] || fail "mouse reporting off"
keys G
wait_for 'â”Œ|┌'
text people
wait_for 'PEOPLE'
keys Enter
wait_at 2 0 ' Name [                    ] Age [   ]'
style 2 'Name' '97 40'

# --- AGE moved with the arrow keys ------------------------------------------------
keys E Down
repeat Right 33
keys Enter
repeat Down 3
wait_at 5 29 'Age [   ]'
style 5 'Age [   ]' '30 46'
[[ $(row 2) == ' Name [                    ]' ]] || fail "AGE left behind: $(row 2)"
keys Enter
wait_gone '^ Name .*Age'
style 5 'Age' '97 40'

# --- NAME moved with the mouse: press, release, motion, press ---------------------
sgr 0 1 2 M
sgr 0 1 2 m
sgr 35 20 10 M
wait_at 10 14 'Name [                    ]'
style 10 'Name' '30 46'
sgr 0 20 10 M
[[ -z $(row 2) ]] || fail "NAME left behind: $(row 2)"
for ((i = 0; i < 100; i++)); do [[ $(style_at 10 Name) == '97 40' ]] && break; sleep 0.05; done
style 10 'Name' '97 40'

# --- the right button opens the dialog; released inside, it does not reopen ---------
sgr 0 20 10 M
sgr 0 20 10 m
wait_at 10 14 'Name [                    ]'
for ((i = 0; i < 100; i++)); do [[ $(style_at 10 Name) == '30 46' ]] && break; sleep 0.05; done
sgr 2 20 10 M
wait_for 'Field Configuration'
sgr 2 20 10 m
keys X
wait_gone 'Field Configuration'
sleep 0.3
screen | grep -q 'Field Configuration' && fail "the dialog opened again after the release"
style 10 'Name' '30 46'
keys Enter
for ((i = 0; i < 100; i++)); do [[ $(style_at 10 Name) == '97 40' ]] && break; sleep 0.05; done

# --- the dialog with F2, closed again ---------------------------------------------
keys Enter F2
wait_for 'Field Configuration'
[[ $(row 7) == *'Data File: PEOPLE '* ]] || fail "data file in the dialog: $(row 7)"
[[ $(row 9) == *'Screen Title: Name '* ]] || fail "title in the dialog: $(row 9)"
style 5 'Field Configuration' '97 41'
style 8 'Field Name:' '97 44'
style 8 'NAME' '97 46'
keys X
wait_gone 'Field Configuration'
wait_at 10 14 'Name [                    ]'
keys Enter Escape
sleep 0.2

# --- Temp Fields with Save File ------------------------------------------------------
keys T
wait_for '^ TABLEDEF '
[[ $(row 0) == *'File: PEOPLE' ]] || fail "editor title: $(row 0)"
keys D
text TOTAL; keys Enter Enter; text u2; keys Enter Enter Enter Enter Escape
sleep 0.2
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
tm send-keys -t s "clear; $formdraw PEOPLE BROKEN; echo status=\$?" Enter
wait_for '^ FORMDRAW '
keys G
wait_for '┌'
text bad
keys Enter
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
tm send-keys -t s "clear; stty -g >before; sh -c 'echo \$\$ >pid; exec $formdraw PEOPLE'; echo status=\$?; stty -g >after" Enter
wait_for '^ FORMDRAW '
keys E
sleep 0.2
[[ $(flag mouse_any_flag) == 1 ]] || fail "mouse reporting off while painting"
kill -TERM "$(cat "$work/d/pid")"
[[ $(finished) == status=143 ]] || fail "SIGTERM status"
given_back SIGTERM
cmp -s "$work/d/PEOPLE.SCR" "$work/expected.scr" || fail "PEOPLE.SCR changed by SIGTERM"

# --- Ctrl-C in the design editor of Temp Fields ends at once, nothing saved ---------
cp "$work/d/PEOPLE.ZKV" "$work/zkv.before"
rm -f "$work/d/before" "$work/d/after"
tm send-keys -t s "clear; stty -g >before; $formdraw PEOPLE; echo status=\$?; stty -g >after" Enter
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

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"

#!/usr/bin/env bash
# End-to-end run of fsdemo in a real terminal under tmux: the window, the bar
# menu and the input field on screen, the written result, the refusal of a
# small terminal and of a missing one, the terminal given back after SIGTERM,
# and the end when the terminal goes away.
set -u
demo=$(realpath "${1:?usage: fsdemo_e2e.sh path/to/fsdemo}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux.sh"
tmux_setup fsdemo
stop_on_timeout=1

# A session of COLUMNS x ROWS named NAME, the target from here on: start NAME COLUMNS ROWS
start() { session "$1" "$2" "$3" "$work" "LSAN_OPTIONS=suppressions=$here/lsan.supp"; }
width_is() { [[ $(flag pane_width) == "$1" ]]; }

# --- a normal run -----------------------------------------------------------
start run 80 25
keys "cd $work && $demo; echo status=\$?" Enter
wait_for 'Open   Save   Exit'
[[ $(row 4) == '          ╔═ Demo ═'* ]] || fail "top edge: $(row 4)"
[[ $(row 4) == *'═╗' ]] || fail "top-right corner: $(row 4)"
[[ $(row 14) == '          ╚'*'╝' ]] || fail "bottom edge: $(row 14)"
for r in 5 9 13; do
    line=$(row $r)
    [[ ${line:10:1} == '║' && ${line:69:1} == '║' ]] || fail "side edges on row $r: $line"
done
screen | grep -q 'written while' && fail "standard error drawn over the display"
[[ $(flag alternate_on) == 1 ]] || fail "alternate screen not in use"
[[ $(flag mouse_sgr_flag) == 1 && $(flag mouse_any_flag) == 1 ]] || fail "mouse reporting off"
coloured=$(colour_row 6)
[[ $coloured == *'[41mOpen'* ]] || fail "Open not highlighted: $coloured"
[[ $coloured == *'[93mS'* ]] || fail "hot key S not yellow: $coloured"
keys Right
wait_for '\[41mSave' -e
keys Enter
wait_for 'Name:'
keys 'hello' BSpace 'p'
wait_for 'Name: HELLP '
[[ $(colour_row 9) == *'[30m[47mHELLP'* ]] ||
    [[ $(colour_row 9) == *'[47m'*HELLP* ]] || fail "field colours"
keys Enter
wait_for '^status='
out=$(screen)
grep -qF 'chosen=1 result=4 text=[HELLP] mouse=2' <<<"$out" || fail "result line: $out"
grep -qF 'fsdemo: written while the display was up' <<<"$out" || fail "held standard error lost"
grep -q '^status=0' <<<"$out" || fail "exit status: $out"
[[ $(flag alternate_on) == 0 ]] || fail "alternate screen left on"
[[ $(flag mouse_any_flag) == 0 ]] || fail "mouse reporting left on"

# --- a resize while running, then SIGTERM -----------------------------------
start term 80 25
keys "cd $work && stty -g >before; FSDEMO_UNSAFE_LOG=$work/unsafe sh -c 'echo \$\$ >pid; exec $demo'; echo status=\$?; stty -g >after" Enter
wait_for 'Open   Save   Exit'
tm resize-window -t "$pane" -x 60 -y 20
poll width_is 60
wait_for '^          ║ +Open   Save   Exit *$'
tm resize-window -t "$pane" -x 80 -y 25
wait_for '═╗$'
[[ $(row 14) == '          ╚'*'╝' ]] || fail "not redrawn after the resize: $(row 14)"
kill -TERM "$(cat "$work/pid")"
wait_for '^status=143'
poll test -s "$work/after"
cmp -s "$work/before" "$work/after" || fail "terminal modes not restored after SIGTERM"
[[ $(flag alternate_on) == 0 ]] || fail "alternate screen left on after SIGTERM"
[[ $(flag mouse_any_flag) == 0 ]] || fail "mouse reporting left on after SIGTERM"
[[ $(flag cursor_flag) == 1 ]] || fail "cursor left hidden after SIGTERM"
screen | grep -qF 'fsdemo: written while the display was up' || fail "held text lost on SIGTERM"
[[ -e $work/unsafe ]] && fail "stdio called inside the signal handler: $(tr '\n' ' ' <"$work/unsafe")"

# --- refusals ----------------------------------------------------------------
start small 60 20
keys "$demo; echo status=\$?" Enter
wait_for '^status='
out=$(screen)
grep -q 'the terminal must be at least 80 columns by 25 rows' <<<"$out" || fail "small terminal: $out"
grep -q '^status=1' <<<"$out" || fail "small terminal status: $out"
"$demo" </dev/null >"$work/out" 2>"$work/err"
status=$?
[[ $status == 1 ]] || fail "without a terminal: status $status"
grep -q 'needs a terminal' "$work/err" || fail "without a terminal: $(cat "$work/err")"

# --- the terminal gone away, with SIGHUP ignored: a message and status 1 ---------
# In a sanitizer build the leak check at exit stops every thread by ptrace, and
# the hang-up of the session around it can keep it from ever finishing; leaks
# are checked by the runs above, so not here.
session gone 80 25 "$work" "LSAN_OPTIONS=suppressions=$here/lsan.supp" "ASAN_OPTIONS=detect_leaks=0"
keys "cd $work && (trap '' HUP; $demo 2>gone.err; echo \$? >gone.status)" Enter
wait_for 'Open   Save   Exit'
tm kill-session -t "$pane"
poll test -s "$work/gone.status"
[[ $(cat "$work/gone.status" 2>/dev/null) == 1 ]] || fail "terminal gone: status $(cat "$work/gone.status" 2>/dev/null)"
grep -qx 'fsdemo: the terminal has gone away' "$work/gone.err" ||
    fail "terminal gone: $(cat "$work/gone.err")"

summary

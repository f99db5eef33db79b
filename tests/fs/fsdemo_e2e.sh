#!/usr/bin/env bash
# End-to-end run of fsdemo in a real terminal under tmux: the window, the bar
# menu and the input field on screen, the written result, the refusal of a
# small terminal and of a missing one, the terminal given back after SIGTERM,
# and the end when the terminal goes away.
set -u
demo=$(realpath "${1:?usage: fsdemo_e2e.sh path/to/fsdemo}")
here=$(cd "$(dirname "$0")" && pwd)
sock=fsdemo-$$-$RANDOM
work=$(mktemp -d)
failures=0
trap 'tmux -L "$sock" kill-server 2>/dev/null; sleep 0.1; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
tm() { tmux -L "$sock" "$@"; }
screen() { tm capture-pane -p -t "$1"; }
flag() { tm display -p -t "$1" "#{$2}"; }

# Waits until the pane shows text matching the pattern (grep -E); options to
# capture-pane may follow. Nothing after a timeout can be trusted: stop there.
wait_for() {
    local target=$1 pattern=$2 i
    shift 2
    for ((i = 0; i < 200; i++)); do
        tm capture-pane -p "$@" -t "$target" | grep -qE -- "$pattern" && return 0
        sleep 0.05
    done
    fail "timed out waiting for '$pattern'"
    tm capture-pane -p -t "$target"
    exit 1
}

start() { # name columns rows
    tm -f /dev/null new-session -d -s "$1" -x "$2" -y "$3" \
        "env -i PATH=/usr/bin:/bin HOME=$work HISTFILE=/dev/null LSAN_OPTIONS=suppressions=$here/lsan.supp LANG=C.UTF-8 TERM=xterm-256color PS1='$ ' bash --norc --noprofile"
    wait_for "$1" '^\$'
}

row() { screen "$1" | sed -n "$(($2 + 1))p"; }

# --- a normal run -----------------------------------------------------------
start run 80 25
tm send-keys -t run "cd $work && $demo; echo status=\$?" Enter
wait_for run 'Open   Save   Exit'
[[ $(row run 4) == '          ╔═ Demo ═'* ]] || fail "top edge: $(row run 4)"
[[ $(row run 4) == *'═╗' ]] || fail "top-right corner: $(row run 4)"
[[ $(row run 14) == '          ╚'*'╝' ]] || fail "bottom edge: $(row run 14)"
for r in 5 9 13; do
    line=$(row run $r)
    [[ ${line:10:1} == '║' && ${line:69:1} == '║' ]] || fail "side edges on row $r: $line"
done
screen run | grep -q 'written while' && fail "standard error drawn over the display"
[[ $(flag run alternate_on) == 1 ]] || fail "alternate screen not in use"
[[ $(flag run mouse_sgr_flag) == 1 && $(flag run mouse_any_flag) == 1 ]] || fail "mouse reporting off"
coloured=$(tm capture-pane -p -e -t run | sed -n 7p)
[[ $coloured == *'[41mOpen'* ]] || fail "Open not highlighted: $coloured"
[[ $coloured == *'[93mS'* ]] || fail "hot key S not yellow: $coloured"
tm send-keys -t run Right
wait_for run '\[41mSave' -e
tm send-keys -t run Enter
wait_for run 'Name:'
tm send-keys -t run 'hello' BSpace 'p'
wait_for run 'Name: HELLP '
[[ $(tm capture-pane -p -e -t run | sed -n 10p) == *'[30m[47mHELLP'* ]] ||
    [[ $(tm capture-pane -p -e -t run | sed -n 10p) == *'[47m'*HELLP* ]] || fail "field colours"
tm send-keys -t run Enter
wait_for run '^status='
out=$(screen run)
grep -qF 'chosen=1 result=4 text=[HELLP] mouse=2' <<<"$out" || fail "result line: $out"
grep -qF 'fsdemo: written while the display was up' <<<"$out" || fail "held standard error lost"
grep -q '^status=0' <<<"$out" || fail "exit status: $out"
[[ $(flag run alternate_on) == 0 ]] || fail "alternate screen left on"
[[ $(flag run mouse_any_flag) == 0 ]] || fail "mouse reporting left on"

# --- a resize while running, then SIGTERM -----------------------------------
start term 80 25
tm send-keys -t term "cd $work && stty -g >before; FSDEMO_UNSAFE_LOG=$work/unsafe sh -c 'echo \$\$ >pid; exec $demo'; echo status=\$?; stty -g >after" Enter
wait_for term 'Open   Save   Exit'
tm resize-window -t term -x 60 -y 20
for ((i = 0; i < 100; i++)); do [[ $(flag term pane_width) == 60 ]] && break; sleep 0.05; done
wait_for term '^          ║ +Open   Save   Exit *$'
tm resize-window -t term -x 80 -y 25
wait_for term '═╗$'
[[ $(row term 14) == '          ╚'*'╝' ]] || fail "not redrawn after the resize: $(row term 14)"
kill -TERM "$(cat "$work/pid")"
wait_for term '^status=143'
for ((i = 0; i < 100; i++)); do [[ -s $work/after ]] && break; sleep 0.05; done
cmp -s "$work/before" "$work/after" || fail "terminal modes not restored after SIGTERM"
[[ $(flag term alternate_on) == 0 ]] || fail "alternate screen left on after SIGTERM"
[[ $(flag term mouse_any_flag) == 0 ]] || fail "mouse reporting left on after SIGTERM"
[[ $(flag term cursor_flag) == 1 ]] || fail "cursor left hidden after SIGTERM"
screen term | grep -qF 'fsdemo: written while the display was up' || fail "held text lost on SIGTERM"
[[ -e $work/unsafe ]] && fail "stdio called inside the signal handler: $(tr '\n' ' ' <"$work/unsafe")"

# --- refusals ----------------------------------------------------------------
start small 60 20
tm send-keys -t small "$demo; echo status=\$?" Enter
wait_for small '^status='
out=$(screen small)
grep -q 'the terminal must be at least 80 columns by 25 rows' <<<"$out" || fail "small terminal: $out"
grep -q '^status=1' <<<"$out" || fail "small terminal status: $out"
"$demo" </dev/null >"$work/out" 2>"$work/err"
status=$?
[[ $status == 1 ]] || fail "without a terminal: status $status"
grep -q 'needs a terminal' "$work/err" || fail "without a terminal: $(cat "$work/err")"

# --- the terminal gone away, with SIGHUP ignored: a message and status 1 ---------
start gone 80 25
tm send-keys -t gone "cd $work && (trap '' HUP; $demo 2>gone.err; echo \$? >gone.status)" Enter
wait_for gone 'Open   Save   Exit'
tm kill-session -t gone
for ((i = 0; i < 100; i++)); do [[ -s $work/gone.status ]] && break; sleep 0.05; done
[[ $(cat "$work/gone.status" 2>/dev/null) == 1 ]] || fail "terminal gone: status $(cat "$work/gone.status" 2>/dev/null)"
grep -qx 'fsdemo: the terminal has gone away' "$work/gone.err" ||
    fail "terminal gone: $(cat "$work/gone.err")"

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"

# Helpers for the end-to-end tests that drive a program in a real terminal under tmux.
# Sourced by the test scripts (bash). After tmux_setup NAME the script has its
# own tmux server ($sock), a work folder ($work) removed at the end, and a
# count of failed checks ($failures); session starts a shell in a pane that
# the other helpers then target ($pane).
#
# Settings a script may change after sourcing:
#   wait_seconds     how long a wait lasts before it counts as failed (10)
#   stop_on_timeout  1: a wait that times out ends the script, since nothing
#                    after it can be trusted; 0: it counts and returns 1 (0)
#   key_pause        seconds to pause after each key sent; empty: no pause,
#                    for programs that read the keys in order anyway ("")

wait_seconds=10
stop_on_timeout=0
key_pause=""
pane=""

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
tm() { tmux -L "$sock" "$@"; }

# The server, the work folder and their removal at the end.
tmux_setup() {
    sock=$1-$$-$RANDOM
    work=$(mktemp -d)
    failures=0
    trap tmux_cleanup EXIT
}

# The session's shell may still be writing as the server goes: try the removal
# again until it holds (poll is defined below; this runs at the end).
removed() { rm -rf "$work" 2>/dev/null && [[ ! -e $work ]]; }
tmux_cleanup() {
    tm kill-server 2>/dev/null
    poll removed || rm -rf "$work"
}

# Starts a session NAME of COLS x ROWS running a plain shell in DIR, with an
# environment of its own (VAR=VALUE words follow; a later one wins), makes it
# the target of the helpers, and waits for its prompt.
session() {
    local name=$1 cols=$2 rows=$3 dir=$4
    shift 4
    tm -f /dev/null new-session -d -s "$name" -x "$cols" -y "$rows" \
        "cd $dir && env -i PATH=/usr/bin:/bin HOME=$work HISTFILE=/dev/null LANG=C.UTF-8 TERM=xterm-256color $* PS1='$ ' bash --norc --noprofile"
    pane=$name
    wait_for '^\$'
}

screen() { tm capture-pane -p -t "$pane"; }
# Row N (from 0) of the pane, as text and with its escape sequences.
row() { screen | sed -n "$(($1 + 1))p"; }
colour_row() { tm capture-pane -p -e -t "$pane" | sed -n "$(($1 + 1))p"; }
# A tmux format variable of the pane, e.g. flag alternate_on.
flag() { tm display -p -t "$pane" "#{$1}"; }

# Runs the command until it succeeds, for up to $wait_seconds; returns 1 if it never did.
poll() {
    local i
    for ((i = 0; i < wait_seconds * 20; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# A wait that has timed out: counted, with the screen, and the end if so set.
timed_out() {
    fail "$1"
    screen
    ((stop_on_timeout)) && exit 1
    return 1
}

shows() { tm capture-pane -p "${@:2}" -t "$pane" | grep -qE -- "$1"; }
hides() { ! shows "$1"; }
# Waits until the pane shows text matching the pattern (grep -E); options to
# capture-pane may follow (-e: with its escape sequences).
wait_for() { poll shows "$@" || timed_out "timed out waiting for '$1'"; }
wait_gone() { poll hides "$1" || timed_out "'$1' did not go away"; }
# Whether the text on ROW (from 0) starting at COL reads TEXT, and a wait until it does.
reads_at() {
    local line
    line=$(row "$1")
    [[ ${line:$2:${#3}} == "$3" ]]
}
wait_at() {
    poll reads_at "$@" && return 0
    local line
    line=$(row "$1")
    timed_out "row $1 column $2: '${line:$2:${#3}}', not '$3'"
}

# Keys by tmux name (send-keys) and literal text; with key_pause, a pause after each.
keys() {
    if [[ -z $key_pause ]]; then
        tm send-keys -t "$pane" "$@"
        return
    fi
    local k
    for k in "$@"; do
        tm send-keys -t "$pane" "$k"
        sleep "$key_pause"
    done
}
text() {
    tm send-keys -t "$pane" -l "$1"
    [[ -z $key_pause ]] || sleep "$key_pause"
}
# Waits for the "status=N" line a command line ends with, and prints it.
finished() { wait_for '^status='; screen | grep -o 'status=[0-9]*'; }

# Prints a line for each TEXT whose colours are not WANT: style_mismatches
# ROW TEXT WANT ...; WANT is "FG BG" in ANSI numbers for the colours in force
# at the first character of TEXT on ROW (from 0), with " +blink" after them when
# blinking. The terminal's default colours count as grey (37) on black (40).
# One capture and one awk run for all the checks.
style_mismatches() {
    tm capture-pane -p -e -t "$pane" | awk -v esc=$'\033' '
function style_at(line, text,    fg, bg, blink, plain, n, st, i, j, c, codes, m, k, code, at) {
    fg = 37; bg = 40; blink = 0; plain = ""; n = 0
    for (i = 1; i <= length(line); ) {
        c = substr(line, i, 1)
        if (c == esc && substr(line, i + 1, 1) == "[") {
            for (j = i + 2; j <= length(line) && substr(line, j, 1) ~ /[0-9;]/; j++) {}
            if (substr(line, j, 1) == "m") {
                m = split(substr(line, i + 2, j - i - 2), codes, ";")
                if (m == 0) codes[m = 1] = ""
                for (k = 1; k <= m; k++) {
                    code = codes[k] + 0
                    if (code == 0) { fg = 37; bg = 40; blink = 0 }
                    else if (code == 5) blink = 1
                    else if (code == 39) fg = 37
                    else if (code == 49) bg = 40
                    else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) fg = code
                    else if (code >= 40 && code <= 47) bg = code
                }
                i = j + 1
                continue
            }
        }
        plain = plain c
        st[++n] = fg " " bg (blink ? " +blink" : "")
        i++
    }
    at = index(plain, text)
    return at ? st[at] : "missing"
}
BEGIN {
    for (i = 1; i < ARGC; i++) { checks[i] = ARGV[i]; delete ARGV[i] }
    count = ARGC - 1
    ARGC = 1
}
{ lines[NR - 1] = $0 }
END {
    for (i = 1; i <= count; i += 3) {
        got = style_at(lines[checks[i]], checks[i + 1])
        if (got != checks[i + 2])
            printf "colours of \047%s\047 on row %d: %s, not %s\n", checks[i + 1], checks[i], got, checks[i + 2]
    }
}' "$@"
}
styles() {
    local report
    report=$(style_mismatches "$@")
    [[ -z $report ]] || fail "$report"
}
styles_hold() { [[ -z $(style_mismatches "$@") ]]; }

# The end: the count of failed checks and the script's status.
summary() {
    if ((failures)); then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
}

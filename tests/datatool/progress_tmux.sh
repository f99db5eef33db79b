#!/usr/bin/env bash
# zkdata's progress line in a real terminal under tmux: an import that runs for
# more than a second shows one line of records done and their rate, redrawn in
# place, and clears it before the summary; with the standard error stream in a
# file the same import writes no progress at all. The rows come through a pipe
# from a writer that goes on until it is told to stop, so the import lasts as
# long as the test needs.
#
# Usage: progress_tmux.sh BIN-DIR EXAMPLE-DIR
set -u
bin=$(realpath "${1:?usage: progress_tmux.sh BIN-DIR EXAMPLE-DIR}")
examples=$(realpath "${2:?usage: progress_tmux.sh BIN-DIR EXAMPLE-DIR}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux.sh"
tmux_setup progress
stop_on_timeout=1

cp "$examples/CUST.ZKD" "$work/"
# Rows of empty values (0 and the empty text) until the file `stop` appears.
cat >"$work/rows.sh" <<'ROWS'
echo CUSTNO,NAME,BALANCE,JOINED,AGE,CODE,RATING,VISITS,POINTS
while [ ! -e stop ]; do for i in 1 2 3 4 5 6 7 8; do echo ,,,,,,,,; done; done
ROWS

session data 100 10 "$work"
text "sh rows.sh | $bin/zkdata import CUST -; echo status=\$?"
keys Enter
wait_for '^importing [0-9]+ records, [0-9]+/s'
[[ $(screen | grep -c importing) == 1 ]] || fail "more than one progress line: $(screen)"
touch "$work/stop"
wait_for '^imported [0-9]+ records into CUST'
# The status as printed, never the command line that asks for it (which may wrap there).
wait_for '^status=[0-9]+ *$'
shows '^status=0' || fail "import status: $(screen)"
hides 'importing' || fail "the progress line stayed: $(screen)"

# In a log: no progress, only the summary. The writer stops after two seconds of its own.
rm -f "$work/stop"
text "(sh rows.sh & sleep 2; touch stop; wait) | $bin/zkdata import CUST - 2>log; echo logged=\$?"
keys Enter
wait_for '^logged=[0-9]+ *$'
shows '^logged=0' || fail "import into a log: $(screen)"
[[ ! -s $work/log ]] || fail "progress in the log: $(cat -A "$work/log" | head -3)"

[ $failures -eq 0 ] && echo "progress: all checks passed"
exit $((failures > 0))

#!/usr/bin/env bash
# End-to-end session of the rules in tabledef's tables, in a real 80 x 25 terminal under tmux:
# two designs typed, an index made unique with Alt-U, a reference set in the window of Alt-R
# (after one it refuses), a renamed field that the rule follows after a Yes, and the rules
# files that Save File writes.
set -u
tabledef=$(realpath "${1:?usage: tabledef_rules_e2e.sh path/to/tabledef}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux.sh"
tmux_setup tabledef-rules

cursor_hidden() { [[ $(flag cursor_flag) == 0 ]]; }
escape() {
    keys Escape
    poll cursor_hidden || fail "Esc was not taken"
}
edit() {
    keys "clear; $tabledef $*; echo status=\$?" Enter
    wait_for 'File: ' || { echo "the editor did not open; giving up"; exit 1; }
}

mkdir "$work/d"
session s 80 25 "$work/d" "LSAN_OPTIONS=suppressions=$here/../fs/lsan.supp:print_suppressions=0"

# --- the members: a unique index by number -------------------------------------------
edit MEMBERS
keys D
text NO; keys Enter Enter; text u2; keys Enter Enter Enter Enter
text NAME; keys Enter Enter; text s20; keys Enter Enter Enter Enter
wait_for '^2   \[NAME '
escape
keys I
wait_for '^ F1 help  Tab Enter arrows  Alt-I Alt-D insert/delete  Alt-U unique  Esc menu$'
text BYNO; keys Enter; text 1; keys Enter
keys Up M-u
wait_for '^1   \[BYNO .*\] U$'
styles 19 'U' '93 40'
escape
keys S
wait_for '^ Saved MEMBERS.ZKD$'
keys X
[[ $(finished) == status=0 ]] || fail "members session status"
[[ $(cat "$work/d/MEMBERS.ZKR") == 'unique BYNO' ]] || fail "MEMBERS.ZKR: $(cat "$work/d/MEMBERS.ZKR")"

# --- the loans: a reference to a member, refused once, then set --------------------------
edit LOANS
keys D
wait_for '^ F1 help  Tab Enter arrows  Alt-I Alt-D insert/delete  Alt-R refer  Esc menu$'
text LOANNO; keys Enter Enter; text u4; keys Enter Enter Enter Enter
text MEMBER; keys Enter Enter; text u2; keys Enter Enter Enter Enter
keys Up M-r
wait_for 'Reference of MEMBER'
[[ $(row 10) == *'│ Fields  MEMBER '* ]] || fail "the Fields cell: $(row 10)"
wait_for '^ F1 help  Tab Enter next  PgDn set  Esc cancel  an empty Design: no reference$'
keys Tab; text MEMBERS; keys Tab; text BYNAME; keys NPage
wait_for 'MEMBERS has no index BYNAME'
styles 15 'MEMBERS has' '97 41'
keys End BSpace BSpace BSpace BSpace BSpace BSpace
text BYNO; keys Tab; text NAME; keys Enter
wait_gone 'Reference of MEMBER'
wait_for '^2   \[MEMBER .*\] R$'
escape
keys I
text BYLOAN; keys Enter; text 1; keys Enter Up M-u
wait_for '^1   \[BYLOAN .*\] U$'
escape
keys S
wait_for '^ Saved LOANS.ZKD$'
[[ $(cat "$work/d/LOANS.ZKR") == $'refer MEMBER MEMBERS BYNO show NAME\nunique BYLOAN' ]] ||
    fail "LOANS.ZKR after the first save: $(cat "$work/d/LOANS.ZKR")"

# --- a renamed field: the question, and the rule follows after Yes -----------------------------
keys D # back on MEMBER, where the table was left
text BORROWER; keys Down
wait_for 'This rule names the field MEMBER:'
[[ $(row 10) == *'refer MEMBER MEMBERS BYNO show NAME'* ]] || fail "the rule in the question: $(row 10)"
wait_for 'Rename it \(Yes/No\)\?'
keys y
wait_gone 'Rename it'
wait_for '^2   \[BORROWER .*\] R$'
escape
keys S X
[[ $(finished) == status=0 ]] || fail "loans session status"
[[ $(cat "$work/d/LOANS.ZKR") == $'refer BORROWER MEMBERS BYNO show NAME\nunique BYLOAN' ]] ||
    fail "LOANS.ZKR after the rename: $(cat "$work/d/LOANS.ZKR")"
(cd "$work/d" && "$tabledef" -l LOANS) >"$work/listing" 2>&1 ||
    fail "the listing finds problems: $(cat "$work/listing")"
[[ $(tail -4 "$work/listing") == $'Rules:\n\nrefer BORROWER MEMBERS BYNO show NAME\nunique BYLOAN' ]] ||
    fail "listing: $(cat "$work/listing")"

summary

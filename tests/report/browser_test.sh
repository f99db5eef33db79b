#!/usr/bin/env bash
# The web page of a report in a real browser (headless Chromium): printed to PDF, the text
# holds the title, every group heading and every total, and each first-level group that
# fits on a page is printed on a page of its own (three here; two without the print style).
# The page needs nothing from outside: no scripts, no other files.
#
# Usage: browser_test.sh BIN-DIR TESTS-DIR
# Ends with status 77 (a skip) when no browser can run here, and says why.
set -u
bin=$(realpath "${1:?usage: browser_test.sh BIN-DIR TESTS-DIR}")
tests=$(realpath "${2:?usage: browser_test.sh BIN-DIR TESTS-DIR}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

browser=$(command -v chromium || command -v chromium-browser || true)
if [[ -z $browser ]] || ! command -v pdfinfo >/dev/null || ! command -v pdftotext >/dev/null; then
    echo "SKIP: no chromium, pdfinfo or pdftotext here (scripts/deps installs them)"
    exit 77
fi
# Prints a page to a PDF file; root needs --no-sandbox.
print() {
    HOME=$work timeout 60 "$browser" --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
        --print-to-pdf="$2" "file://$1" >"$work/browser.log" 2>&1
}
pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }

cd "$work" || exit 1
ZKT_DATABASE= "$tests/make_books" "$work" BOOKS 60 3 || exit 1
cat >PRINT.RPT <<'RPT'
title Printed books
from BOOKS by BYAUTHOR
columns AUTHOR TITLE YEAR PRICE
group AUTHOR
total count, sum PRICE, max YEAR
RPT
export ZKT_DATABASE= ZKT_REPORT_DATE=2027-01-02
"$bin/zkreport" PRINT --html PRINT.HTML || fail "zkreport --html"
"$bin/zkreport" PRINT -o PRINT.TXT || fail "zkreport -o"
if ! print "$work/PRINT.HTML" "$work/print.pdf" || [[ ! -s print.pdf ]]; then
    echo "SKIP: chromium cannot print here: $(tail -3 "$work/browser.log")"
    exit 77
fi

grep -qiE '<script|<link|<img|src=|href=|url\(|@import' PRINT.HTML && fail "the page needs something from outside"
[[ $(pages print.pdf) == 3 ]] || fail "printed on $(pages print.pdf) pages, not 3"
pdftotext -layout print.pdf print.txt
expect=("Printed books" "2027-01-02" "Author: Adams" "Author: Böll" "Author: Carver" "Title" "Price")
while IFS= read -r total; do expect+=("$total"); done < <(grep '^Total' PRINT.TXT)
[[ ${#expect[@]} == 11 ]] || fail "the text report has $((${#expect[@]} - 7)) totals, not 4"
for text in "${expect[@]}"; do
    grep -qF -- "$text" print.txt || fail "the printed page lacks: $text"
done
# One group a page, in order; the grand total on the last.
for page in 1:Adams 2:Böll 3:Carver; do
    pdftotext -f "${page%%:*}" -l "${page%%:*}" print.pdf - | grep -qF "Author: ${page#*:}" ||
        fail "page ${page%%:*} does not hold ${page#*:}"
done
pdftotext -f 3 -l 3 print.pdf - | grep -q '^Total: count 60' || fail "the grand total is not on page 3"

# Without the rule that keeps a group on one page, the same rows take two pages.
sed 's/section.level0 { break-inside: avoid-page; }//' PRINT.HTML >LOOSE.HTML
cmp -s PRINT.HTML LOOSE.HTML && fail "the print style was not found"
print "$work/LOOSE.HTML" "$work/loose.pdf" || fail "print without the style"
[[ $(pages loose.pdf) == 2 ]] || fail "without the style: $(pages loose.pdf) pages, not 2"

[ $failures -eq 0 ] && echo "browser: all checks passed"
exit $((failures > 0))

#!/usr/bin/env bash
# Programs link with libzkt: every golden C file of the compiler tests against
# the build's library, then one against the installed tree through pkg-config,
# shared and static, and that program runs with the installed library.
#
# Usage: link_test.sh BUILD-DIR HEADER-DIR GOLDEN-DIR C-COMPILER [LINK-FLAGS]
set -u
build=$1
header=$2
golden=$3
cc=$4
read -r -a extra <<<"${5:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
strict=(-std=gnu89 -Werror=implicit-function-declaration -Werror=implicit-int)

for c in "$golden"/*/expected.C; do
    name=$(basename "$(dirname "$c")")
    cp "$c" "$work/$name.c"
    "$cc" "${strict[@]}" -I "$header" -o "$work/$name" "$work/$name.c" \
        -L "$build/lib" -Wl,-rpath,"$build/lib" -lzkt "${extra[@]}" >"$work/$name.log" 2>&1 ||
        fail "$name does not link: $(cat "$work/$name.log")"
done

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "install"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
cd "$work" || exit 1
# shellcheck disable=SC2046
"$cc" -std=gnu89 cust.c $(pkg-config --cflags --libs zkt) -o shared || fail "pkg-config link"
ldd shared | grep -qF "$prefix/lib" || fail "not linked with the installed library: $(ldd shared)"
./shared 2>err
status=$?
[[ $status == 1 && $(cat err) == 'data file DATA\CUST: cannot read the design DATA\CUST.ZKD' ]] ||
    fail "installed program: status $status, $(cat err)"
# shellcheck disable=SC2046
"$cc" -std=gnu89 cust.c $(pkg-config --cflags zkt) "$prefix/lib/libzkt.a" \
    $(pkg-config --static --libs-only-l zkt | sed 's/-lzkt//') "${extra[@]}" -o static ||
    fail "static link"
ldd static | grep -q libzkt && fail "static program needs libzkt.so"
./static 2>/dev/null
[[ $? == 1 ]] || fail "static program"

# A program may use names the library uses inside: only the names of zkt.h
# leave libzkt.a, and libzkt.so is versioned.
cat >names.c <<'C'
char *designExtension = "mine";
int conContinued = 7;
int expandWildcards(void) { return 1; }
int readDesign(void) { return 2; }
void emit(void) {}
C
# shellcheck disable=SC2046
"$cc" -std=gnu89 cust.c names.c $(pkg-config --cflags zkt) "$prefix/lib/libzkt.a" \
    $(pkg-config --static --libs-only-l zkt | sed 's/-lzkt//') "${extra[@]}" -o clash >clash.log 2>&1 ||
    fail "static link with the program's own names: $(cat clash.log)"
./clash 2>/dev/null
[[ $? == 1 ]] || fail "static program with its own names"
globals=$(nm --defined-only "$prefix/lib/libzkt.a" | awk '$2 ~ /^[A-TV-Z]$/ { print $3 }' | sort -u)
exported=$(nm -D --defined-only "$prefix/lib/libzkt.so" | awk 'NF == 3 { print $3 }' | sort -u)
[[ "$globals" == "$exported" ]] || fail "libzkt.a has other global names: $(comm -23 <(echo "$globals") <(echo "$exported") | head -5)"
soname=$(objdump -p "$prefix/lib/libzkt.so" | awk '$1 == "SONAME" { print $2 }')
[[ $soname == libzkt.so.1 ]] || fail "SONAME is '$soname'"
[[ $(pkg-config --modversion zkt) == 1.0.0 ]] || fail "zkt.pc version $(pkg-config --modversion zkt)"

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"

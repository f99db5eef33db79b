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

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"

#!/usr/bin/env bash
# `make install` puts every program, zkt.h, libzkt and zkt.pc under the prefix,
# and the installed zkmaint runs the whole road with the installed header and
# library. (Building a program of one's own with pkg-config against an
# installed tree is checked by tests/runtime/link_test.sh.)
set -eu
build=$1
examples=$2
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for f in bin/tabledef bin/formdraw bin/zkcomp bin/zkmaint bin/zkc bin/zkr bin/zkn bin/zkt bin/zkdata bin/zkreport \
    include/zkt.h lib/libzkt.so lib/libzkt.a lib/pkgconfig/zkt.pc; do
    [ -e "$prefix/$f" ] || { echo "FAIL: $f not installed"; status=1; }
done
cp "$examples"/CUST.ZKD "$examples"/CUST.SCR "$work/"
cd "$work"
PATH="$prefix/bin:/usr/bin:/bin" zkmaint CUST || { echo "FAIL: installed zkmaint CUST"; status=1; }
[ -s CUST.o ] || { echo "FAIL: no CUST.o"; status=1; }
[ -x CUST ] || { echo "FAIL: no program CUST"; status=1; }
ldd CUST | grep -qF "$prefix/lib/libzkt.so" ||
    { echo "FAIL: CUST is not linked with the installed libzkt: $(ldd CUST)"; status=1; }
[ $status -eq 0 ] && echo "install: all checks passed"
exit $status

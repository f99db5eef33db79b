#!/usr/bin/env bash
# `make install` puts every program and zkt.h under the prefix, and the installed
# zkmaint runs the whole road with the installed header.
set -eu
build=$1
examples=$2
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for f in bin/tabledef bin/zkcomp bin/zkmaint bin/zkc bin/zkr bin/zkn bin/zkt include/zkt.h; do
    [ -e "$prefix/$f" ] || { echo "FAIL: $f not installed"; status=1; }
done
cp "$examples"/CUST.ZKD "$examples"/CUST.SCR "$work/"
cd "$work"
PATH="$prefix/bin:/usr/bin:/bin" zkmaint CUST || { echo "FAIL: installed zkmaint CUST"; status=1; }
[ -s CUST.o ] || { echo "FAIL: no CUST.o"; status=1; }
[ $status -eq 0 ] && echo "install: all checks passed"
exit $status

#!/usr/bin/env bash
# The tree's scans walk the sources alike: over a small tree, both read the
# sources of the programs and pass over hidden folders and build trees; the
# file dialog scan passes over test folders too, the type scan reads them.
set -u
types=$1
dialogs=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/a/tests" "$dir/b" "$dir/.hidden" "$dir/build"
touch "$dir/build/CMakeCache.txt"
echo 'struct TTwice {};' >"$dir/a/one.h"
echo 'struct TTwice {};' >"$dir/b/two.cpp"
echo 'struct TTest {};' >"$dir/a/tests/t.cpp"
echo 'struct TTest {};' >"$dir/.hidden/h.cc"
echo 'struct TTest {};' >"$dir/build/g.hpp"
echo 'QFileDialog D;' >"$dir/a/window.cpp"
echo 'QFileDialog D;' >"$dir/a/tests/t2.cpp"
echo 'QFileDialog D;' >"$dir/.hidden/w.cpp"
echo 'QFileDialog D;' >"$dir/build/w.cpp"
echo 'QFileDialog D;' >"$dir/b/notes.txt"
fail=0
out=$("$types" "$dir")
rc=$?
expected='TTwice is defined in 2 files:
  a/one.h:1
  b/two.cpp:1
5 files, 2 type names at namespace scope, 1 defined twice'
sorted=$(head -1 <<<"$out"; sed -n '2,3p' <<<"$out" | sort; tail -n +4 <<<"$out")
[ $rc -eq 1 ] && [ "$sorted" = "$expected" ] || { echo "type scan (exit $rc):"; echo "$out"; fail=1; }
out=$("$dialogs" "$dir")
rc=$?
expected='a/window.cpp:1: QFileDialog D;
3 files, 1 places with a Qt file dialog of their own'
[ $rc -eq 1 ] && [ "$out" = "$expected" ] || { echo "file dialog scan (exit $rc):"; echo "$out"; fail=1; }
[ $fail -eq 0 ] && echo ok
exit $fail

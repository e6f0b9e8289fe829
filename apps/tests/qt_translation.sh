#!/usr/bin/env bash
# The program loads Qt's own texts in the language its table names (text
# 91101): Russian with the shipped table (Qt's translation is installed, so
# the log says nothing of it), English with the English table, and a
# language without a translation of Qt's leaves a line in the log.
#   qt_translation.sh <program> <switches of a batch run that writes its /F log>
set -u
prog=$1
shift
root=$(cd "$(dirname "$prog")/.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/bin"
cp "$prog" "$dir/bin/"
cp "$root/bin/GraphRes.rsc" "$dir/bin/"
export XDG_CONFIG_HOME="$dir/config"
# The longest piece of text 91102 of a table between its arguments.
piece() {
  sed -n 's/^91102=//p' "$1" | tr -d '\r' |
    awk -F'%s' '{ m = $1; for (i = 2; i <= NF; i++) if (length($i) > length(m)) m = $i; print m }'
}
# run <table> <name>: the program with that table beside it; its log in $dir/<name>.log
run() {
  cp "$1" "$dir/bin/vx.rsc"
  rm -f "$dir/$2.log"
  (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 60 \
    "$dir/bin/$(basename "$prog")" "$dir/absent" "$@" "/F$dir/$2.log" >/dev/null 2>&1)
  [ -f "$dir/$2.log" ] || { echo "$2: no log written"; exit 1; }
}
args=("$@")
runs() { local t=$1 n=$2; shift 2; run "$t" "$n" "${args[@]}"; }

runs "$root/bin/vx.rsc" ru
if grep -qF "$(piece "$root/bin/vx.rsc")" "$dir/ru.log"; then
  echo "shipped table: Qt's Russian texts were not loaded"; cat "$dir/ru.log"; exit 1
fi
runs "$root/lang/en/vx.rsc" en
if grep -qF "$(piece "$root/lang/en/vx.rsc")" "$dir/en.log"; then
  echo "English table: a line about Qt's texts"; cat "$dir/en.log"; exit 1
fi
sed 's/^91101=.*/91101=xx/' "$root/lang/en/vx.rsc" >"$dir/xx.rsc"
runs "$dir/xx.rsc" xx
grep -F "$(piece "$dir/xx.rsc")" "$dir/xx.log" | grep -q "xx" ||
  { echo "a language without Qt's translation: no line in the log"; cat "$dir/xx.log"; exit 1; }
echo "ok"

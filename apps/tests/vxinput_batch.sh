#!/usr/bin/env bash
# VxInput's batch switches run without a display and without waiting for
# anybody, and their exit code tells success from failure with the reason
# in the /F log.
set -u
prog=$1
fixture=$2
. "$(dirname "$0")/program_test.sh"
model="$dir/my model \$(touch pwned)"
mkdir -p "$model"
cp "$fixture/input.dat" "$model/"
fail() { echo "$1"; [ -f "$dir/log.txt" ] && cat "$dir/log.txt"; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 120 "$prog" "$@"; }

# A build of equations that were never derived: error 214.
rm -f "$dir/log.txt"
run "$model" /C "/F$dir/log.txt"; rc=$?
[ $rc -ne 0 ] && [ $rc -ne 124 ] || fail "/C: exit code $rc, expected a failure"
grep -qF "$(table_text 279)" "$dir/log.txt" || fail "/C: no reason in the log"
[ -e "$model/VxTask.so" ] && fail "/C: a library appeared"

# A missing model folder: error 207.
rm -f "$dir/log.txt"
run "$dir/absent" /G /C "/F$dir/log.txt"; rc=$?
[ $rc -ne 0 ] && [ $rc -ne 124 ] || fail "missing folder: exit code $rc"
grep -qF "$(table_text 304)" "$dir/log.txt" || fail "missing folder: no reason in the log"

# The synthesis: success means the sources are written; a failure has its
# reason in the log.
rm -f "$dir/log.txt"
run "$model" /G "/F$dir/log.txt"; rc=$?
[ $rc -ne 124 ] || fail "/G: timed out"
if [ $rc -eq 0 ]; then
  [ -f "$model/Pascal/VxTask.dpr" ] || fail "/G: exit code 0 without sources"
else
  [ -s "$dir/log.txt" ] || fail "/G: exit code $rc and an empty log"
fi
[ -e "$model/pwned" ] || [ -e "$dir/pwned" ] || [ -e pwned ] && fail "something ran"
echo "ok"

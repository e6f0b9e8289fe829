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
# Synthesis and build asked for in any order, with or without /B: exit
# code 0 means the library is in the model folder.
for switches in "/G /C /B" "/C /B" "/B /C" "/C /G"; do
  rm -f "$dir/log.txt" "$model/VxTask.so"
  # shellcheck disable=SC2086
  run "$model" $switches "/F$dir/log.txt"; rc=$?
  [ $rc -eq 0 ] || fail "$switches: exit code $rc"
  [ -s "$model/VxTask.so" ] || fail "$switches: exit code 0 without a library"
done

# Without a compiler the run that asked for the library fails and says so on
# standard error as well as in the log.
rm -f "$dir/log.txt" "$model/VxTask.so"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH=/var/empty /usr/bin/timeout 120 \
  "$prog" "$model" /G /C /B "/F$dir/log.txt" 2>"$dir/err.txt"; rc=$?
[ $rc -ne 0 ] && [ $rc -ne 124 ] || fail "no compiler: exit code $rc"
[ -e "$model/VxTask.so" ] && fail "no compiler: a library appeared"
grep -qF "$(table_text 576)" "$dir/err.txt" || fail "no compiler: nothing said on the console"
grep -qF "$(table_text 576)" "$dir/log.txt" || fail "no compiler: nothing said in the log"

[ -e "$model/pwned" ] || [ -e "$dir/pwned" ] || [ -e pwned ] && fail "something ran"
echo "ok"

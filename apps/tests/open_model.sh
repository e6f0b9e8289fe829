#!/usr/bin/env bash
# vxsimul opens a model folder given as argument 1 and ends with code 0; a
# folder whose VxTask.so does not load ends with a non-zero code and the
# loader's message in the log; a library that crashes the program never
# gives code 0; a library that fails during the evaluation ends with a
# non-zero code and its text once in the log.
set -u
prog=$1
model=$2
crashlib=${3:-}
faillib=${4:-}
. "$(dirname "$0")/program_test.sh"
cp -r "$model" "$dir/m"
# The stand-in libraries below stand for the one a build of this description
# leaves: the description says its equations are valid, as the build writes.
sed -i '1s/\(version=[0-9]* *;\)/\1 eqn_ok=true;/' "$dir/m/input.dat"
QT_QPA_PLATFORM=offscreen timeout 20 "$prog" "$dir/m" /b /f"$dir/ok.log" >/dev/null 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "open: exit code $rc, expected 0"; cat "$dir/ok.log" 2>/dev/null; exit 1; }
echo "no shared library" >"$dir/m/VxTask.so"
QT_QPA_PLATFORM=offscreen timeout 20 "$prog" "$dir/m" /b /f"$dir/bad.log" >/dev/null 2>&1
rc=$?
[ $rc -ne 0 ] || { echo "bad library: exit code 0"; exit 1; }
grep -q "VxTask.so" "$dir/bad.log" || { echo "loader message missing:"; cat "$dir/bad.log"; exit 1; }
grep -qF "$(table_text 90061)" "$dir/ok.log" || { echo "no-library line missing:"; cat "$dir/ok.log"; exit 1; }
if [ -n "$crashlib" ]; then
  cp "$crashlib" "$dir/m/VxTask.so"
  QT_QPA_PLATFORM=offscreen timeout 20 "$prog" "$dir/m" /b >/dev/null 2>&1
  rc=$?
  [ $rc -ne 0 ] || { echo "crashing library: exit code 0"; exit 1; }
fi
if [ -n "$faillib" ]; then
  # A library whose force functions fail during the evaluation at the open:
  # its text once in the log and a non-zero exit code.
  cp "$faillib" "$dir/m/VxTask.so"
  QT_QPA_PLATFORM=offscreen timeout 20 "$prog" "$dir/m" /b /f"$dir/fail.log" >/dev/null 2>&1
  rc=$?
  [ $rc -ne 0 ] || { echo "failing library: exit code 0"; exit 1; }
  n=$(grep -c "FFuncCalc" "$dir/fail.log")
  [ "$n" -eq 1 ] || { echo "failing library: FFuncCalc reported $n times"; cat "$dir/fail.log"; exit 1; }
fi
echo "ok"

#!/usr/bin/env bash
# vxsimul <model> /S without /B: the main window opens the model, runs it
# once with the recording of /X, closes and ends with code 0; the log of
# /F without a folder lands in the model folder, not the current folder.
set -u
prog=$1
model=$2
. "$(dirname "$0")/program_test.sh"
copy_model "$model" "$dir/Model"
mkdir "$dir/cwd"
(cd "$dir/cwd" && QT_QPA_PLATFORM=offscreen timeout 60 "$prog" "$dir/Model" /S /Xrun /Flog.txt >/dev/null 2>&1)
rc=$?
[ $rc -eq 0 ] || { echo "silent run: exit code $rc"; cat "$dir/Model/log.txt" 2>/dev/null; exit 1; }
[ -s "$dir/Model/run.xva" ] || { echo "no recording run.xva"; ls "$dir/Model"; exit 1; }
[ -f "$dir/Model/log.txt" ] || { echo "log.txt not in the model folder"; exit 1; }
[ ! -e "$dir/cwd/log.txt" ] || { echo "log.txt written into the current folder"; exit 1; }
echo "ok"

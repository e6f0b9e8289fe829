#!/usr/bin/env bash
# The refusals of VxInput's batch build speak the language table: each bad
# command line or model folder below fails, and its log holds the table's
# text of the refusal.
set -u
prog=$1
fixture=$2
. "$(dirname "$0")/program_test.sh"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 120 "$prog" "$@"; }
failed=0
# case <name> <text number> <folder to run in> <arguments...>
case_() {
  local name=$1 text=$2 at=$3
  shift 3
  rm -f "$dir/log.txt"
  (cd "$at" && run "$@" "/F$dir/log.txt" >/dev/null 2>&1)
  local rc=$?
  if [ $rc -eq 0 ] || [ $rc -eq 124 ]; then
    echo "$name: exit code $rc, expected a failure"; failed=1; return
  fi
  local said
  said=$(table_text "$text")
  if [ -z "$said" ] || ! grep -qF -- "$said" "$dir/log.txt"; then
    echo "$name: the log does not say text $text:"; cat "$dir/log.txt"; failed=1
  fi
}
# fresh <case> [example]: the example's description (the fixture's when not
# given) in <case>/m.
fresh() {
  rm -rf "$dir/$1"
  mkdir -p "$dir/$1/m"
  cp "${2:-$fixture}/input.dat" "$dir/$1/m/"
}

# The model named by a dot is the folder one stands in: the command line
# takes a relative folder as the folder it names, so the build goes through
# (the synthesis' own refusal of a model named "." is no longer reached from
# the command line).
fresh dot
if ! (cd "$dir/dot/m" && run . /G /C "/F$dir/log.txt" >/dev/null 2>&1) ||
  [ ! -f "$dir/dot/m/VxTask.so" ]; then
  echo "dot: the model of the current folder was not built:"; cat "$dir/log.txt"; failed=1
fi
# The work folder beside the model is a file, or a link.
fresh tmpfile
touch "$dir/tmpfile/VxTmp"
case_ temp_is_a_file 91234 "$dir/tmpfile" m /G
fresh tmplink
ln -s "$dir" "$dir/tmplink/VxTmp"
case_ temp_is_a_link 91233 "$dir/tmplink" m /G
# The folder of the sources cannot be made: a file holds its name.
fresh sources
touch "$dir/sources/m/Pascal"
case_ sources_folder 91232 "$dir/sources" m /G /L0
# Separate bodies for a model with a cut joint; a linear model by another
# method than the direct one; method 3, which gives no equations.
fresh cut "$(dirname "$fixture")/fourbar"
case_ separate_bodies_cut 91238 "$dir/cut" m /G /M1
case_ separate_bodies_cut_reason 91247 "$dir/cut" m /G /M1
fresh linear "$(dirname "$fixture")/oscillator_linear"
case_ linear_by_method_2 91239 "$dir/linear" m /G /M2
fresh method3
case_ method_3 91240 "$dir/method3" m /G /M3
[ $failed -eq 0 ] && echo "ok"
exit $failed

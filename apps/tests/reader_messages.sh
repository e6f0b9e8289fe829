#!/usr/bin/env bash
# Every reader error that VxInput's batch build meets in a model description
# is said in full: the log never shows a place of its text left unfilled
# ("%s", "%d"), and an element without a name is named by its place.
set -u
prog=$1
. "$(dirname "$0")/program_test.sh"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 120 "$prog" "$@"; }
head='with main; version=30 ;
  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0;
with body1; name="b"; m=1; ixx=1; iyy=1; izz=1;
'
joint='with joint1; type=rotat; bd1="Base0"; bd2="b";'
misplaced="$(table_text 290)"
failed=0
# case <name> <text the log must hold, or ""> <lines after the body>
case_() {
  local name=$1 said=$2 lines=$3 model="$dir/m_$1"
  mkdir -p "$model"
  printf '%s%s\nwith end;\n' "$head" "$lines" >"$model/input.dat"
  rm -f "$dir/log.txt"
  run "$model" /G "/F$dir/log.txt" >/dev/null 2>&1
  local rc=$?
  if [ $rc -eq 0 ] || [ $rc -eq 124 ]; then
    echo "$name: exit code $rc, expected a failure"; failed=1; return
  fi
  if [ ! -s "$dir/log.txt" ]; then echo "$name: empty log"; failed=1; return; fi
  if grep -qE '%[sd]' "$dir/log.txt"; then
    echo "$name: an unfilled place:"; cat "$dir/log.txt"; failed=1
  fi
  if [ -n "$said" ] && ! grep -qF -- "$said" "$dir/log.txt"; then
    echo "$name: the log does not say \"$said\":"; cat "$dir/log.txt"; failed=1
  fi
}
case_ unnamed_et "${misplaced}1" "$joint
  with et; type=rv; ez=1;"
case_ unnamed_rod "${misplaced}1" "$joint
  with rod; functiontype=expression; function=1;"
case_ unnamed_fict "${misplaced}1" "$joint
  with fict; ez=1;"
case_ unnamed_6dof "${misplaced}1" "$joint
  with jnt6dof;"
case_ second_unnamed "${misplaced}2" "$joint
  with jnt1dof; e1z=1.; e2z=1.;
with joint2; type=comm; bd1=\"b\"; bd2=\"Base0\";
  with jnt6dof;"
case_ untyped_et "" 'with joint1; bd1="Base0"; bd2="b";
  with et; type=rv; ez=1;'
case_ et_key_before_type "" "with joint1; type=comm; bd1=\"Base0\"; bd2=\"b\";
  with et; ez=1;"
case_ list_without_law "" "with joint1; type=comm; bd1=\"Base0\"; bd2=\"b\";
  with et; type=rv; ez=1;
  with frclist;"
case_ unknown_key "" "$joint
  with jnt1dof; wobble=1;"
case_ bad_number "" 'with body2; name="c"; m=abc;'
case_ unknown_joint_type "" 'with joint1; type=zzz; bd1="Base0"; bd2="b";'
case_ unknown_law "" "with joint1; type=comm; bd1=\"Base0\"; bd2=\"b\";
  with et; type=rv; ez=1; jfrctype=nolaw;"
case_ unknown_block "" 'with wobble;'
[ $failed -eq 0 ] && echo "ok"
exit $failed

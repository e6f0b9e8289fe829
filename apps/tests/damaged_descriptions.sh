#!/usr/bin/env bash
# A model description that does not read whole is refused by every program
# that reads it, with its file, its line and the statement named, and is left
# byte for byte as it was; a UTF-8 description with a few stray bytes keeps
# every text of its own, names the bytes and is kept aside before it is
# written anew, and a stray byte inside a text is written back as it was.
# Arguments: vxinput, vxmodelinfo, vxsimul, the pendulum example.
set -u
prog=$1
info=$2
simul=$3
fixture=$4
. "$(dirname "$0")/program_test.sh"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 120 "$@"; }
at_line="$(table_text 92023)"
failed=0
say() { echo "$1"; failed=1; }

# refused <name> <line> <text the messages must hold> <sed script>: each
# program stops with a failure, names the file and the line, and the file is
# not written.
refused() {
  local name=$1 line=$2 said=$3 script=$4 model="$dir/m_$1"
  copy_model "$fixture" "$model"
  sed -i "$script" "$model/input.dat"
  cmp -s "$fixture/input.dat" "$model/input.dat" && { say "$name: the sed script changed nothing"; return; }
  cp "$model/input.dat" "$dir/before"
  local p out rc
  for p in vxinput vxmodelinfo vxsimul; do
    rm -f "$dir/log.txt"
    case $p in
      vxinput) run "$prog" "$model" /G /C "/F$dir/log.txt" >"$dir/out" 2>&1; rc=$?; cat "$dir/log.txt" >>"$dir/out" 2>/dev/null ;;
      vxmodelinfo) run "$info" "$model" >"$dir/out" 2>&1; rc=$? ;;
      vxsimul) run "$simul" "$model" /B "/F$dir/log.txt" >"$dir/out" 2>&1; rc=$?; cat "$dir/log.txt" >>"$dir/out" 2>/dev/null ;;
    esac
    out=$(cat "$dir/out")
    if [ $rc -eq 0 ] || [ $rc -eq 124 ]; then say "$name/$p: exit code $rc, expected a failure"; fi
    case $out in
      *"$model/input.dat"*) ;;
      *) say "$name/$p: the file is not named:"; echo "$out" ;;
    esac
    case $out in
      *"$model/input.dat${at_line}${line}:"* | *"$model/input.dat: "*"${line}: "*) ;;
      *) say "$name/$p: the line $line is not named:"; echo "$out" ;;
    esac
    case $out in
      *"$said"*) ;;
      *) say "$name/$p: \"$said\" is not said:"; echo "$out" ;;
    esac
    cmp -s "$dir/before" "$model/input.dat" || say "$name/$p: the description was written"
    [ -e "$model/input.dat.bak" ] && say "$name/$p: a copy was kept of a file left as it was"
  done
}

# A misspelt key of a body, binary bytes inside a key, and a key that no
# block of the description has.
refused unknown_body_key 31 'iyyy=0.5' 's/iyy=0.008;/iyyy=0.5;/'
refused binary_in_key 31 'i\x01\x7Fyy=0.008' 's/iyy=0.008;/i\x01\x7fyy=0.008;/'
refused unknown_joint_key 36 'wobble' 's/ro2z=l;/ro2z=l; wobble=1;/'
# One flipped byte joins the side of an element to its material: refused,
# not read as another side with the material's statement lost.
refused flipped_side 18 'vsFront:' '17s/vsFront;/vsFront:/'
# A number that is not finite is refused, not made an identifier of value 0.
refused infinite_size 20 'inf' 's/abc=0.1,0.1,0.1;/abc=inf,0.1,0.1;/'
refused infinite_mass 31 'inf' 's/m=m;/m=inf;/'

# Two stray bytes in a comment line of a UTF-8 description: the description
# is read as UTF-8 (its Cyrillic texts stay), the bytes are named with their
# line, and the file is kept aside before the synthesis writes it.
model="$dir/m_stray"
copy_model "$fixture" "$model"
{ sed -n 1,2p "$fixture/input.dat"; printf '$ \xff\xfe\r\n'; sed -n '3,$p' "$fixture/input.dat"; } >"$model/input.dat"
cp "$model/input.dat" "$dir/before"
rm -f "$dir/log.txt"
run "$prog" "$model" /G "/F$dir/log.txt" >"$dir/out" 2>&1; rc=$?
[ $rc -eq 0 ] || { say "stray bytes: exit code $rc"; cat "$dir/out" "$dir/log.txt"; }
grep -qF 'cnst=(l, 1, "длина стержня");' "$model/input.dat" || { say "stray bytes: a text changed:"; grep cnst "$model/input.dat"; }
grep -qF "$model/input.dat" "$dir/log.txt" && grep -qF "FF FE" "$dir/log.txt" ||
  { say "stray bytes: the bytes are not named:"; cat "$dir/log.txt"; }
grep -qF "$(table_text 92601 | sed 's/ *$//') 3" "$dir/log.txt" 2>/dev/null ||
  grep -qF " 3: FF FE" "$dir/log.txt" || { say "stray bytes: the line is not named"; cat "$dir/log.txt"; }
cmp -s "$dir/before" "$model/input.dat.bak" || say "stray bytes: the file was not kept aside whole"

# stray_value <name> <example> <sed script> [<description>]: a stray byte
# inside a text value of a description (input.dat, or a sub-model's held in
# it, or an external sub-model's own): the build succeeds and the
# description is written back with the byte where it was, byte for byte as
# the same description without the byte is written with the same edit; the
# file as it was is kept aside.
stray_value() {
  local name=$1 example=$2 script=$3 file=${4:-input.dat} model="$dir/v_$1" clean="$dir/c_$1" rc
  copy_model "$example" "$model"
  copy_model "$example" "$clean"
  LC_ALL=C sed -i "$script" "$model/$file"
  cmp -s "$example/$file" "$model/$file" && { say "$name: the sed script changed nothing"; return; }
  cp "$model/$file" "$dir/before"
  run "$prog" "$clean" /G "/F$dir/clean_log.txt" >"$dir/out" 2>&1 ||
    { say "$name: the description without the byte did not build"; cat "$dir/out"; return; }
  rm -f "$dir/log.txt"
  run "$prog" "$model" /G /C "/F$dir/log.txt" >"$dir/out" 2>&1; rc=$?
  [ $rc -eq 0 ] || { say "$name: exit code $rc"; cat "$dir/out" "$dir/log.txt"; }
  LC_ALL=C sed "$script" "$clean/$file" >"$dir/expected"
  cmp -s "$dir/expected" "$model/$file" ||
    { say "$name: the description was not written back byte for byte:"; diff -a "$dir/expected" "$model/$file" | head; }
  grep -qF "$model/$file" "$dir/log.txt" || { say "$name: the byte is not named:"; cat "$dir/log.txt"; }
  cmp -s "$dir/before" "$model/$file.bak" || say "$name: the file was not kept aside whole"
}
examples=$(dirname "$fixture")
stray_value body_name "$fixture" 's/"bob"/"стержень\xff"/g'
stray_value constant_text "$fixture" 's/длина стержня/длина \xffстержня/'
stray_value sub_model_text "$examples/with_subsystem" 's/радиус колеса/радиус колеса\xfe/'
stray_value sub_model_body "$examples/with_subsystem" 's/"wheel"/"колесо\xc0"/g; s/_wheel\.wheel"/_wheel.колесо\xc0"/g'
stray_value external_sub_model "$examples/two_axle_vehicle" 's/"axle"/"ось\xff"/g' wheelset/input.dat

[ $failed -eq 0 ] && echo "ok"
exit $failed

#!/usr/bin/env bash
# Installs, builds and runs the main job of Tarnex.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
"$BUILD_DIR/bin/vxsimul" --version
"$BUILD_DIR/bin/vxinput" --version
# Reads example models and prints what they hold.
for model in examples/pendulum examples/fourbar examples/with_subsystem examples/all_families; do
  echo "== $model"
  "$BUILD_DIR/bin/vxmodelinfo" "$model"
done
# The main job: the pendulum's equations synthesised and built by VxInput
# (C++), then 5 s of its motion by VxSimul in batch, recorded to pend.xva,
# with the variables of pend.var recorded beside it (pend.tgr, pend.sgr).
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/pendulum"
cp examples/pendulum/input.dat examples/pendulum/pend.var "$WORK/pendulum/"
printf 'icf\nwith integr;\ntout = 5; step = 0.01; error = 1e-6; method = bdf;\nwith end;\n' \
  >"$WORK/pendulum/last.icf"
echo "== vxinput: synthesis and build of examples/pendulum"
"$BUILD_DIR/bin/vxinput" "$WORK/pendulum" /G /C /L1 "/F$WORK/vxinput.log" || {
  cat "$WORK/vxinput.log"
  exit 1
}
echo "== vxsimul: 5 s in batch"
"$BUILD_DIR/bin/vxsimul" "$WORK/pendulum" /B /Vpend.var /Xpend "/F$WORK/vxsimul.log" || {
  cat "$WORK/vxsimul.log"
  exit 1
}
# The recording: "xva." then t, q, v, a per output point as 4-byte floats.
echo "== pend.xva, every 0.5 s:   t   q (rad)   v (rad/s)   a (rad/s^2)"
od -A n -v -t f4 -j 4 -w16 "$WORK/pendulum/pend.xva" | awk 'NR % 50 == 1'
# The recorded variables against time as a chart picture.
echo "== vxexport: pend.tgr as a graph"
"$BUILD_DIR/bin/vxexport" "$WORK/pendulum" /Gpend.tgr "/P$WORK/pend.png"
echo "pend.png: $(stat -c %s "$WORK/pend.png") bytes"
# The swing as a video: the recording replayed into an animation window
# (OpenGL needs an X server: a virtual one) and written as an MJPEG .avi,
# its frame count and size read back from the file.
echo "== vxexport: pend.xva as a video"
QT_QPA_PLATFORM=xcb xvfb-run -a "$BUILD_DIR/bin/vxexport" "$WORK/pendulum" \
  "/A$WORK/pendulum/pend.xva" "/V$WORK/pend.avi"
echo "pend.avi: $(stat -c %s "$WORK/pend.avi") bytes"
